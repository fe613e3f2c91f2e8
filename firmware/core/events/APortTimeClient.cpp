/*
 * The port timer client's defaults: never idle, nothing done on firing, and taken off the firmware
 * timer when destroyed.
 */
#include "firmware/core/events/APortTimeClient.h"

#include "firmware/core/events/APortTimer.h"

APortTimeClient::~APortTimeClient()
{
    // A client that was never registered, or that was registered with another timer, is not found
    // here, so removing it changes nothing.
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
}

void APortTimeClient::PortTimerFired(int)
{
}

bool APortTimeClient::PortTimerIdle() const
{
    return false;
}
