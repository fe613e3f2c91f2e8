#include "firmware/midi/ATransport.h"

ATransport::ATransport() = default;

ATransport::~ATransport() = default;

void ATransport::BeatClockTick(int)
{
}

void ATransport::BeatQueueing(int)
{
}
