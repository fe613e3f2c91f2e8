#include "EngineFixture.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AZozorMetronome.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/core/realtime/EngineTime.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Pattern.h"
#include "engine/model/PatternList.h"
#include "engine/model/PatternListView.h"
#include "engine/model/Song.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

using namespace D2Urod;
using EngineTest::TakeEvents;

namespace
{
    class TickClockTest : public EngineTest::HostDrivenEngine
    {
    protected:
        void SetTransport(uint32_t frame, int64_t anchorFrame, int32_t anchorTick, int32_t framesPerBlock)
        {
            TransportInfo& transport = Output()->m_transport;
            transport.m_nFrames = frame;
            transport.m_nTempoChangeFrame = anchorFrame;
            transport.m_nTempoChangeTick = anchorTick;
            transport.m_nFramesPerBlock = framesPerBlock;
        }

        const TransportInfo& Transport() const { return Output()->m_transport; }

        void SetBpmLocked(float bpm)
        {
            AudioEngine::get_instance()->lock("test");
            Engine()->setBPM(bpm);
            AudioEngine::get_instance()->unlock();
        }
    };

    // 44100 frames per second at 120 beats per minute and 96 ticks per quarter note.
    const float kTickSize120 = 229.6875f;
    // The same at 140 beats per minute.
    const float kTickSize140 = 196.875f;
}

TEST_F(TickClockTest, TicksOfAFreshTransport)
{
    GiveSong();
    ASSERT_FLOAT_EQ(kTickSize120, Transport().m_nTickSize);
    SetTransport(0, 0, 0, 512);
    EXPECT_EQ(0, Engine()->getTick(false));
    EXPECT_EQ(2, Engine()->getTick(true));
    SetTransport(230, 0, 0, 512);
    EXPECT_EQ(1, Engine()->getTick(false));
    EXPECT_EQ(3, Engine()->getTick(true));
}

TEST_F(TickClockTest, TempoChangeMovesTheAnchorToTheNextTickBoundary)
{
    GiveSong();
    Play();
    struct Case
    {
        uint32_t frame;
        int32_t framesPerBlock;
        bool applied;
        int64_t anchorFrame;
        int32_t anchorTick;
    };
    const Case cases[] = {
        // 4.35 ticks in: the boundary of tick 5 (1148.4375, rounded to 1148) is 148 frames on.
        {1000, 512, true, 1148, 5},
        // ... which is beyond a 64-frame buffer: the change waits.
        {1000, 64, false, 0, 0},
        // Standing on the boundary.
        {1148, 64, true, 1148, 5},
        // Less than half a frame past tick 4 (918.75) counts as tick 4.
        {919, 64, true, 919, 4},
    };
    for (const Case& c : cases)
    {
        SetTransport(c.frame, 0, 0, c.framesPerBlock);
        Output()->m_transport.m_nTickSize = kTickSize120;
        Engine()->getSong()->m_fBPM = 120.0f;
        EXPECT_EQ(c.applied, Globals()->audioEngine_process_checkBPMChanged(140.0f)) << "frame " << c.frame;
        EXPECT_EQ(c.anchorFrame, Transport().m_nTempoChangeFrame) << "frame " << c.frame;
        EXPECT_EQ(c.anchorTick, Transport().m_nTempoChangeTick) << "frame " << c.frame;
        EXPECT_FLOAT_EQ(c.applied ? kTickSize140 : kTickSize120, Transport().m_nTickSize) << "frame " << c.frame;
        EXPECT_FLOAT_EQ(c.applied ? 140.0f : 120.0f, Engine()->getSong()->m_fBPM) << "frame " << c.frame;
    }
}

TEST_F(TickClockTest, TicksAndFramesConvertThroughTheAnchor)
{
    GiveSong();
    Play();
    SetTransport(1000, 0, 0, 512);
    Output()->m_transport.m_nTickSize = kTickSize120;
    ASSERT_TRUE(Globals()->audioEngine_process_checkBPMChanged(140.0f));
    ASSERT_EQ(1148, Transport().m_nTempoChangeFrame);

    // Before the anchor: the tick before it.
    EXPECT_EQ(4, Engine()->getTick(false));
    SetTransport(1148 + 196, 1148, 5, 512);
    EXPECT_EQ(5, Engine()->getTick(false));
    SetTransport(1148 + 197, 1148, 5, 512);
    EXPECT_EQ(6, Engine()->getTick(false));
    EXPECT_DOUBLE_EQ(1148.0 + kTickSize140, Engine()->getSampleForTick(6));
    // A tick before the anchor tick has no frame of its own: the transport's is taken.
    EXPECT_DOUBLE_EQ(1148.0 + 197, Engine()->getSampleForTick(3));
}

