/*
 * Holds the musical clock. Four class-wide atomics hold the resolution, beat note, beats per bar
 * and derived ticks per beat, and the instance packs bar and beat into one 64-bit atomic. Setters
 * update the shared values and keep ticks per beat consistent. The conversions read them fresh on
 * each call. Beat either advances the packed position with a compare-and-swap loop or rebroadcasts
 * the beat code. Broadcasts reach ListenerMessage, which feeds the setters.
 */
#include "firmware/midi/ABeatClock.h"

#include "engine/core/facade/Core.h"
#include "base/messages/ABroadcaster.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"
#include "firmware/midi/ATimeSignature.h"

// The defaults agree with each other: 96 ticks per quarter at note 2 gives 96 × 4 / 4 = 96 ticks
// per beat.
std::atomic<int32_t> ABeatClock::sPpq{96};
std::atomic<int32_t> ABeatClock::sBeatNote{2};
std::atomic<int32_t> ABeatClock::sBeatsPerBar{4};
std::atomic<int32_t> ABeatClock::sTicksPerBeat{96};

ABeatClock::ABeatClock()
{
    // Registered in the constructor and removed in the destructor, so the broadcaster only calls a
    // live clock.
    ABroadcaster::AddListenerForMessage(kMsgMeasureLength, this);
    ABroadcaster::AddListenerForMessage(kMsgBeatNote, this);
    ABroadcaster::AddListenerForMessage(kMsgEngineTick, this);
}

ABeatClock::~ABeatClock()
{
    ABroadcaster::RemoveListener(this);
}

void ABeatClock::SetPpq(int ppq)
{
    sPpq = ppq;
    // Recomputes ticks per beat at the new resolution with the current beat note, then passes the
    // resolution to the engine.
    SetBeatNote(sBeatNote.load());
    Core::SetPpq(ppq);
}

void ABeatClock::SetBeatNote(int note)
{
    sBeatNote = note;
    sTicksPerBeat = CalculateTicksPerBeat(note, sPpq.load());
}

void ABeatClock::SetMeasureLength(unsigned long beats)
{
    // Every conversion divides by the bar's length.
    sBeatsPerBar = beats == 0 ? 1 : static_cast<int32_t>(beats);
}

int32_t ABeatClock::CalculateTicksPerBeat(int note, long ppq)
{
    // For example, at ppq 96, note 3 (eighth) gives 96 × 4 / 8 = 48 ticks, and note 2 gives 96.
    if (note < 0 || note > 6)
        note = 2;
    const long ticks = ppq * 4 / (1L << note);
    return ticks < 1 ? 1 : static_cast<int32_t>(ticks);
}

long ABeatClock::CalculateTicksFromBars(long bars, long ticksPerBeat, long beatsPerBar)
{
    return bars * ticksPerBeat * beatsPerBar;
}

long ABeatClock::CalculateTicksFromBars(long bars, const ATimeSignature& signature, long ppq)
{
    return bars * CalculateTicksPerBeat(signature.BeatNoteValue(), ppq) * signature.MeasureLength();
}

void ABeatClock::Reset()
{
    Set(1, 1);
}

uint64_t ABeatClock::Pack(int32_t bar, int32_t beat)
{
    // Both halves are cast through uint32_t. This keeps a negative beat from sign-extending into
    // the bar half, and a negative bar keeps its bits in the high half.
    return (static_cast<uint64_t>(static_cast<uint32_t>(bar)) << 32) | static_cast<uint32_t>(beat);
}

void ABeatClock::Set(long bar, long beat)
{
    fPosition = Pack(static_cast<int32_t>(bar), static_cast<int32_t>(beat));
}

void ABeatClock::Set(long ticks)
{
    const Time time = TimeFromTicks(ticks);
    Set(time.bar, time.beat);
}

void ABeatClock::SetOffset(long bars)
{
    // For example, bars 2 starts at bar -2, beat 1. Zero bars gives bar 1.
    Set(bars == 0 ? 1 : -bars, 1);
}

ABeatClock::Time ABeatClock::CurrentTime() const
{
    const uint64_t position = fPosition.load();
    return Time{BarOf(position), BeatOf(position), 0};
}

long ABeatClock::CurrentTimeAsTicks() const
{
    const Time time = CurrentTime();
    if (time.bar <= 0)
        return 0;
    // For example, bar 3, beat 2 at 4 beats and 96 ticks gives ((3-1) × 4 + 1) × 96 = 864.
    return ((time.bar - 1L) * sBeatsPerBar.load() + time.beat - 1) * static_cast<long>(sTicksPerBeat.load());
}

long ABeatClock::TicksFromTime(const Time& time) const
{
    // Positive bars are 1-based, but negative pre-roll bars are used as they stand. So bar -1,
    // beat 1 is (-4 + 0) × 96 = -384 ticks.
    const long bar = time.bar >= 0 ? time.bar - 1 : time.bar;
    return (bar * sBeatsPerBar.load() + time.beat - 1) * static_cast<long>(sTicksPerBeat.load()) + time.tick;
}

