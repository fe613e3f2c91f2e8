// The song as the transport plays it: the real transport and engine rendering offline, the
// entries and repeats it walks, the Stop it asks for at the end, the lengths and the position.

#include "MidiTestSupport.h"
#include "RealtimeCounter.h"
#include "SongTestSupport.h"

#include "engine/core/realtime/ARtReleaseQueue.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/midi/AMidiSystem.h"
#include "firmware/midi/ATransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace SongTest;

namespace
{
class SongPlaybackTest : public MidiTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        fKit = RampKit();
        fA = OneBar("A", {0, 96, 192, 288}, fKit);
        fB = OneBar("B", {0, 192}, fKit);
    }
    void TearDown() override
    {
        AFirmware::SetCurrentTransport(nullptr);
        fTransport.reset();
        fSong.reset();
        fA = APattern();
        fB = APattern();
        fKit->ReleaseRef();
        Fixture::TearDown();
    }

    void Start(ASong& song)
    {
        song.LoadData();
        fTransport = std::make_unique<ATransport>();
        AFirmware::SetCurrentTransport(fTransport.get());
        fTransport->SetMedia(&song);
        fTransport->Start(false);
    }

    // The first frame of each onset over `blocks` blocks, counted from the first block.
    std::vector<long> Onsets(int blocks)
    {
        std::vector<long> onsets;
        bool sounding = false;
        for (int block = 0; block < blocks; ++block)
        {
            Drive(512);
            for (unsigned i = 0; i < 512; ++i)
            {
                const bool now = fLeft[i] != 0.0f;
                if (now && !sounding)
                    onsets.push_back(static_cast<long>(block) * 512 + i);
                sounding = now;
            }
        }
        return onsets;
    }

    int StopEvents()
    {
        int stops = 0;
        for (const MidiTest::Recorded& event : fEvents->Take())
            stops += event.type == FirmwareEventType::Stop ? 1 : 0;
        return stops;
    }

    ADrumkit* fKit = nullptr;
    APattern fA;
    APattern fB;
    std::unique_ptr<ASong> fSong;
    std::unique_ptr<ATransport> fTransport;
};

TEST_F(SongPlaybackTest, TwoPassesOfAThenBThenOneStop)
{
    fSong = std::make_unique<ASong>(AHardwareFile("songs/S.tnsn", ""));
    Fill(*fSong, {Entry(fA, 2), Entry(fB, 1)});
    Start(*fSong);
    const std::vector<long> onsets = Onsets(3 * 172 + 60);
    fSong->RunDeferredWork();
    // A, A (a note a beat), then B (beats 1 and 3), then nothing.
    const long ticks[] = {0, 96, 192, 288, 384, 480, 576, 672, 768, 960};
    ASSERT_EQ(std::size(ticks), onsets.size());
    for (size_t i = 0; i < onsets.size(); ++i)
        EXPECT_NEAR(std::lround(ticks[i] * kFramesPerTick), onsets[i] - onsets[0], 2) << "tick " << ticks[i];
    EXPECT_EQ(1, StopEvents());
    EXPECT_TRUE(fSong->MediaHasLooped());
    EXPECT_EQ(0, fSong->GetCurrentPatternIndex());
    EXPECT_EQ(1, fSong->GetCurrentPattern()->GetCurrentRepeat());
    EXPECT_FALSE(fSong->GetTerminateExportOnLoop());
    // Nothing more is asked for once the work was done.
    fSong->RunDeferredWork();
    EXPECT_EQ(0, StopEvents());
}

TEST_F(SongPlaybackTest, AnExportEndsWithoutAStopEvent)
{
    fSong = std::make_unique<ASong>(AHardwareFile("songs/S.tnsn", ""));
    Fill(*fSong, {Entry(fA, 2), Entry(fB, 1)});
    fSong->SetTerminateExportOnLoop(true);
    Start(*fSong);
    Onsets(3 * 172 + 20);
    fSong->RunDeferredWork();
    EXPECT_EQ(0, StopEvents());
    EXPECT_TRUE(fSong->GetTerminateExportOnLoop());
    fSong->LoadData();
    EXPECT_FALSE(fSong->GetTerminateExportOnLoop());
}

