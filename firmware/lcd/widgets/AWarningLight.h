#pragma once

#include <atomic>

#include "base/messages/AListener.h"
#include "base/messages/BroadcastMessageId.h"
#include "firmware/lcd/widgets/AScreenWidget.h"
#include "firmware/core/events/APortTimeClient.h"

class ADisplay;

// A status light of the screen header: its message switches it on, and the port timer switches
// it off again after the light time. Messages arriving while it is lit change nothing, so a
// burst keeps it on for one light time from the first of them. Owners draw it with
// Draw<ADrawCircle> or Draw<ADrawHorizontalRect>.
class AWarningLight : public AScreenWidget, public AListener, public APortTimeClient
{
public:
    AWarningLight(const ARect& bounds, BroadcastMessageId message, AScreenWidget* parent);
    ~AWarningLight() override;

    virtual void TurnOff();
    virtual void TurnOn();
    virtual bool IsOn() const;

    void ListenerMessage(const AListener::MessageInfo& info) override;
    void PortTimerFired(int time) override;

    void SetLightTime(unsigned long milliseconds) { fLightTime = milliseconds; }
    unsigned long LightTime() const { return fLightTime; }

    // Asks the LCD component to repaint.
    void ForceRedraw() const;

    using AScreenWidget::Draw;
    // When dirty: the widget's own drawing, then the shape when lit. The flag is cleared
    // before the light is read, so a switch on the timer's thread during the drawing leaves
    // the light dirty for the next frame instead of lost.
    template <class Shape>
    void Draw(ADisplay& display)
    {
        if (!IsDirty())
            return;
        AScreenWidget::Draw(display);
        ClearDirty();
        if (IsOn())
            Shape().Draw(display, Bounds());
    }

protected:
    // Takes the light off the port timer and the broadcaster; derived destructors call it first
    // so that no timer or message call reaches a half-destroyed light.
    void Disconnect();

private:
    std::atomic<bool> fOn{false};
    BroadcastMessageId fMessage;
    std::atomic<unsigned long> fLightTime{1000};
};