ABeatClock::Time ABeatClock::TimeFromTicks(long ticks) const
{
    const long perBeat = sTicksPerBeat.load();
    const long perBar = sBeatsPerBar.load();
    // For example, tick 400 at 96 per beat and 4 per bar gives bar 400/384 = 1 (shown as 2), beat
    // 400/96 − 4 = 0 (shown as 1) and tick 16. TicksFromTime turns that back into 400.
    const long bar = ticks / (perBeat * perBar);
    const long beat = ticks / perBeat - bar * perBar;
    const long tick = ticks % perBeat;
    return Time{static_cast<int32_t>(bar >= 0 ? bar + 1 : bar), static_cast<int32_t>(beat >= 0 ? beat + 1 : beat),
                static_cast<int32_t>(tick)};
}

long ABeatClock::TicksFromBars(long bars) const
{
    return CalculateTicksFromBars(bars, sTicksPerBeat.load(), sBeatsPerBar.load());
}

long ABeatClock::TicksAtPreviousBeat(long) const
{
    Time time = CurrentTime();
    // From beat 1 of a bar after the first, this steps to the last beat of the bar before. From
    // bar 1 or earlier it stays at bar 1, beat 1.
    if (time.beat >= 2)
        --time.beat;
    else if (time.bar <= 1)
        time = Time{1, 1, 0};
    else
        time = Time{time.bar - 1, sBeatsPerBar.load(), 0};
    time.tick = 0;
    return TicksFromTime(time);
}

long ABeatClock::TicksAtNextBeat(long lastBar) const
{
    Time time = CurrentTime();
    // When the held bar equals lastBar, the position stays on the current beat instead of
    // advancing.
    if (time.bar != lastBar)
    {
        if (++time.beat > sBeatsPerBar.load())
        {
            time.beat = 1;
            ++time.bar;
        }
    }
    time.tick = 0;
    return TicksFromTime(time);
}

long ABeatClock::TicksAtPreviousBar(long lowestBar) const
{
    Time time = CurrentTime();
    // Only a position already on a downbeat moves back a bar; otherwise this is beat 1 of the
    // current bar. The result is clamped to lowestBar and skips 0. For example, bar 1 with
    // lowestBar -2 becomes bar -1.
    if (time.beat == 1)
    {
        long bar = time.bar - 1;
        if (bar < lowestBar)
            bar = lowestBar;
        if (bar == 0)
            bar = lowestBar == 0 ? 1 : -1;
        time.bar = static_cast<int32_t>(bar);
    }
    time.beat = 1;
    time.tick = 0;
    return TicksFromTime(time);
}

long ABeatClock::TicksAtNextBar(long) const
{
    const int32_t bar = BarOf(fPosition.load());
    // The last pre-roll bar, -1, is followed by bar 1.
    return TicksFromTime(Time{bar == -1 ? 1 : bar + 1, 1, 0});
}

void ABeatClock::NextBeat()
{
    const Time time = CurrentTime();
    int32_t bar = time.bar;
    int32_t beat = time.beat + 1;
    if (beat > sBeatsPerBar.load())
    {
        beat = 1;
        bar = bar == -1 ? 1 : bar + 1;
    }
    Set(bar, beat);
}

void ABeatClock::PrevBeat(long lowestBar)
{
    const Time time = CurrentTime();
    int32_t bar = time.bar;
    int32_t beat = time.beat - 1;
    if (beat < 1)
    {
        beat = sBeatsPerBar.load();
        // Stepping back from bar 1 goes to bar -1. The move only happens when the new bar is at or
        // above lowestBar, so with lowestBar 1, bar 1, beat 1 stays put.
        bar = bar == 1 ? -1 : bar - 1;
    }
    if (bar >= lowestBar)
        Set(bar, beat);
}

void ABeatClock::Beat(int code, bool advance)
{
    if (code <= 0)
        return;
    if (!advance)
    {
        ABroadcaster::BroadcastMessage(kMsgBeat, AEnvelope(new AIntMessage(code)));
        return;
    }
    // On the audio thread: no lock, one compare-and-swap of the position word.
    uint64_t position = fPosition.load();
    for (;;)
    {
        int32_t bar = BarOf(position);
        // A downbeat arriving while the beat is not 1 starts the next bar, and -1 steps to 1. Any
        // other code only replaces the beat.
        if (code == 1 && BeatOf(position) != 1)
        {
            ++bar;
            if (bar == 0)
                bar = 1;
        }
        if (fPosition.compare_exchange_weak(position, Pack(bar, code)))
            break;
    }
}

void ABeatClock::ListenerMessage(const MessageInfo& info)
{
    AIntMessage message;
    // A message that is not an AIntMessage throws.
    if (!info.fEnvelope.GetMessage(message))
        throw AImplementationException("Envelope did not contain requested type.");
    switch (info.fId)
    {
        case kMsgEngineTick:
            // Engine ticks are rebroadcast as kMsgBeat without moving the held position.
            if (message.IntValue() > 0)
                Beat(message.IntValue(), false);
            break;
        case kMsgMeasureLength:
            // A negative length becomes 0, which SetMeasureLength turns into 1.
            SetMeasureLength(static_cast<unsigned long>(message.IntValue() < 0 ? 0 : message.IntValue()));
            break;
        case kMsgBeatNote:
            SetBeatNote(message.IntValue());
            break;
        default:
            break;
    }
}
