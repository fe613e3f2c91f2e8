// The tick clock driven by MIDI clock pulses.

#include "firmware/midi/AMidiVozozuzuClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(MidiVozozuzuClockTest, StartsOnTheFirstBeat)
{
    // Four ticks go to each MIDI clock here: 96 ticks per beat over 24 clocks, and the eighth-note
    // clock below keeps that ratio with 48 over 12.
    AMidiVozozuzuClock clock(4, 2);
    EXPECT_EQ(clock.GetTicksPerBeat(), 96);
    EXPECT_EQ(clock.ClocksPerBeat(), 24);
    EXPECT_EQ(clock.CurrentBeat(), 1);
    EXPECT_EQ(clock.ClocksLeft(), 24);
    EXPECT_EQ(clock.HandleTick(), -7);
}

TEST(MidiVozozuzuClockTest, SeeksToBeatAndClock)
{
    // Seek takes one off any tick above zero; for 200 the position 199 lies 7 ticks into beat 3
    // (ticks 192 to 287), and 22 of its 24 clocks are left, while 384 lands on 383, the last tick
    // of beat 4, with none left.
    const struct
    {
        int tick, position, beat, clocksLeft;
    } cases[] = {{193, 192, 3, 24}, {200, 199, 3, 22}, {384, 383, 4, 0}, {0, 0, 1, 24}, {1, 0, 1, 24}};
    for (const auto& c : cases)
    {
        AMidiVozozuzuClock clock(4, 2);
        clock.Seek(c.tick);
        EXPECT_EQ(clock.Position(), c.position) << c.tick;
        EXPECT_EQ(clock.CurrentBeat(), c.beat) << c.tick;
        EXPECT_EQ(clock.ClocksLeft(), c.clocksLeft) << c.tick;
    }
    // With no clocks left the next pulse starts the next bar.
    AMidiVozozuzuClock clock(4, 2);
    clock.Seek(384);
    // Position 383 ends the four-beat bar, so this pulse opens a new one and the tick reports beat
    // 1.
    clock.HandleMidiClock();
    EXPECT_EQ(clock.HandleTick(), 1);
}

TEST(MidiVozozuzuClockTest, PulsesOfABeatGiveTheirDivisions)
{
    AMidiVozozuzuClock clock(4, 2);
    std::vector<int> codes;
    // 97 pulses: four whole beats of 24 pulses, each beat's last pulse giving the next beat's
    // number, then one pulse into the following bar.
    for (int pulse = 0; pulse < 24 * 4 + 1; ++pulse)
    {
        clock.HandleMidiClock();
        codes.push_back(clock.HandleTick());
    }
    const std::vector<int> beat = {-6, -5, -4, -3, -6, -2, -6, -1, -4, -5, -6, 0,
                                   -6, -5, -4, -1, -6, -2, -6, -3, -4, -5, -6};
    std::vector<int> expected;
    for (int next : {2, 3, 4, 1})
    {
        expected.insert(expected.end(), beat.begin(), beat.end());
        expected.push_back(next);
    }
    expected.push_back(-6);
    EXPECT_EQ(codes, expected);
}

TEST(MidiVozozuzuClockTest, MeterChangesWaitForTheBarLine)
{
    AMidiVozozuzuClock fixed(4, 2);
    // Started with false, the getter still reports 4 after the request for 3.
    fixed.Start(false);
    fixed.SetBeatsPerMeasure(3);
    EXPECT_EQ(fixed.GetBeatsPerMeasure(), 4);

    AMidiVozozuzuClock clock(4, 2);
    clock.Start(true);
    clock.HandleMidiClock(); // the first bar has begun
    clock.SetBeatsPerMeasure(3);
    EXPECT_EQ(clock.GetBeatsPerMeasure(), 3);
    std::vector<int> beats;
    // The count starts at 1 because one pulse was already sent; the getter shows 3 at once, yet
    // the beat codes let the running bar finish with 4.
    for (int pulse = 1; pulse < 24 * 8; ++pulse)
    {
        clock.HandleMidiClock();
        const int code = clock.HandleTick();
        if (code >= 1)
            beats.push_back(code);
    }
    // The bar under way keeps four beats; three-beat bars follow.
    EXPECT_EQ(beats, (std::vector<int>{2, 3, 4, 1, 2, 3, 1, 2}));

    // Stopped, a new beat note applies at once: eighths at 96 are 48 ticks and 12 clocks.
    AMidiVozozuzuClock eighths(6, 2);
    eighths.SetMeterDenominator(3);
    EXPECT_EQ(eighths.GetTicksPerBeat(), 48);
    EXPECT_EQ(eighths.ClocksPerBeat(), 12);
}

TEST(MidiVozozuzuClockTest, PrerollHoldsTheMetronomeTick)
{
    AMidiVozozuzuClock clock(4, 2);
    clock.SetPreRoll(1);
    // 384 ticks are one bar of four 96-tick beats; the metronome tick stays at -1 through all of
    // them, then counts from 0.
    for (int tick = 0; tick < 384; ++tick)
    {
        EXPECT_EQ(clock.GetMetronomeTick(), -1) << tick;
        clock.HandleTick();
    }
    EXPECT_EQ(clock.GetMetronomeTick(), 0);
    clock.HandleTick();
    EXPECT_EQ(clock.GetMetronomeTick(), 1);
}
}
