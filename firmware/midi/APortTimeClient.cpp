#include "firmware/midi/APortTimeClient.h"

#include "firmware/core/firmware/AFirmware.h"
#include "firmware/midi/APortTimer.h"

APortTimeClient::~APortTimeClient()
{
    if (APortTimer* timer = AFirmware::PortTimerSingleton())
        timer->RemoveTimerClient(this);
}

void APortTimeClient::PortTimerFired(int)
{
}

bool APortTimeClient::PortTimerIdle() const
{
    return false;
}