TEST_F(TickClockTest, SameTickSizeOnlyStoresTheTempo)
{
    GiveSong();
    Play();
    SetTransport(5000, 1000, 3, 512);
    // 48 ticks per quarter at 240 beats per minute give the tick size of 96 at 120.
    Engine()->getSong()->m_nResolution = 48;
    EXPECT_TRUE(Globals()->audioEngine_process_checkBPMChanged(240.0f));
    EXPECT_EQ(1000, Transport().m_nTempoChangeFrame);
    EXPECT_EQ(3, Transport().m_nTempoChangeTick);
    EXPECT_FLOAT_EQ(kTickSize120, Transport().m_nTickSize);
    EXPECT_FLOAT_EQ(240.0f, Engine()->getSong()->m_fBPM);
    EXPECT_FLOAT_EQ(240.0f, Transport().m_nBPM);
}

TEST_F(TickClockTest, TempoWhileReadyResetsTheAnchorAtOnce)
{
    GiveSong();
    SetTransport(5000, 1000, 3, 512);
    SetBpmLocked(140.0f);
    EXPECT_EQ(0, Transport().m_nTempoChangeFrame);
    EXPECT_EQ(0, Transport().m_nTempoChangeTick);
    EXPECT_FLOAT_EQ(kTickSize140, Transport().m_nTickSize);
    EXPECT_FLOAT_EQ(140.0f, Engine()->GetBpm());
}

TEST_F(TickClockTest, TempoWhilePlayingWaitsForTheNextCycleAndTicksRunOn)
{
    GiveSong();
    // Every tick is announced, so the beat events count the ticks handled.
    Engine()->NotifyOnBeatType(-7);
    Play();
    int ticks = 0;
    auto countTicks = [&] {
        for (const auto& event : TakeEvents())
        {
            if (event.type == kEventBeat)
                ++ticks;
        }
    };
    countTicks();
    for (int i = 0; i < 20; ++i)
    {
        Drive(64);
        countTicks();
    }
    SetBpmLocked(140.0f);
    EXPECT_FLOAT_EQ(kTickSize120, Transport().m_nTickSize);
    for (int i = 0; i < 40; ++i)
    {
        Drive(64);
        countTicks();
    }
    EXPECT_FLOAT_EQ(kTickSize140, Transport().m_nTickSize);
    EXPECT_GT(Transport().m_nTempoChangeTick, 0);
    // Every tick from 0 to the last one handled was handled once.
    EXPECT_EQ(Globals()->m_nLastTick + 1, ticks);
    EXPECT_GT(ticks, 20);
}

TEST_F(TickClockTest, PpqWithoutSongReachesOnlyTheClock)
{
    Engine()->SetPpq(48);
    EXPECT_EQ(48, Engine()->GetTickClock()->GetPpq());
    EXPECT_EQ(48, Engine()->GetPpq());

    Song* song = GiveSong(96, 120.0f);
    Engine()->SetPpq(192);
    EXPECT_EQ(192, song->m_nResolution);
    EXPECT_EQ(192, Engine()->GetPpq());
    // Stopped: the tick size follows at once.
    EXPECT_FLOAT_EQ(kTickSize120 / 2.0f, Transport().m_nTickSize);
}

TEST_F(TickClockTest, PatternPositionStartsAtTheClockTickPlusTheSeekOffset)
{
    GiveSong();
    Engine()->Seek(0);
    Engine()->SetSeekSampleOffset(100);
    Engine()->setPatternPos();
    EXPECT_EQ(100u, Transport().m_nFrames);
    EXPECT_EQ(0u, Globals()->m_nSeekSampleOffset.load());
    EXPECT_EQ(-1, Globals()->m_nLastTick.load());

    // The clock stands on tick 9 after a seek to 10: play from tick 10 on.
    Engine()->Seek(10);
    Engine()->setPatternPos();
    EXPECT_EQ(static_cast<uint32_t>(10 * kTickSize120), Transport().m_nFrames);
    EXPECT_EQ(9, Globals()->m_nLastTick.load());
}

TEST_F(TickClockTest, TapTempoAveragesAndRestartsOnALeap)
{
    GiveSong();
    Engine()->setTapTempo(500.0f);
    EXPECT_FLOAT_EQ(120.0f, Engine()->GetBpm());
    Engine()->setTapTempo(400.0f);
    EXPECT_FLOAT_EQ(150.0f, Engine()->GetBpm());
    // Within 20 of the newest value: averaged with the history.
    Engine()->setTapTempo(60000.0f / 160.0f);
    EXPECT_FLOAT_EQ((160.0f + 8 * 150.0f) / 9.0f, Engine()->GetBpm());
}

TEST_F(TickClockTest, TickOfASongPosition)
{
    std::unique_ptr<Song> song = EngineTest::NewSong();
    auto* patterns = new PatternList();
    Pattern* full = new Pattern("full", 192);
    Pattern* half = new Pattern("half", 96);
    patterns->add(full);
    patterns->add(half);
    song->set_pattern_list(patterns);
    auto* sequence = new std::vector<PatternList*>();
    for (Pattern* pattern : {full, half})
    {
        auto* group = new PatternListView();
        group->add(pattern);
        sequence->push_back(group);
    }
    sequence->push_back(new PatternListView());
    song->set_pattern_group_vector(sequence);
    song->set_loop_enabled(true);
    Song* held = song.get();
    Engine()->setSong(std::move(song));

    EXPECT_EQ(0, Engine()->getTickForPosition(0));
    EXPECT_EQ(288, Engine()->getTickForPosition(2));
    EXPECT_EQ(192, Engine()->getTickForPosition(4));
    held->set_loop_enabled(false);
    EXPECT_EQ(-1, Engine()->getTickForPosition(3));
}

