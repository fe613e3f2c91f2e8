// Following an external MIDI clock: the state machine of start, continue, stop, song position
// and clock, and the tempo loop locking to a synthetic clock. Messages come through MIDI input
// with their time stamps.

#include "MidiTestSupport.h"

#include "engine/core/facade/Core.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiRealtimeConsumer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using MidiTest::Queued;
using MidiTest::Realtime;
using MidiTest::Recorded;
using M = InMemoryMidiSystem;

class ExternalClockTest : public MidiTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        fClock = fMidi.AddDevice("Clock", true, false);
        fInput = std::make_unique<AMidiInput>();
        AMidiInput::Install(fInput.get());
        fFollower = std::make_unique<AMidiRealtimeConsumer>();
        fFollower->Initialize();
        fInput->AddConsumer(fFollower.get());
        testing::internal::CaptureStdout();
        fInput->Open("Clock");
        testing::internal::GetCapturedStdout();
        fMidi.SetTime(1000);
    }
    void TearDown() override
    {
        fFollower.reset();
        AMidiInput::Install(nullptr);
        fInput.reset();
        Fixture::TearDown();
    }
    // Delivers one message stamped `time` (the MIDI clock then reads `time` too).
    std::vector<Recorded> Send(uint32_t message, int time = -1)
    {
        if (time >= 0)
            fMidi.SetTime(time);
        fMidi.Feed(fClock, message, time >= 0 ? time : 0);
        fTimer.NotifyClients(++fTick);
        return fEvents->Take();
    }
    // Sends `count` clocks at `bpm` after `time`; returns the tempi posted, and moves `time`.
    std::vector<float> Clocks(int count, double bpm, double& time)
    {
        std::vector<float> tempi;
        for (int i = 0; i < count; ++i)
        {
            time += 60000.0 / (24.0 * bpm);
            for (const Recorded& event : Send(0xF8, static_cast<int>(std::lround(time))))
            {
                if (event.type == ExternalTempo)
                    tempi.push_back(std::stof(event.data));
            }
        }
        return tempi;
    }
    static float MeanOfLast(const std::vector<float>& values, size_t count)
    {
        float sum = 0.0f;
        for (size_t i = values.size() - count; i < values.size(); ++i)
            sum += values[i];
        return sum / static_cast<float>(count);
    }

    std::unique_ptr<AMidiInput> fInput;
    std::unique_ptr<AMidiRealtimeConsumer> fFollower;
    int fClock = 0;
    int fTick = 0;
};

TEST_F(ExternalClockTest, DoesNothingWhileOff)
{
    EXPECT_FALSE(fFollower->Enabled());
    for (uint32_t message : {0xFAu, 0xF8u, 0xFBu, M::Message(0xF2, 16, 0), 0xFCu})
        EXPECT_TRUE(Send(message).empty());
    EXPECT_EQ(fFollower->State(), AMidiRealtimeConsumer::kClockStateStopped);
}

TEST_F(ExternalClockTest, FollowsStartStopContinueAndSongPosition)
{
    fFollower->Enable(true);
    // Start: a return to the beginning is queued, Play goes at once; the first clock sends
    // Clock, the next ones tempi.
    EXPECT_EQ(Send(0xFA), (std::vector<Recorded>{Realtime(::Play), Queued(SeekToBeginning)}));
    EXPECT_EQ(fFollower->State(), AMidiRealtimeConsumer::kClockStateStarting);
    EXPECT_EQ(Send(0xF8, 1000), (std::vector<Recorded>{Realtime(Clock)}));
    const std::vector<Recorded> second = Send(0xF8, 1021);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].type, ExternalTempo);
    // Running: start, continue and song position are ignored.
    EXPECT_TRUE(Send(0xFA).empty());
    EXPECT_TRUE(Send(0xFB).empty());
    EXPECT_TRUE(Send(M::Message(0xF2, 16, 0)).empty());
    EXPECT_EQ(Send(0xFC), (std::vector<Recorded>{Realtime(::Stop)}));
    EXPECT_TRUE(Send(0xFC).empty());

    // Song position while stopped seeks; the clock after it is swallowed and it stays stopped.
    EXPECT_EQ(Send(M::Message(0xF2, 16, 0)), (std::vector<Recorded>{Realtime(SeekToTick, "384")}));
    EXPECT_EQ(fFollower->EngineClock().Position(), 383);
    EXPECT_EQ(fFollower->EngineClock().CurrentBeat(), 4);
    EXPECT_EQ(fFollower->EngineClock().ClocksLeft(), 0);
    EXPECT_TRUE(Send(0xF8).empty());
    EXPECT_EQ(fFollower->State(), AMidiRealtimeConsumer::kClockStateStopped);

    // Continue, song position, clocks: the first clock is swallowed, the second sends Clock.
    EXPECT_EQ(Send(0xFB), (std::vector<Recorded>{Realtime(::Play)}));
    EXPECT_EQ(Send(M::Message(0xF2, 0x20, 0x01)), (std::vector<Recorded>{Realtime(SeekToTick, "3840")}));
    EXPECT_TRUE(Send(0xF8, 2000).empty());
    EXPECT_EQ(Send(0xF8, 2021), (std::vector<Recorded>{Realtime(Clock)}));

    // Disabling keeps the state; enabled again it goes on running.
    fFollower->Enable(false);
    EXPECT_TRUE(Send(0xFC).empty());
    fFollower->Enable(true);
    EXPECT_EQ(fFollower->State(), AMidiRealtimeConsumer::kClockStateRunning);
}

TEST_F(ExternalClockTest, LocksToA120BpmClockAndFollowsATempoChange)
{
    Core::SetBpm(100.0f);
    fFollower->Enable(true);
    double time = 5000.0;
    fMidi.SetTime(5000);
    Send(0xFA, 5000);
    std::vector<float> tempi = Clocks(24 * 8, 120.0, time);
    ASSERT_EQ(tempi.size(), 24u * 8 - 1);
    // From the engine's 100 bpm towards the clock's 120.
    EXPECT_LT(tempi.front(), 110.0f);
    EXPECT_NEAR(MeanOfLast(tempi, 24), 120.0f, 0.5f);
    for (size_t i = tempi.size() - 24; i < tempi.size(); ++i)
        EXPECT_NEAR(tempi[i], 120.0f, 2.0f) << i;
    EXPECT_NEAR(fFollower->TempoEstimate(), 120.0f, 2.0f);

    tempi = Clocks(24 * 8, 140.0, time);
    EXPECT_NEAR(MeanOfLast(tempi, 24), 140.0f, 0.5f);
    for (size_t i = tempi.size() - 24; i < tempi.size(); ++i)
        EXPECT_NEAR(tempi[i], 140.0f, 2.0f) << i;
}

TEST_F(ExternalClockTest, DiscardsEstimatesThatAreNoTempo)
{
    fFollower->Enable(true);
    Send(0xFA, 1000);
    Send(0xF8, 1000);
    // A clock far in the past makes the loop's estimate negative: nothing is posted.
    EXPECT_TRUE(Send(0xF8, 1).empty());
    const float kept = fFollower->TempoEstimate();
    EXPECT_GT(kept, 1.0f);
    EXPECT_TRUE(std::isfinite(kept));
}
}
