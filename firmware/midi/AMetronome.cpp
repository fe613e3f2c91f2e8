/*
 * Forwards metronome and clock settings directly to the engine facade without storing anything. It
 * listens for the meter broadcasts, so a change of beats per bar or beat note reaches the engine
 * clock.
 */
#include "firmware/midi/AMetronome.h"

#include "engine/core/facade/Core.h"
#include "base/messages/ABroadcaster.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"

AMetronome::AMetronome()
{
    // These registrations stay in place until the destructor removes this listener.
    ABroadcaster::AddListenerForMessage(kMsgMeasureLength, this);
    ABroadcaster::AddListenerForMessage(kMsgBeatNote, this);
}

AMetronome::~AMetronome()
{
    ABroadcaster::RemoveListener(this);
}

void AMetronome::Activate(bool on)
{
    Core::UseMetronome(on);
}

void AMetronome::SetVolume(float volume)
{
    Core::SetMetronomeVolume(volume);
}

void AMetronome::SetPreRoll(long bars)
{
    Core::SetMetronomePreRoll(static_cast<int>(bars));
}

void AMetronome::SetPosition(long tick)
{
    Core::SetMetronomePos(tick);
}

void AMetronome::SetMeasureLength(long beats)
{
    Core::SetMeasureLength(beats);
}

void AMetronome::SetBeatNote(long note)
{
    Core::SetBeatNote(note);
}

void AMetronome::StartBar(long beats, long note, long tick)
{
    Core::StartBarInMeter(beats, note, tick);
}

void AMetronome::ListenerMessage(const MessageInfo& info)
{
    AIntMessage message;
    // Throws when the envelope holds no AIntMessage. Ids other than the two registered are
    // ignored.
    if (!info.fEnvelope.GetMessage(message))
        throw AImplementationException("Envelope did not contain requested type.");
    if (info.fId == kMsgMeasureLength)
        SetMeasureLength(message.IntValue());
    else if (info.fId == kMsgBeatNote)
        SetBeatNote(message.IntValue());
}