TEST_F(SongPlaybackTest, CountsBelowTwoPlayOnePass)
{
    for (int count : {1, 0, -3})
    {
        fSong = std::make_unique<ASong>(AHardwareFile("songs/S.tnsn", ""));
        Fill(*fSong, {Entry(fB, count), Entry(fA, 1)});
        Start(*fSong);
        EXPECT_EQ(6u, Onsets(2 * 172 + 40).size()) << count;
        fSong->RunDeferredWork();
        EXPECT_EQ(1, StopEvents()) << count;
        // The lengths count the pattern that many times.
        EXPECT_EQ(kBarTicks * (count + 1), fSong->LengthInTicks(false)) << count;
        fTransport->Stop(true);
        fTransport.reset();
    }
}

TEST_F(SongPlaybackTest, AnEntryThatCannotLoadIsSkippedAndKept)
{
    fSong = std::make_unique<ASong>(AHardwareFile("songs/S.tnsn", ""));
    Fill(*fSong, {Entry(fA, 1), FileEntry(AHardwareFile("patterns/Gone.tnpt", "")), Entry(fB, 1)});
    Start(*fSong);
    EXPECT_EQ(6u, Onsets(2 * 172 + 40).size());
    fSong->RunDeferredWork();
    EXPECT_EQ(1, StopEvents());
    EXPECT_EQ("Ax1,Gonex1,Bx1,x1", Names(*fSong));
    EXPECT_FALSE(fSong->GetPatternByIndex(1)->IsLoaded());
}

TEST_F(SongPlaybackTest, ThePlaybackStepNeitherAllocatesNorWaits)
{
    fSong = std::make_unique<ASong>(AHardwareFile("songs/S.tnsn", ""));
    Fill(*fSong, {Entry(fA, 2), Entry(fB, 1)});
    fSong->LoadData();
    // The in-memory MIDI system of the tests locks and records; the program's clock does not.
    fOutput->Close();
    AMidiSystem* inMemory = AMidiSystem::Install(nullptr);
    Start(*fSong);
    Drive(512);
    TestSupport::RealtimeCounter::Reset();
    for (int chunk = 0; chunk < 26; ++chunk)
    {
        {
            TestSupport::RealtimeCounter::AudioThreadMark mark;
            for (int block = 0; block < 20; ++block)
                Drive(512);
        }
        D2Urod::ARtReleaseQueue::Drain();
    }
    const TestSupport::RealtimeCounts counts = TestSupport::RealtimeCounter::Counts();
    AMidiSystem::Install(inMemory);
    EXPECT_EQ(0u, counts.allocations);
    EXPECT_EQ(0u, counts.frees);
    EXPECT_EQ(0u, counts.lockWaits);
    EXPECT_TRUE(fSong->MediaHasLooped());
}

TEST_F(SongPlaybackTest, LengthsAndPosition)
{
    fSong = std::make_unique<ASong>(AHardwareFile("songs/S.tnsn", ""));
    EXPECT_EQ(0, fSong->GetPatternCount());
    fSong->AddEndPattern();
    EXPECT_EQ(0, fSong->LengthInBars(false));
    EXPECT_EQ(0, fSong->LengthInTicks(false));
    EXPECT_EQ(0.0f, fSong->LengthInFrames(false));
    EXPECT_EQ(0, fSong->CurrentPatternLengthInTicks(true));

    Fill(*fSong, {Entry(fA, 2), Entry(fB, 3)});
    EXPECT_EQ(5, fSong->LengthInBars(false));
    EXPECT_EQ(5 * kBarTicks, fSong->LengthInTicks(false));
    EXPECT_NEAR(5 * kBarTicks * kFramesPerTick, fSong->LengthInFrames(false), 1.0);
    // B current in its second pass, the clock 192 ticks into it.
    fSong->StepCurrentPattern(1);
    fSong->GetCurrentPattern()->IncrementRepeat();
    fBeatClock->Set(192);
    EXPECT_EQ(2 * kBarTicks + kBarTicks + 192, fSong->CurrentTimeAsTicks());
    EXPECT_EQ(kBarTicks, fSong->CurrentPatternLengthInTicks(true));
    EXPECT_EQ(0, fSong->PreRollInMeasures());
    EXPECT_EQ(0.0f, fSong->MetronomeVolume());
}
}