TEST(EngineTimeTest, ElapsedTimeIsNeverNegativeNorHuge)
{
    // A start read this moment is at most a rounding step ahead of the clock.
    for (int i = 0; i < 10000; ++i)
    {
        const float elapsed = D2Urod::elapsedTimeMs(D2Urod::currentTimeMs());
        ASSERT_GE(elapsed, 0.0f);
        ASSERT_LT(elapsed, 1000.0f);
    }
    // A start from just before the end of the clock's window counts across the fold.
    const float now = D2Urod::currentTimeMs();
    const float before = now >= 10.0f ? now - 10.0f : static_cast<float>(D2Urod::kEngineTimeWindowMs) + now - 10.0f;
    EXPECT_GE(D2Urod::elapsedTimeMs(before), 9.0f);
    EXPECT_LT(D2Urod::elapsedTimeMs(before), 1000.0f);
}

TEST_F(TickClockTest, ReplacingTheClockWhilePlayingNeverLeavesTheOldOneInUse)
{
    GiveSong();
    Play();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load())
            Drive(64);
    });
    // Each clock is deleted as soon as another replaced it: the audio thread must be done
    // with it by then (run under the address sanitizer).
    AZozorMetronome* previous = nullptr;
    for (int i = 0; i < 200; ++i)
    {
        auto* clock = new AZozorMetronome(3 + i % 3, 2);
        EXPECT_TRUE(Engine()->SetTickClock(clock));
        delete previous;
        previous = clock;
    }
    EXPECT_TRUE(Engine()->UseInternalTickClock());
    delete previous;
    stop = true;
    audio.join();
    EXPECT_EQ(kEngineStatePlaying, Engine()->getState());
}

TEST_F(TickClockTest, OverlongPatternsCountAsBarsAndTheirSumCannotOverflow)
{
    // A damaged file's lengths: none (4294967295), 2^31 and beyond Pattern::kMaxLength.
    std::unique_ptr<Song> song = EngineTest::NewSong();
    auto* patterns = new PatternList();
    auto* sequence = new std::vector<PatternList*>();
    for (unsigned length : {4294967295u, 2147483648u, Pattern::kMaxLength + 1, Pattern::kMaxLength})
    {
        Pattern* pattern = new Pattern("p", length);
        patterns->add(pattern);
        for (int copies = 0; copies < 200; ++copies)
        {
            auto* position = new PatternListView();
            position->add(pattern);
            sequence->push_back(position);
        }
    }
    song->set_pattern_list(patterns);
    song->set_pattern_group_vector(sequence);
    song->set_mode(Song::SONG_MODE);
    song->set_loop_enabled(true);
    Engine()->setSong(std::move(song));

    EXPECT_EQ(192, Engine()->getTickForPosition(1));
    EXPECT_EQ(600 * 192, Engine()->getTickForPosition(600));
    // 600 bars, then 200 patterns of 2^24 ticks: beyond the int range, held at its end.
    EXPECT_EQ(INT_MAX, Engine()->getTickForPosition(799));
    Play();
    // Past the first position's bar (192 ticks of 229.7 frames).
    for (int i = 0; i < 12; ++i)
        Drive(4096);
    EXPECT_EQ(kEngineStatePlaying, Engine()->getState());
    EXPECT_EQ(1, Engine()->getPatternPos());
}

// An hour's play keeps every tick on its frame: frames are reckoned in double precision from
// the tick count (at 97.3 BPM a float tick size puts the hour's last tick two frames off), and
// a tempo change an hour in anchors on the very tick boundary it reaches.
TEST_F(TickClockTest, AnHourAtAnOddTempoKeepsEveryTickOnItsFrame)
{
    const float bpm = 97.3f;
    GiveSong(96, bpm);
    Play();
    const double exact = 44100.0 * 60.0 / (static_cast<double>(bpm) * 96.0);
    const unsigned hour = static_cast<unsigned>(3600.0 * 44100.0 / exact);
    for (unsigned tick : {1000u, hour / 2, hour})
        EXPECT_NEAR(exact * tick, Globals()->getSampleForTick(tick), 0.5) << tick;

    // 0.6 of a tick past the hour's last tick: the next boundary is the anchor.
    SetTransport(static_cast<uint32_t>(exact * (hour + 0.6)), 0, 0, 512);
    ASSERT_TRUE(Globals()->audioEngine_process_checkBPMChanged(120.0f));
    EXPECT_EQ(static_cast<int32_t>(hour + 1), Transport().m_nTempoChangeTick);
    EXPECT_NEAR(exact * (hour + 1), static_cast<double>(Transport().m_nTempoChangeFrame.load()), 0.5);
    EXPECT_EQ(static_cast<int>(hour + 1), Engine()->getTick(false) + 1);
}
