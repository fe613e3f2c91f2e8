/*
 * Checks how AZozorMetronome reads each tick. HandleTick advances the clock one tick and returns a
 * positive beat number when a beat begins, 0 on a half beat, or a negative level for finer
 * subdivisions down to -7. Seek and SetPreRoll set where counting starts, and meter or PPQ changes
 * wait for permission or for a bar boundary. The (4, 2) clocks here give four beats a bar and 96
 * ticks per beat.
 */
#include "engine/core/engine/AZozorMetronome.h"

#include <gtest/gtest.h>

#include <vector>

using D2Urod::AZozorMetronome;

namespace
{
    // Results of the next `count` ticks.
    std::vector<int> Ticks(AZozorMetronome& clock, int count)
    {
        std::vector<int> results;
        for (int i = 0; i < count; ++i)
            results.push_back(clock.HandleTick());
        return results;
    }
}

TEST(AZozorMetronomeTest, ClassifiesTheTicksOfABeat)
{
    AZozorMetronome clock(4, 2);
    EXPECT_EQ(96, clock.GetPpq());
    EXPECT_EQ(96, clock.GetTicksPerBeat());
    clock.Seek(0);

    // Index i holds the result of tick i + 1 after Seek(0). So beat[95] is tick 96, which begins
    // beat 2, and beat[95 - 48] is tick 48, the half beat.
    const std::vector<int> beat = Ticks(clock, 96);
    // Ticks counted back from the next beat, and what they lie on.
    const struct
    {
        int ticksBefore;
        int expected;
    } cases[] = {
        {48, 0},   // half
        {64, -1},  // third
        {32, -1},
        {24, -2},  // quarter
        {72, -2},
        {16, -3},  // sixth
        {12, -4},  // eighth
        {8, -5},   // twelfth
        {6, -6},   // sixteenth
        {1, -7},
        {95, -7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, beat[95 - c.ticksBefore]) << c.ticksBefore << " ticks before the beat";
    EXPECT_EQ(2, beat[95]);
    for (int i = 0; i < 95; ++i)
        EXPECT_LE(beat[i], 0) << "tick " << i;
}

TEST(AZozorMetronomeTest, BeatsWrapAtTheBar)
{
    AZozorMetronome clock(4, 2);
    std::vector<int> beats;
    for (int tick = 1; tick <= 4 * 96; ++tick)
    {
        const int result = clock.HandleTick();
        if (result > 0)
            beats.push_back(result);
    }
    // The first positive result is 2 at tick 96, and tick 384 wraps back to beat 1.
    EXPECT_EQ((std::vector<int>{2, 3, 4, 1}), beats);
    EXPECT_EQ(384, clock.GetMetronomeTick());
}

TEST(AZozorMetronomeTest, SeekSetsBeatAndTick)
{
    AZozorMetronome clock(4, 2);
    // 193 lies in ticks 192 to 287, the third beat. The tick count stands one short of the sought
    // tick until the next HandleTick reaches it.
    clock.Seek(193);
    EXPECT_EQ(3, clock.GetBeat());
    EXPECT_EQ(192, clock.GetMetronomeTick());
    clock.HandleTick();
    EXPECT_EQ(193, clock.GetMetronomeTick());
    // Ticks 194 to 287 lie inside beat 3; 288 begins beat 4.
    const std::vector<int> rest = Ticks(clock, 95);
    EXPECT_EQ(4, rest.back());
}

TEST(AZozorMetronomeTest, PreRollHoldsTheTickCount)
{
    AZozorMetronome clock(4, 2);
    // With one bar of pre-roll the count stays -1 through tick 382, becomes 0 on tick 383, holds 0
    // for one more tick and only then advances. The pre-roll's beats at ticks 96, 192 and 288 are
    // still reported.
    clock.SetPreRoll(1);
    int beats = 0;
    for (int i = 0; i < 383; ++i)
    {
        EXPECT_EQ(-1, clock.GetMetronomeTick());
        if (clock.HandleTick() > 0)
            ++beats;
    }
    EXPECT_EQ(0, clock.GetMetronomeTick());
    clock.HandleTick();
    EXPECT_EQ(0, clock.GetMetronomeTick());
    EXPECT_EQ(3, beats);
    clock.HandleTick();
    EXPECT_EQ(1, clock.GetMetronomeTick());
}

TEST(AZozorMetronomeTest, MeterChangesWhileRunningNeedPermission)
{
    AZozorMetronome strict(4, 2);
    // Start's argument decides whether meter changes are taken while running; false keeps the
    // four-beat bar.
    strict.Start(false);
    strict.SetBeatsPerMeasure(3);
    EXPECT_EQ(4, strict.GetBeatsPerMeasure());

    AZozorMetronome variable(4, 2);
    variable.Start(true);
    EXPECT_TRUE(variable.AllowVariableMeter());
    Ticks(variable, 10);
    variable.SetBeatsPerMeasure(3);
    // Accepted, but the bar in progress keeps four beats.
    EXPECT_EQ(3, variable.GetBeatsPerMeasure());
    std::vector<int> beats;
    for (int tick = 11; tick <= 7 * 96; ++tick)
    {
        const int result = variable.HandleTick();
        if (result > 0)
            beats.push_back(result);
    }
    // The bar in progress still ends at tick 384. The three-beat bar then has its beats at 480 and
    // 576 and wraps at 672.
    EXPECT_EQ((std::vector<int>{2, 3, 4, 1, 2, 3, 1}), beats);
}

TEST(AZozorMetronomeTest, DenominatorWhileStoppedAppliesAtOnce)
{
    AZozorMetronome clock(4, 2);
    // Denominator 3 halves the 96 ticks of denominator 2, and denominator 0 gives four times as
    // many.
    clock.SetMeterDenominator(3);
    EXPECT_EQ(48, clock.GetTicksPerBeat());
    clock.SetMeterDenominator(0);
    EXPECT_EQ(384, clock.GetTicksPerBeat());
}

TEST(AZozorMetronomeTest, PpqChangeTakesEffectAtTheNextBar)
{
    AZozorMetronome clock(4, 2);
    clock.SetPpq(48);
    EXPECT_EQ(48, clock.GetPpq());
    EXPECT_EQ(96, clock.GetTicksPerBeat());
    // The first tick of a bar applies it.
    clock.HandleTick();
    EXPECT_EQ(48, clock.GetTicksPerBeat());
}
