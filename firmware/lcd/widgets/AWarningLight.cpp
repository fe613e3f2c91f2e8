/*
 * Switches a header light on when its broadcast message arrives and off again when the firmware
 * port timer fires. It marks the widget dirty at each switch, so the templated Draw paints or
 * erases the shape.
 */
#include "firmware/lcd/widgets/AWarningLight.h"

#include "base/messages/ABroadcaster.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/midi/APortTimer.h"

AWarningLight::AWarningLight(const ARect& bounds, BroadcastMessageId message, AScreenWidget* parent)
    : AScreenWidget(bounds, parent, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite),
      fMessage(message)
{
    // Erasing lets the drawing after the light goes off clear the shape left from when it was lit.
    SetErase(true);
    ABroadcaster::AddListenerForMessage(message, this);
}

AWarningLight::~AWarningLight()
{
    Disconnect();
}

void AWarningLight::Disconnect()
{
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
    ABroadcaster::RemoveListener(this);
}

void AWarningLight::TurnOn()
{
    fOn = true;
    SetDirty();
    // The light is made dirty before the timer is armed; without a firmware timer it stays lit
    // until TurnOff is called.
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->AddTimerClient(this, fLightTime);
}

void AWarningLight::TurnOff()
{
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
    // Off before dirty: a drawing that sees the flag also sees the light off.
    fOn = false;
    SetDirty();
}

bool AWarningLight::IsOn() const
{
    return fOn;
}

void AWarningLight::ListenerMessage(const AListener::MessageInfo& info)
{
    if (info.fId == fMessage && !fOn)
        TurnOn();
}

void AWarningLight::PortTimerFired(int)
{
    TurnOff();
    // The timer fires outside the drawing, so a repaint is requested for the dirty light to reach
    // the screen.
    ForceRedraw();
}

void AWarningLight::ForceRedraw() const
{
    AFirmwareServices::Redraw(false);
}
