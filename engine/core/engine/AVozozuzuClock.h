#pragma once

// The engine's tick clock: told of every sequencer tick while the transport plays, it
// says what the tick is (a beat of the bar, a division of the quarter note, or neither)
// and keeps the meter, the resolution and the position.
class AVozozuzuClock
{
public:
    // A beat number from 1 (the first beat of a bar), or a division code: 0, -1 ... -6
    // for a tick on a division of the quarter note into 2, 3, 4, 6, 8, 12, 16; -7 for none.
    typedef int BeatType;

    // The beat note's length in quarter notes for meter denominators 0 (whole) to 6.
    static const float kTickFactors[];
    static const int kTickFactorCount = 7;

    AVozozuzuClock() {}
    virtual ~AVozozuzuClock() {}

    virtual void Start(bool allowVariableMeter) = 0;
    virtual bool AllowVariableMeter() = 0;
    virtual void Stop() = 0;
    virtual BeatType HandleTick() = 0;
    virtual void Seek(int tick) = 0;
    virtual void SetBeatsPerMeasure(int beats) = 0;
    virtual int GetBeatsPerMeasure() = 0;
    virtual void SetMeterDenominator(int denominator) = 0;
    virtual int GetMeterDenominator() = 0;
    virtual int GetTicksPerBeat() = 0;
    virtual void SetPpq(int ppq) = 0;
    virtual int GetPpq() = 0;
    virtual int GetMetronomeTick() = 0;
    virtual void SetPreRoll(int bars) = 0;
    // On the thread that handles the ticks, right after HandleTick reported a downbeat: that
    // bar is counted in the meter given, whatever the variable-meter flag, and the clock stands
    // on `tick`, the bar's first tick (the next HandleTick handles tick + 1).
    virtual void StartBarInMeter(int beats, int denominator, int tick);
};
