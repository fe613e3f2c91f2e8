// The song as the transport plays it: the real transport and engine rendering offline, the
// entries and repeats it walks, the Stop it asks for at the end, the lengths and the position.

#include "FirmwareServicesDouble.h"
#include "MidiTestSupport.h"
#include "RealtimeCounter.h"
#include "SongTestSupport.h"

#include "engine/core/engine/Vozozuzu.h"
#include "engine/core/facade/Core.h"
#include "engine/core/realtime/ARtReleaseQueue.h"
#include "firmware/midi/AMidiSystem.h"
#include "firmware/midi/ATransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace SongTest;

namespace
{
// Holds a song's entry lock on a thread of its own, as an edit does, until Release.
class EntryLockHolder
{
public:
    explicit EntryLockHolder(ASong& song)
        : fThread([this, &song] {
              const std::lock_guard<std::recursive_mutex> entries(song.EntryLock());
              std::unique_lock<std::mutex> lock(fMutex);
              fHolding = true;
              fChanged.notify_all();
              fChanged.wait(lock, [this] { return fRelease; });
          })
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fChanged.wait(lock, [this] { return fHolding; });
    }
    ~EntryLockHolder() { Release(); }

    void Release()
    {
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            fRelease = true;
        }
        fChanged.notify_all();
        if (fThread.joinable())
            fThread.join();
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fHolding = false;
    bool fRelease = false;
    std::thread fThread;
};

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
        ATransport::SetCurrent(nullptr);
        fTransport.reset();
        fSong.reset();
        fA = APattern();
        fB = APattern();
        fKit->ReleaseRef();
        Fixture::TearDown();
    }

    void Start(ASong& song)
    {
        {
            // No event thread runs here to close the wait screen a load opens.
            FirmwareServicesDouble services;
            song.LoadData();
        }
        fTransport = std::make_unique<ATransport>();
        ATransport::SetCurrent(fTransport.get());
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

// Entries that share a pattern play it pass by pass, each pass on the song's grid, as entries
// holding copies of their own did.
TEST_F(SongPlaybackTest, EntriesSharingAPatternPlayEachPassOnItsGrid)
{
    // A plays a note a beat, B on beats 1 and 3; an arrangement lists each entry's pattern and
    // its passes.
    const std::map<char, std::vector<long>> notes = {{'A', {0, 96, 192, 288}}, {'B', {0, 192}}};
    const std::vector<std::vector<std::pair<char, int>>> arrangements = {
        {{'A', 1}, {'A', 1}, {'B', 1}, {'A', 1}},
        {{'A', 2}, {'B', 1}, {'A', 1}},
        {{'B', 1}, {'A', 1}, {'B', 2}},
    };
    for (const auto& arrangement : arrangements)
    {
        ASong::APatternEntry a;
        a.SetPattern(&fA);
        ASong::APatternEntry b;
        b.SetPattern(&fB);
        fSong = std::make_unique<ASong>(AHardwareFile("songs/S.tnsn", ""));
        fSong->AddEndPattern();
        fSong->GoToEndPattern();
        std::vector<long> ticks;
        std::string what;
        long bar = 0;
        for (const auto& [name, passes] : arrangement)
        {
            ASong::APatternEntry entry = name == 'A' ? a : b;
            entry.SetRepeatCount(passes);
            fSong->InsertPatternBeforeOffset(0, entry);
            fSong->StepCurrentPattern(1);
            for (int pass = 0; pass < passes; ++pass, ++bar)
                for (long tick : notes.at(name))
                    ticks.push_back(bar * kBarTicks + tick);
            what += std::string(1, name) + "x" + std::to_string(passes) + " ";
        }
        fSong->ResetCurrentPattern();
        SCOPED_TRACE(what);
        for (int i = 0; i + 1 < fSong->GetPatternCount(); ++i)
            EXPECT_TRUE(fSong->GetPatternByIndex(i)->SharesPatternWith(arrangement[i].first == 'A' ? a : b)) << i;

        Start(*fSong);
        const std::vector<long> onsets = Onsets(static_cast<int>(bar) * 172 + 60);
        fSong->RunDeferredWork();
        ASSERT_EQ(ticks.size(), onsets.size());
        for (size_t i = 0; i < onsets.size(); ++i)
            EXPECT_NEAR(std::lround(ticks[i] * kFramesPerTick), onsets[i] - onsets[0], 2) << "tick " << ticks[i];
        EXPECT_EQ(1, StopEvents());
        EXPECT_TRUE(fSong->MediaHasLooped());
        EXPECT_EQ(bar * kBarTicks, fSong->LengthInTicks(false));
        fTransport->Stop(true);
        fTransport.reset();
    }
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

// A loaded song hands its deferred work to the port timer's thread every few milliseconds;
// destroying the song on the firmware thread takes that relay off the timer before any part
// of it is torn down (under the thread sanitizer a call into a half-destroyed relay is
// reported).
TEST_F(SongPlaybackTest, ASongDestroyedWhileTheTimerRelaysItsWorkIsNeverCalledHalfDestroyed)
{
    std::atomic<bool> done{false};
    std::thread ticks([&] {
        for (int time = 0; !done; ++time)
            fTimer.NotifyClients(time);
    });
    for (int round = 0; round < 40; ++round)
    {
        auto song = std::make_unique<ASong>(AHardwareFile("songs/S.tnsn", ""));
        Fill(*song, {Entry(fA, 1), Entry(fB, 1)});
        song->LoadData();
        std::this_thread::sleep_for(std::chrono::microseconds(250 * (round % 8)));
        song.reset();
    }
    done = true;
    ticks.join();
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

// Entry names of 16 characters and more do not fit a string's own buffer: the playback step
// asks an entry whether it is the end entry without touching its name.
TEST_F(SongPlaybackTest, ThePlaybackStepNeitherAllocatesNorWaits)
{
    const std::pair<const char*, const char*> names[] = {{"A", "B"}, {"Studio Backbeat Extended", "Circuit Shuffle Variation"}};
    for (const auto& [first, second] : names)
    {
        SCOPED_TRACE(first);
        const APattern a = OneBar(first, {0, 96, 192, 288}, fKit);
        const APattern b = OneBar(second, {0, 192}, fKit);
        fSong = std::make_unique<ASong>(AHardwareFile("songs/S.tnsn", ""));
        Fill(*fSong, {Entry(a, 2), Entry(b, 1)});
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
        EXPECT_EQ(0u, counts.fileCalls);
        EXPECT_TRUE(fSong->MediaHasLooped());
        fTransport->Stop(true);
        ATransport::SetCurrent(nullptr);
        fTransport.reset();
    }
}

// An entry's end flag follows its file, through copies too.
TEST_F(SongPlaybackTest, TheEndEntryIsTheOneWithoutABaseName)
{
    ASong::APatternEntry entry;
    EXPECT_TRUE(entry.IsEndEntry());
    entry.SetPatternFile(AHardwareFile("patterns/A Rather Long Pattern Name.tnpt", ""));
    EXPECT_FALSE(entry.IsEndEntry());
    ASong::APatternEntry copy(entry);
    EXPECT_FALSE(copy.IsEndEntry());
    entry.SetPatternFile(AHardwareFile());
    EXPECT_TRUE(entry.IsEndEntry());
    copy = entry;
    EXPECT_TRUE(copy.IsEndEntry());
    copy.SetPattern(&fA);
    EXPECT_FALSE(copy.IsEndEntry());
}

// An offline render's cycle holds the transport and the song while it runs, so that no edit or
// refresh on another thread makes the playback step skip a stretch; the hold only tries, and
// answers false while another thread has the entries.
TEST_F(SongPlaybackTest, AnOfflineCycleHoldsTheSongWithoutWaiting)
{
    fSong = std::make_unique<ASong>(AHardwareFile("songs/S.tnsn", ""));
    Fill(*fSong, {Entry(fA, 1), Entry(fB, 1)});
    Start(*fSong);
    auto otherThreadGets = [this] {
        bool got = false;
        std::thread([this, &got] {
            got = fSong->EntryLock().try_lock();
            if (got)
                fSong->EntryLock().unlock();
        }).join();
        return got;
    };

    EntryLockHolder editor(*fSong);
    TestSupport::RealtimeCounter::Reset();
    bool heldWhileBusy = true;
    {
        TestSupport::RealtimeCounter::AudioThreadMark mark;
        heldWhileBusy = fTransport->TryHoldMedia();
    }
    editor.Release();
    EXPECT_FALSE(heldWhileBusy);
    EXPECT_TRUE(otherThreadGets());

    bool held = false;
    {
        TestSupport::RealtimeCounter::AudioThreadMark mark;
        held = fTransport->TryHoldMedia();
    }
    EXPECT_TRUE(held);
    EXPECT_FALSE(otherThreadGets());
    {
        TestSupport::RealtimeCounter::AudioThreadMark mark;
        fTransport->ReleaseMedia();
    }
    EXPECT_TRUE(otherThreadGets());
    const TestSupport::RealtimeCounts counts = TestSupport::RealtimeCounter::Counts();
    EXPECT_EQ(0u, counts.allocations);
    EXPECT_EQ(0u, counts.frees);
    EXPECT_EQ(0u, counts.lockWaits);
}

// Queues `bars` bars tick by tick as the transport does, without the engine running. With
// `wrap` the beat clock winds back at each pass's end (live playback); without, it never does
// (an offline render whose beats come late). Answers the entry and pass each bar starts in.
static std::vector<std::pair<int, int>> WalkBars(ASong& song, ABeatClock& clock, int bars, bool wrap)
{
    std::vector<std::pair<int, int>> walked;
    long position = 0;
    long queueTick = 0;
    for (long tick = 0; tick < bars * kBarTicks; ++tick)
    {
        if (wrap && position >= song.CurrentPatternLengthInTicks(true))
        {
            clock.Set(position);
            song.SetPatternHasLooped(true);
            position = 0;
        }
        clock.Set(position);
        long length = 96 - position % 96;
        song.QueueEvents(position, &length, queueTick, false);
        if (tick % kBarTicks == 0)
            walked.emplace_back(song.GetCurrentPatternIndex(), song.GetCurrentPattern()->GetCurrentRepeat());
        queueTick += length;
        ++position;
    }
    return walked;
}

// A pass ends where its play position reaches the pattern's end, whether or not the beat clock
// has wound back by then: both walks play A, A, B, C, C, C and end on the first entry.
TEST_F(SongPlaybackTest, PassesEndByThePlayPosition)
{
    const APattern c = OneBar("C", {0}, fKit);
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {0, 2}, {1, 1}, {2, 1}, {2, 2}, {2, 3}};
    for (bool wrap : {true, false})
    {
        SCOPED_TRACE(wrap ? "clock winds back" : "clock runs on");
        ASong song(AHardwareFile("songs/S.tnsn", ""));
        Fill(song, {Entry(fA, 2), Entry(fB, 1), Entry(c, 3)});
        song.LoadData();
        song.ResetCurrentPattern();
        song.SetTerminateExportOnLoop(true);
        EXPECT_EQ(expected, WalkBars(song, *fBeatClock, 6, wrap));
        // Part way through the last pass the position counts every pass before it.
        fBeatClock->Set(wrap ? 192 : 5 * kBarTicks + 192);
        EXPECT_EQ(5 * kBarTicks + 192, song.CurrentTimeAsTicks());
        EXPECT_FALSE(song.MediaHasLooped());
        long length = 96;
        song.QueueEvents(wrap ? kBarTicks : 6 * kBarTicks, &length, 0, false);
        EXPECT_TRUE(song.MediaHasLooped());
        EXPECT_TRUE(song.GetTerminateExportOnLoop());
        EXPECT_EQ(0, song.GetCurrentPatternIndex());
        song.RunDeferredWork();
        EXPECT_EQ(0, StopEvents());
    }
}

// While an edit holds the entry list a stretch is not queued and covers nothing; the next call
// queues it, at the queue tick it would have had, so later stretches land on time.
TEST_F(SongPlaybackTest, AStretchMissedDuringAnEditIsQueuedNextTime)
{
    ASong song(AHardwareFile("songs/S.tnsn", ""));
    Fill(song, {Entry(fA, 1)});
    song.LoadData();
    song.ResetCurrentPattern();
    const long interval = fA.GetQueueingInterval();
    ASSERT_GT(interval, 1);
    // Position of the missed call, the ticks the next call covers.
    const std::pair<long, long> cases[] = {{0, interval}, {96 - interval, interval}, {1, 0}};
    for (const auto& [position, covered] : cases)
    {
        EntryLockHolder editor(song);
        long missed = 96 - position % 96;
        song.QueueEvents(position, &missed, 0, false);
        editor.Release();
        EXPECT_EQ(0, missed) << position;
        long next = 96 - (position + 1) % 96;
        song.QueueEvents(position + 1, &next, 0, false);
        EXPECT_EQ(covered, next) << position;
    }
}

// An edit holds the entry list across the bar line where A's pass ends and B's begins (B at
// another tempo). The stretch skipped there is queued once the list is free: B's downbeat
// sounds once, a little late, and every later note on its frame; the engine's ticks only ever
// increase, at A's tempo and then at B's, never in a burst or a stall.
TEST_F(SongPlaybackTest, ABusyEntryLockAcrossAPassBoundaryLosesNoDownbeat)
{
    APattern slower = OneBar("Slower", {0, 192}, fKit);
    slower.SetTempo(97.3f, false);
    fSong = std::make_unique<ASong>(AHardwareFile("songs/S.tnsn", ""));
    Fill(*fSong, {Entry(fA, 1), Entry(slower, 2)});
    Start(*fSong);
    D2Urod::Vozozuzu* engine = Core::GetEngine();
    const double slowerFramesPerTick = 44100.0 * 60.0 / (97.3 * 96.0);
    // A's bar ends at frame 88200: the lock is held from a little before to a little after.
    constexpr long kBlock = 512;
    std::vector<long> onsets;
    std::vector<int> ticks;
    bool sounding = false;
    std::unique_ptr<EntryLockHolder> editor;
    for (long frame = 0; frame < 88200 + static_cast<long>(2 * kBarTicks * slowerFramesPerTick) + 4096;
         frame += kBlock)
    {
        if (frame >= 86000 && frame < 91000 && !editor)
            editor = std::make_unique<EntryLockHolder>(*fSong);
        if (frame >= 91000 && editor)
            editor.reset();
        Drive(kBlock);
        fSong->RunDeferredWork();
        ticks.push_back(engine->getTick(false));
        for (long i = 0; i < kBlock; ++i)
        {
            const bool now = fLeft[i] != 0.0f;
            if (now && !sounding)
                onsets.push_back(frame + i);
            sounding = now;
        }
    }
    // Ticks only increase, one block's worth at a time (2.2 at 120 BPM, 1.8 at 97.3), up to
    // the song's end.
    const size_t playing = static_cast<size_t>((88200.0 + 2 * kBarTicks * slowerFramesPerTick - 2048) / kBlock);
    for (size_t i = 1; i < std::min(ticks.size(), playing); ++i)
    {
        EXPECT_GE(ticks[i] - ticks[i - 1], 1) << "block " << i;
        EXPECT_LE(ticks[i] - ticks[i - 1], 3) << "block " << i;
    }
    // A's four beats, B's two notes in each of its passes: eight onsets, none twice.
    ASSERT_EQ(8u, onsets.size());
    const long start = onsets[0];
    for (int beat = 0; beat < 4; ++beat)
        EXPECT_NEAR(beat * 96 * kFramesPerTick, static_cast<double>(onsets[beat] - start), 2.0) << "beat " << beat;
    // B's downbeat: late, in the block that found the list free again, but there.
    EXPECT_GE(onsets[4] - start, 88200 - 2);
    EXPECT_LE(onsets[4] - start, 91000 + kBlock);
    // B's tempo took over where the list was found free (never before it: the ticks A played
    // at its tempo stay played), so B's later notes come at most that late in ticks early in
    // frames, and each lies 192 ticks of B's tempo after the one before.
    const double late = (91000.0 + kBlock - 88200.0) / kFramesPerTick + 1.0;
    const double first = 88200.0 + 192 * slowerFramesPerTick;
    EXPECT_LE(static_cast<double>(onsets[5] - start), first + 2.0);
    EXPECT_GE(static_cast<double>(onsets[5] - start), first - late * (slowerFramesPerTick - kFramesPerTick) - 2.0);
    for (size_t i = 6; i < onsets.size(); ++i)
        EXPECT_NEAR(192 * slowerFramesPerTick, static_cast<double>(onsets[i] - onsets[i - 1]), 2.0) << "onset " << i;
    EXPECT_FLOAT_EQ(97.3f, Core::Bpm());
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
