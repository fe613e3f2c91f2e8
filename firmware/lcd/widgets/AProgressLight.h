#pragma once

#include <atomic>
#include <cstdint>

#include <juce_graphics/juce_graphics.h>

#include "firmware/lcd/widgets/AWarningLight.h"

// The header's busy indicator: on between matching kMsgBusyBegin and kMsgBusyEnd messages,
// and while on a disc that pulses and turns through the colour wheel every 1.8 s.
class AProgressLight : public AWarningLight
{
public:
    AProgressLight(const ARect& bounds, juce::Colour colour, AScreenWidget* parent);
    ~AProgressLight() override;

    void Draw(ADisplay& display) override;
    void TurnOff() override;
    void TurnOn() override;
    bool IsOn() const override;
    void ListenerMessage(const AListener::MessageInfo& info) override;
    void PortTimerFired(int time) override;

    float Hue() const { return fHue; }
    int BusyCount() const { return fBusyCount; }
    juce::Colour CurrentColour() const { return juce::Colour(fCurrentColour.load()); }

private:
    const juce::Colour fBaseColour;
    std::atomic<uint32_t> fCurrentColour;
    std::atomic<float> fHue{0.0f};
    const float fHueStep = 1.0f / 18.0f;
    std::atomic<int32_t> fBusyCount{0};
};
