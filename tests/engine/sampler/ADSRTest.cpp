/*
 * Tests the ADSR envelope. Each get_value call returns the current level and then advances by the
 * given number of ticks; get_values fills a block with the same sequence. The tests cover
 * zero-length phases, linear attack, decay and release, and release starting from the current
 * level. They also cover delayed releases, reset, copying, and block output matching step-by-step
 * output exactly through every stage. release reports the level the release starts from, or 0 once
 * the envelope is idle.
 */
#include "engine/sampler/ADSR.h"

#include <gtest/gtest.h>

#include <vector>

using D2Urod::ADSR;

namespace
{
    // Advances the envelope one tick per call and collects the level returned before each step.
    std::vector<float> Steps(ADSR& envelope, int count)
    {
        std::vector<float> values;
        for (int i = 0; i < count; ++i)
            values.push_back(envelope.get_value(1.0f));
        return values;
    }
}

TEST(ADSRTest, ZeroLengthPhasesJumpStraightToTheirLevels)
{
    // A zero attack yields full level on the first step, and a zero decay drops to the sustain
    // level of 0.5 on the next.
    ADSR envelope(0.0f, 0.0f, 0.5f, 0.0f);
    EXPECT_EQ(Steps(envelope, 4), (std::vector<float>{1.0f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(envelope.state(), ADSR::kSustain);
}

TEST(ADSRTest, AttackRisesOverItsLengthAndDecayStartsAtFullLevel)
{
    ADSR envelope(4.0f, 2.0f, 0.5f, 10.0f);
    // Attack level is ticks divided by the attack length: 0, 0.25, 0.5, 0.75 and 1.0 at ticks 0 to
    // 4. After that the envelope is in decay.
    EXPECT_EQ(Steps(envelope, 5), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(envelope.state(), ADSR::kDecay);
    // Decay: 1.0, 0.75, 0.5, then sustain.
    EXPECT_EQ(Steps(envelope, 4), (std::vector<float>{1.0f, 0.75f, 0.5f, 0.5f}));
    EXPECT_EQ(envelope.state(), ADSR::kSustain);
}

TEST(ADSRTest, ReleaseFallsLinearlyFromTheLevelItStartedAt)
{
    ADSR envelope(10.0f, 0.0f, 1.0f, 4.0f);
    Steps(envelope, 4);   // 0, 0.1, 0.2, 0.3; the last value is 0.3
    // Releasing now returns the last level reached (0.3) and switches state at once, without
    // another step.
    EXPECT_FLOAT_EQ(envelope.release(0.0f), 0.3f);
    EXPECT_EQ(envelope.state(), ADSR::kRelease);
    // The level falls as 0.3 × (1 − t/4), so t = 0 to 4 gives 0.3, 0.225, 0.15, 0.075 and 0, after
    // which the envelope is idle.
    const std::vector<float> fade = Steps(envelope, 6);
    EXPECT_FLOAT_EQ(fade[0], 0.3f);
    EXPECT_FLOAT_EQ(fade[1], 0.225f);
    EXPECT_FLOAT_EQ(fade[2], 0.15f);
    EXPECT_FLOAT_EQ(fade[3], 0.075f);
    EXPECT_FLOAT_EQ(fade[4], 0.0f);   // ticks reach 4, then exceed it
    EXPECT_EQ(envelope.state(), ADSR::kIdle);
    EXPECT_FLOAT_EQ(fade[5], 0.0f);
}

TEST(ADSRTest, ReleaseResultsSignalTheEnvelopeState)
{
    ADSR envelope(0.0f, 0.0f, 1.0f, 0.0f);
    envelope.get_value(1.0f);
    EXPECT_FLOAT_EQ(envelope.release(0.0f), 1.0f);   // starts from level 1.0
    EXPECT_FLOAT_EQ(envelope.release(0.0f), 1.0f);   // already releasing: not restarted
    EXPECT_FLOAT_EQ(envelope.get_value(1.0f), 0.0f); // release 0 gives 0 at once
    EXPECT_EQ(envelope.state(), ADSR::kIdle);
    // Once idle, release returns 0 and schedules nothing, so later steps stay silent.
    EXPECT_FLOAT_EQ(envelope.release(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(envelope.release(5.0f), 0.0f);   // idle: nothing scheduled
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(envelope.get_value(1.0f), 0.0f);
}

TEST(ADSRTest, ScheduledReleaseBeginsAfterTheStepThatReachesIt)
{
    ADSR envelope(0.0f, 0.0f, 0.8f, 10.0f);
    Steps(envelope, 20);                                 // elapsed 20, sustaining at 0.8
    EXPECT_FLOAT_EQ(envelope.release(100.0f), 0.8f);   // scheduled for elapsed 120
    EXPECT_FLOAT_EQ(envelope.release(50.0f), 0.8f);    // the earlier schedule stays
    // 99 more steps bring elapsed to 119, still short of the scheduled 120.
    for (int i = 0; i < 99; ++i)
        envelope.get_value(1.0f);
    EXPECT_EQ(envelope.state(), ADSR::kSustain);
    EXPECT_FLOAT_EQ(envelope.get_value(1.0f), 0.8f);   // the step that brings elapsed to 120
    EXPECT_EQ(envelope.state(), ADSR::kRelease);
    EXPECT_FLOAT_EQ(envelope.get_value(1.0f), 0.8f);   // first release step, at that level
    // 0.8 × (1 − 1/10) = 0.72 after one release tick.
    EXPECT_FLOAT_EQ(envelope.get_value(1.0f), 0.72f);
}

TEST(ADSRTest, ResetRestartsTheAttackAndClearsASchedule)
{
    // Attack of 2 ticks to full level, with zero decay and zero release.
    ADSR envelope(2.0f, 0.0f, 1.0f, 0.0f);
    Steps(envelope, 5);
    envelope.release(0.0f);
    envelope.get_value(1.0f);
    ASSERT_EQ(envelope.state(), ADSR::kIdle);
    envelope.reset();
    EXPECT_EQ(envelope.state(), ADSR::kAttack);
    // reset starts the attack again from 0: 0, 0.5, 1.0.
    EXPECT_EQ(Steps(envelope, 3), (std::vector<float>{0.0f, 0.5f, 1.0f}));

    envelope.release(3.0f);
    // reset also drops the release scheduled three ticks ahead, so eight steps end sustaining at
    // 1.0.
    envelope.reset();
    EXPECT_EQ(Steps(envelope, 8).back(), 1.0f);   // no release fell due
}

TEST(ADSRTest, CopiesContinueWhereTheSourceStands)
{
    ADSR source(0.0f, 0.0f, 1.0f, 4.0f);
    Steps(source, 3);
    source.release(0.0f);
    source.get_value(1.0f);   // 1.0, ticks 1

    // Both copying paths carry over the state, the tick count and the release length. Assignment
    // replaces the release of 1 with 4.
    ADSR copied(source);
    ADSR assigned(1.0f, 1.0f, 1.0f, 1.0f);
    assigned = source;
    const float expected = source.get_value(1.0f);
    EXPECT_FLOAT_EQ(copied.get_value(1.0f), expected);
    EXPECT_FLOAT_EQ(assigned.get_value(1.0f), expected);
    // One tick into a 4-tick release from 1.0: 1.0 × (1 − 1/4) = 0.75.
    EXPECT_FLOAT_EQ(expected, 0.75f);
    EXPECT_FLOAT_EQ(assigned.GetRelease(), 4.0f);
}

TEST(ADSRTest, BlockValuesMatchStepByStepValues)
{
    ADSR stepped(30.0f, 40.0f, 0.6f, 50.0f);
    // Copying gives both envelopes the same starting point, so their outputs can be compared value
    // for value.
    ADSR blocked(stepped);
    std::vector<float> values(64);
    for (int block = 0; block < 8; ++block)
    {
        if (block == 3)
        {
            // Released at elapsed 192 with a delay of 70, it falls due at 262, inside sustain
            // because attack and decay end at tick 70. The 50-tick release ends well before the
            // 512 ticks run.
            stepped.release(70.0f);   // falls due inside a sustaining block
            blocked.release(70.0f);
        }
        blocked.get_values(values.data(), 64);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(values[i], stepped.get_value(1.0f)) << block << " " << i;
        ASSERT_EQ(blocked.state(), stepped.state());
    }
    EXPECT_EQ(stepped.state(), ADSR::kIdle);
}

// Block values against step-by-step values through every stage, with releases started now,
// scheduled (also at fractional and already-passed delays) and asked for while releasing.
TEST(ADSRTest, BlockValuesMatchStepByStepValuesInEveryStage)
{
    struct Case
    {
        float attack, decay, sustain, release;
        int releaseBlock;
        float releaseDelay;
        int blockSize;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 1000.0f, 1, 0.0f, 64},    // sustain, released now, long release
        {0.0f, 0.0f, 1.0f, 1000.0f, 0, 100.5f, 37},  // fractional scheduled release
        {5.0f, 7.0f, 0.3f, 20.0f, 0, 3.0f, 4},       // release falls due inside the attack
        {0.0f, 0.0f, 0.8f, 90.0f, 2, 0.0f, 16},      // released, then another release asked for
        {0.0f, 0.0f, 0.8f, 0.0f, 1, 10.0f, 16},      // zero-length release
        {0.0f, 50.0f, 0.0f, 30.0f, 3, 1.0f, 33},     // decays to silence before the release
    };
    for (const Case& c : cases)
    {
        ADSR stepped(c.attack, c.decay, c.sustain, c.release);
        ADSR blocked(stepped);
        std::vector<float> values(static_cast<size_t>(c.blockSize));
        // About 4000 ticks per case, enough for the 1000-tick release and the 100.5-tick schedule
        // to finish.
        for (int block = 0; block < 4000 / c.blockSize; ++block)
        {
            // Cases released at block 1 with no delay get a second release at block 3, while they
            // are already releasing.
            if (block == c.releaseBlock || (c.releaseBlock == 1 && c.releaseDelay == 0.0f && block == 3))
            {
                stepped.release(c.releaseDelay);
                blocked.release(c.releaseDelay);
            }
            blocked.get_values(values.data(), c.blockSize);
            for (int i = 0; i < c.blockSize; ++i)
                ASSERT_EQ(values[static_cast<size_t>(i)], stepped.get_value(1.0f))
                    << c.attack << "/" << c.release << " block " << block << " frame " << i;
            ASSERT_EQ(blocked.state(), stepped.state());
        }
        EXPECT_EQ(stepped.state(), ADSR::kIdle);
    }
}
