#pragma once

#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/ATimeSignature.h"

// What step editing needs of pattern mode: the current track, bank and pattern, the track's
// step division and length, the beat clock and transport, and the two note operations that
// make an undoable note and remove notes. Pattern mode implements it.
class AStepEditHost
{
public:
    virtual ~AStepEditHost();

    virtual bool HasPattern() const = 0;
    // The step-edit screen is the one pattern mode shows.
    virtual bool StepEditScreenIsCurrent() const = 0;
    virtual int TrackIndex() const = 0;
    virtual unsigned long BankIndex() const = 0;
    // The track's step division as a quantize index (0 off, 1 1/4 … 8 1/64).
    virtual int StepDivision(int track) const = 0;
    virtual unsigned long TrackLengthInTicks(int track) const = 0;
    virtual long TrackBarLength(int track) const = 0;
    virtual ATimeSignature TimeSignature() const = 0;
    virtual long TicksPerBeat() const = 0;
    // The start of the beat before the transport's, and of the next beat (wrapping into the next
    // bar, or the current beat's start in the track's last bar).
    virtual long TicksAtPreviousBeat() const = 0;
    virtual long TicksAtNextBeat(long lastBar) const = 0;
    // One-based bar and beat of a tick.
    virtual ABeatClock::Time TimeFromTicks(long ticks) const = 0;
    virtual void SeekToTick(long tick) = 0;
    // The engine's beat notifications, as its beat type.
    virtual void NotifyOnBeatType(int beatType) = 0;
    // One undoable note; nothing when the tick lies at or past the track's end.
    virtual void CreateNoteAtTick(int track, int note, long tick, float velocity, long offTick, long frameOffset) = 0;
    // Removes the note's notes of the track in the range; true when any went.
    virtual bool DeleteNotesBetweenTicks(int track, int note, long from, long to) = 0;
};
