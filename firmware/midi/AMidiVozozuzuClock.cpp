/*
 * Follows incoming MIDI clock pulses, 24 per quarter note, and turns each pulse into a beat code
 * that the next HandleTick returns and then resets to -7. HandleMidiClock counts fClocksLeft down
 * through a beat and moves fCurrentBeat on when it reaches zero. RecalculateMeter turns the meter
 * and PPQ into ticks and clocks per beat, and RecalculatePosition places the beat counters at
 * fPosition. A meter change made while running only sets fMeterPending, and it is applied at the
 * first pulse of a bar.
 */
#include "firmware/midi/AMidiVozozuzuClock.h"

AMidiVozozuzuClock::AMidiVozozuzuClock(int beatsPerMeasure, int meterDenominator)
    : fBeatsPerBarInEffect(beatsPerMeasure), fBeatsPerMeasure(beatsPerMeasure), fMeterDenominator(meterDenominator)
{
    // fMeterPending starts true, so this fills fTicksPerBeat before RecalculatePosition divides by
    // it.
    RecalculateMeter();
    RecalculatePosition();
}

AMidiVozozuzuClock::~AMidiVozozuzuClock() = default;

void AMidiVozozuzuClock::Start(bool variableMeter)
{
    fStarted = true;
    fVariableMeter = variableMeter;
}

void AMidiVozozuzuClock::Stop()
{
    fStarted = false;
}

AVozozuzuClock::BeatType AMidiVozozuzuClock::HandleTick()
{
    // Pre-roll ticks are used up first; the metronome tick advances only after fPreRoll reaches 0.
    if (fPreRoll == 0)
        ++fMetronomeTick;
    else
        --fPreRoll;
    const BeatType code = fBeatCode;
    // The code is reported once: a tick with no new pulse since the last one reports -7.
    fBeatCode = -7;
    return code;
}

void AMidiVozozuzuClock::Seek(int tick)
{
    // One short because the next HandleTick increments fMetronomeTick: Seek(96) stores 95, and
    // that tick then reads 96.
    fPosition = tick > 0 ? tick - 1 : tick;
    RecalculatePosition();
}

void AMidiVozozuzuClock::SetBeatsPerMeasure(int beats)
{
    // While running with a fixed meter, the change is ignored.
    if (fStarted && !fVariableMeter)
        return;
    fBeatsPerMeasure = beats;
    fMeterPending = true;
}

void AMidiVozozuzuClock::SetMeterDenominator(int denominator)
{
    if (fStarted && !fVariableMeter)
        return;
    fMeterDenominator = denominator;
    fMeterPending = true;
    if (!fStarted)
        RecalculateMeter();
}

void AMidiVozozuzuClock::SetPpq(int ppq)
{
    fPpq = ppq;
    // Accepted even while running; it takes effect at the next RecalculateMeter.
    fMeterPending = true;
}

int AMidiVozozuzuClock::GetMetronomeTick()
{
    if (fPreRoll > 0)
        return -1;
    // A negative position after a negative Seek reads as 0.
    return fMetronomeTick < 0 ? 0 : fMetronomeTick;
}

void AMidiVozozuzuClock::SetPreRoll(int bars)
{
    // Uses the meter in effect, not a pending one: 2 bars of 4 beats at 96 ticks per beat give 768
    // ticks.
    fPreRoll = bars * fBeatsPerBarInEffect * fTicksPerBeat;
}

void AMidiVozozuzuClock::RecalculateMeter()
{
    if (!fMeterPending)
        return;
    fBeatsPerBarInEffect = fBeatsPerMeasure > 0 ? fBeatsPerMeasure : 1;
    // An out-of-range beat count falls back to 1, and a denominator outside kTickFactors falls
    // back to index 2.
    fBeatNoteInEffect = fMeterDenominator >= 0 && fMeterDenominator < kTickFactorCount ? fMeterDenominator : 2;
    const float factor = kTickFactors[fBeatNoteInEffect];
    fTicksPerBeat = static_cast<int32_t>(static_cast<float>(fPpq) * factor);
    fClocksPerBeat = static_cast<int32_t>(factor * 24.0f);
    fClocksLeft = fClocksPerBeat;
    fMeterPending = false;
}

void AMidiVozozuzuClock::RecalculatePosition()
{
    fMetronomeTick = fPosition;
    if (fTicksPerBeat <= 0 || fBeatsPerBarInEffect <= 0)
        return;
    // With 96 ticks per beat, 4 beats and 24 clocks per beat, position 500 gives bar 1, beat index
    // 1 and tick 20. The ratio is 0.25, so 20 × 0.25 + 0.5 truncates to 5 and leaves 19 clocks.
    const int32_t bar = fPosition / (fTicksPerBeat * fBeatsPerBarInEffect);
    const int32_t beatIndex = fPosition / fTicksPerBeat - bar * fBeatsPerBarInEffect;
    const int32_t tickInBeat = fPosition % fTicksPerBeat;
    fCurrentBeat = beatIndex + 1;
    const float ratio = static_cast<float>(fClocksPerBeat) / static_cast<float>(fTicksPerBeat);
    fClocksLeft = fClocksPerBeat - static_cast<int32_t>(static_cast<float>(tickInBeat) * ratio + 0.5f);
}

bool AMidiVozozuzuClock::ClockIsOnDivision(int division) const
{
    // Clocks between division points of a 24-clock beat: division 4 gives 6. Division 16 gives 1,
    // which matches every clock, and a division above 24 gives 0, which never matches.
    const int clocks = division > 0 ? 24 / division : 0;
    return clocks > 0 && fClocksLeft % clocks == 0;
}

bool AMidiVozozuzuClock::TickIsOnDivision(int division) const
{
    const int ticks = division > 0 ? fPpq / division : 0;
    return ticks > 0 && fMetronomeTick % ticks == 0;
}

void AMidiVozozuzuClock::HandleMidiClock()
{
    fBeatCode = -7;
    // A pending meter is applied only at a bar's first pulse, that is on beat 1 with the full
    // count of clocks left.
    if (fClocksLeft == fClocksPerBeat && fCurrentBeat == 1 && fMeterPending)
        RecalculateMeter();
    --fClocksLeft;
    if (fClocksLeft <= 0)
    {
        // At the end of a beat the code is the new beat number, counted from 1, and the metronome
        // tick restarts.
        if (++fCurrentBeat > fBeatsPerBarInEffect)
            fCurrentBeat = 1;
        fClocksLeft = fClocksPerBeat;
        fBeatCode = fCurrentBeat;
        fMetronomeTick = 0;
        return;
    }
    static const struct
    {
        int division;
        int code;
    } kDivisions[] = {{2, 0}, {3, -1}, {4, -2}, {6, -3}, {8, -4}, {12, -5}, {16, -6}};
    // The coarsest division wins. With 12 clocks left, division 2 matches and gives 0. With 18
    // left, divisions 2 and 3 fail and 4 matches, which gives -2.
    for (const auto& entry : kDivisions)
    {
        if (ClockIsOnDivision(entry.division))
        {
            fBeatCode = entry.code;
            return;
        }
    }
}
