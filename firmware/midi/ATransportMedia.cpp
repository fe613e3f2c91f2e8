/*
 * Base behaviour shared by every transport media. Play and PlayOffQueueingGrid both forward to
 * QueueEvents and differ only in the offGrid flag. Stop only clears the looped flag. Setting the
 * metronome mode broadcasts it, so that listeners such as the transport can switch the metronome.
 */
#include "firmware/midi/ATransportMedia.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AIntMessage.h"

ATransportMedia::ATransportMedia() = default;

ATransportMedia::~ATransportMedia() = default;

bool ATransportMedia::MediaHasLooped()
{
    return fHasLooped.load();
}

void ATransportMedia::SetPlayRate(float rate)
{
    fPlayRate = rate;
}

float ATransportMedia::MetronomeVolume()
{
    return 1.0f;
}

void ATransportMedia::Play(long position, long* length, long queueTick)
{
    QueueEvents(position, length, queueTick, false);
}

void ATransportMedia::PlayOffQueueingGrid(long position, long* length, long queueTick)
{
    QueueEvents(position, length, queueTick, true);
}

void ATransportMedia::Stop(long)
{
    fHasLooped = false;
}

void ATransportMedia::SetMetronomeMode(MetronomeModeValue mode)
{
    fMetronomeMode = mode;
    ABroadcaster::BroadcastMessage(kMsgMetronomeMode, AEnvelope(new AIntMessage(mode)));
}
