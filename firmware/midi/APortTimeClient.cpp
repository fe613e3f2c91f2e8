/*
 * Takes a dying client off the firmware timer; the default notification does nothing.
 */
#include "firmware/midi/APortTimeClient.h"

#include "firmware/midi/APortTimer.h"

APortTimeClient::~APortTimeClient()
{
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
}

void APortTimeClient::PortTimerFired(int)
{
}
