#pragma once

#include "engine/core/engine/AVozozuzuClock.h"

#include <cstdint>

// A tick clock driven by incoming MIDI clock pulses, 24 per quarter note, instead of by the
// engine's ticks. The external clock follower owns one and positions it on every song position;
// it is not installed in the engine. Used on one thread (the port-timer thread).
class AMidiVozozuzuClock : public AVozozuzuClock
{
public:
    AMidiVozozuzuClock(int beatsPerMeasure, int meterDenominator);
    ~AMidiVozozuzuClock() override;

    void Start(bool variableMeter) override;
    bool AllowVariableMeter() override { return fVariableMeter; }
    void Stop() override;
    BeatType HandleTick() override;
    void Seek(int tick) override;
    // Taken while stopped or with variable meter; in effect from the next bar line.
    void SetBeatsPerMeasure(int beats) override;
    int GetBeatsPerMeasure() override { return fBeatsPerMeasure; }
    // Taken while stopped (at once) or with variable meter (from the next bar line).
    void SetMeterDenominator(int denominator) override;
    int GetMeterDenominator() override { return fMeterDenominator; }
    int GetTicksPerBeat() override { return fTicksPerBeat; }
    void SetPpq(int ppq) override;
    int GetPpq() override { return fPpq; }
    // -1 while pre-roll ticks remain, otherwise the tick (never negative).
    int GetMetronomeTick() override;
    void SetPreRoll(int bars) override;

    // One incoming MIDI clock pulse: sets the code the next HandleTick returns.
    void HandleMidiClock();
    void RecalculateMeter();
    void RecalculatePosition();
    bool ClockIsOnDivision(int division) const;
    bool TickIsOnDivision(int division) const;

    int CurrentBeat() const { return fCurrentBeat; }
    int ClocksLeft() const { return fClocksLeft; }
    int ClocksPerBeat() const { return fClocksPerBeat; }
    int Position() const { return fPosition; }

private:
    int32_t fBeatCode = -7;
    int32_t fClocksPerBeat = 24;
    int32_t fClocksLeft = 0;
    int32_t fBeatsPerBarInEffect;
    int32_t fBeatNoteInEffect = 2;
    int32_t fTicksPerBeat = 0;
    int32_t fBeatsPerMeasure;
    int32_t fMeterDenominator;
    bool fStarted = false;
    int32_t fPosition = 0;
    int32_t fCurrentBeat = 1;
    int32_t fPreRoll = 0;
    int32_t fMetronomeTick = 0;
    bool fVariableMeter = false;
    int32_t fPpq = 96;
    bool fMeterPending = true;
};
