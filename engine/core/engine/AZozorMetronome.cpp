/*
 * Counts sequencer ticks down to the next beat and labels each tick as a beat number or a division
 * of the quarter note. Requested meter changes are only flagged, and RecalculateMeter applies them
 * when the clock stands on the first tick of beat 1. RecalculatePosition rebuilds the beat and the
 * countdown from a seek position. A count-in keeps the metronome tick still until it runs out.
 */
#include "engine/core/engine/AZozorMetronome.h"

namespace D2Urod
{
namespace
{
    // Divisions of the quarter note, in the order their codes 0, -1 ... -6 are tried.
    const int kDivisions[] = {2, 3, 4, 6, 8, 12, 16};
    const int kDivisionCount = 7;
    const int kNoDivision = -7;
}

AZozorMetronome::AZozorMetronome(int beatsPerMeasure, int meterDenominator)
    : m_nBeatsPerMeasure(beatsPerMeasure)
    , m_nMeterDenominator(meterDenominator)
    , m_nRequestedBeatsPerMeasure(beatsPerMeasure)
    , m_nRequestedMeterDenominator(meterDenominator)
{
    RecalculateMeter();
    // Must follow RecalculateMeter: the position is divided by m_nTicksPerBeat, which is 0 until
    // the meter sets it to at least 1.
    RecalculatePosition();
}

AZozorMetronome::~AZozorMetronome() = default;

void AZozorMetronome::Start(bool allowVariableMeter)
{
    m_bAllowVariableMeter = allowVariableMeter;
    m_bRunning = true;
}

AVozozuzuClock::BeatType AZozorMetronome::HandleTick()
{
    // A change waits for a full beat left on beat 1, that is the start of a bar, so the beat grid
    // never shifts mid-bar.
    if (m_nTicksToNextBeat == m_nTicksPerBeat && m_nBeat == 1 && m_bMeterChanged)
        RecalculateMeter();

    BeatType result = kNoDivision;
    const int ticksToNextBeat = --m_nTicksToNextBeat;
    if (ticksToNextBeat <= 0)
    {
        int beat = m_nBeat + 1;
        if (beat > m_nBeatsPerMeasure)
            beat = 1;
        m_nBeat = beat;
        m_nTicksToNextBeat = m_nTicksPerBeat.load();
        result = beat;
    }
    else
    {
        const int ppq = m_nPpq;
        // Codes are tried from the coarsest division, and the step is taken from ppq rather than
        // the beat length: with ppq 96, 48 ticks left gives 0, 32 gives -1, and 24 gives -2.
        for (int i = 0; i < kDivisionCount; ++i)
        {
            const int divisionTicks = ppq / kDivisions[i];
            if (divisionTicks > 0 && ticksToNextBeat % divisionTicks == 0)
            {
                result = -i;
                break;
            }
        }
    }

    // The count-in uses up ticks first; only after it does the metronome tick advance.
    if (m_nPreRollTicks > 0)
        --m_nPreRollTicks;
    else
        ++m_nMetronomeTick;
    return result;
}

void AZozorMetronome::Seek(int tick)
{
    // Stores the tick taken as already handled: Seek(96) with 96 ticks per beat stores 95, leaving
    // 1 tick, so the next HandleTick reports beat 2. Seek(0) and Seek(1) both land on 0.
    m_nSeekPosition = tick > 0 ? tick - 1 : tick;
    RecalculatePosition();
}

void AZozorMetronome::SetBeatsPerMeasure(int beats)
{
    if (m_bRunning && !m_bAllowVariableMeter)
        return;
    m_nRequestedBeatsPerMeasure = beats;
    m_bMeterChanged = true;
}

void AZozorMetronome::SetMeterDenominator(int denominator)
{
    if (m_bRunning && !m_bAllowVariableMeter)
        return;
    m_nRequestedMeterDenominator = denominator;
    m_bMeterChanged = true;
    // While stopped, the whole request (beats too) takes effect at once, so GetTicksPerBeat is
    // current before Start.
    if (!m_bRunning)
        RecalculateMeter();
}

void AZozorMetronome::SetPpq(int ppq)
{
    m_nPpq = ppq;
    // Only flagged: ticks per beat follow at the next bar start, or when a stopped clock is next
    // given a denominator.
    m_bMeterChanged = true;
}

int AZozorMetronome::GetMetronomeTick()
{
    const int preRoll = m_nPreRollTicks;
    if (preRoll > 0)
        return preRoll > 1 ? -1 : 0;
    const int tick = m_nMetronomeTick;
    return tick < 0 ? 0 : tick;
}

void AZozorMetronome::SetPreRoll(int bars)
{
    // Two bars in 4 at 96 ticks per beat make 768 count-in ticks.
    m_nPreRollTicks = bars * m_nBeatsPerMeasure * m_nTicksPerBeat;
}

void AZozorMetronome::StartBarInMeter(int beats, int denominator, int tick)
{
    m_nRequestedBeatsPerMeasure = beats;
    m_nRequestedMeterDenominator = denominator;
    m_bMeterChanged = true;
    RecalculateMeter();
    // The tick itself is stored, not tick - 1 as Seek does, because the caller's tick is already
    // handled.
    m_nSeekPosition = tick;
    RecalculatePosition();
}

void AZozorMetronome::RecalculateMeter()
{
    if (!m_bMeterChanged)
        return;
    m_nBeatsPerMeasure = m_nRequestedBeatsPerMeasure.load();
    int denominator = m_nRequestedMeterDenominator;
    // A denominator outside the table has no factor: keep the quarter note.
    if (denominator < 0 || denominator >= kTickFactorCount)
        denominator = 2;
    m_nMeterDenominator = denominator;
    // With ppq 96, denominator 3 gives 48 ticks per beat. With ppq 8, denominator 6 gives 0.5,
    // which truncates to 0 and is raised to 1.
    const float ticks = static_cast<float>(m_nPpq) * kTickFactors[denominator];
    int ticksPerBeat = static_cast<int>(ticks);
    if (ticksPerBeat < 1)
        ticksPerBeat = 1;
    m_nTicksPerBeat = ticksPerBeat;
    // Restarting the countdown at a full beat is why changes are applied only at a bar's first
    // tick.
    m_nTicksToNextBeat = ticksPerBeat;
    m_bMeterChanged = false;
}

void AZozorMetronome::RecalculatePosition()
{
    const int t = m_nSeekPosition;
    const int ticksPerBeat = m_nTicksPerBeat;
    int beatsPerMeasure = m_nBeatsPerMeasure;
    if (beatsPerMeasure < 1)
        beatsPerMeasure = 1;
    // Beat within the bar: t = 500 with 96 ticks per beat and 4 beats gives 5 - 1 * 4 + 1 = 2. The
    // 20 ticks into that beat leave 76 to the next.
    m_nBeat = t / ticksPerBeat - (t / (ticksPerBeat * beatsPerMeasure)) * beatsPerMeasure + 1;
    const int intoBeat = t % ticksPerBeat;
    m_nTicksToNextBeat = intoBeat == 0 ? ticksPerBeat : ticksPerBeat - intoBeat;
    m_nMetronomeTick = t;
}
}
