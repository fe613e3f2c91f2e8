#pragma once

#include "firmware/core/events/AInstalled.h"
#include "base/messages/AListener.h"

#include <atomic>
#include <cstdint>

class ATimeSignature;

// The firmware's musical clock. Class-wide: the resolution (ticks per quarter note), the time
// signature in force and the ticks per beat they give. The instance (one, the firmware's):
// the playback position as a bar and a beat, conversions between ticks and bar/beat/tick
// times, and the beat broadcast kMsgBeat made from the engine's beat events.
//
// Bars count 1, 2, 3 ... in playback and -N ... -1 in a pre-roll, which is followed directly
// by bar 1: there is no bar 0. Beats count 1 to beats per bar.
//
// Threads: Beat(code, true) runs on the audio thread, the engine-tick listener (and with it
// kMsgBeat) on the port-timer thread, the setters on the firmware thread. Every value is an
// atomic word and the bar and beat are one word together, so nothing here takes a lock: the
// audio thread's advance is a compare-and-swap of that word.
class ABeatClock : public AListener, public AInstalled<ABeatClock>
{
public:
    struct Time
    {
        int32_t bar;
        int32_t beat;
        int32_t tick;
    };

    // Registers for kMsgMeasureLength, kMsgBeatNote and kMsgEngineTick.
    ABeatClock();
    ~ABeatClock() override;
    ABeatClock(const ABeatClock&) = delete;
    ABeatClock& operator=(const ABeatClock&) = delete;

    // ---- Class-wide values ----
    static int32_t Ppq() { return sPpq.load(); }
    // Sets the resolution, recomputes the ticks per beat and gives the engine the resolution.
    static void SetPpq(int ppq);
    static int32_t BeatNote() { return sBeatNote.load(); }
    static void SetBeatNote(int note);
    static int32_t TicksPerBeat() { return sTicksPerBeat.load(); }
    // Beats per bar; 0 counts as 1.
    static void SetMeasureLength(unsigned long beats);
    int32_t MeasureLength() const { return sBeatsPerBar.load(); }
    // ppq x 4 / 2^note, at least 1 (a note value outside 0..6 counts as a quarter).
    static int32_t CalculateTicksPerBeat(int note, long ppq);
    static long CalculateTicksFromBars(long bars, long ticksPerBeat, long beatsPerBar);
    static long CalculateTicksFromBars(long bars, const ATimeSignature& signature, long ppq);

    // ---- The held position ----
    void Reset();
    void Set(long bar, long beat);
    // The bar and beat holding the tick.
    void Set(long ticks);
    // Starts a pre-roll of `bars` bars: bar -bars (bar 1 for 0), beat 1.
    void SetOffset(long bars);
    bool InPreroll() const { return BarOf(fPosition.load()) < 0; }
    Time CurrentTime() const;
    // 0 during a pre-roll.
    long CurrentTimeAsTicks() const;

    // ---- Conversions at the class-wide signature ----
    long TicksFromTime(const Time& time) const;
    Time TimeFromTicks(long ticks) const;
    long TicksFromBars(long bars) const;
    // Neighbouring beats and bars of the held position, as tick positions.
    long TicksAtPreviousBeat(long) const;
    long TicksAtNextBeat(long lastBar) const;
    long TicksAtPreviousBar(long lowestBar) const;
    long TicksAtNextBar(long) const;
    void NextBeat();
    void PrevBeat(long lowestBar);

    // A beat code of the engine (AVozozuzuClock::BeatType); codes <= 0 change nothing.
    // advance: the transport on the audio thread moves the held position to the beat (a
    // downbeat after another beat starts the next bar). Otherwise broadcasts kMsgBeat.
    void Beat(int code, bool advance);

    void ListenerMessage(const MessageInfo& info) override;

private:
    static std::atomic<int32_t> sPpq;
    static std::atomic<int32_t> sBeatNote;
    static std::atomic<int32_t> sBeatsPerBar;
    static std::atomic<int32_t> sTicksPerBeat;

    // Bar in the high half, beat in the low half.
    static uint64_t Pack(int32_t bar, int32_t beat);
    static int32_t BarOf(uint64_t position) { return static_cast<int32_t>(static_cast<uint32_t>(position >> 32)); }
    static int32_t BeatOf(uint64_t position) { return static_cast<int32_t>(static_cast<uint32_t>(position)); }

    std::atomic<uint64_t> fPosition{Pack(1, 1)};
};
