// Playback: the queueing grid, stretches, lengths, external tracks' MIDI, and the real engine
// rendering a pattern offline through the host-driven driver.

#include "MidiTestSupport.h"
#include "PatternTestSupport.h"
#include "RealtimeCounter.h"
#include "SamplerTestSupport.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AVozozuzuClock.h"
#include "engine/core/realtime/ARtReleaseQueue.h"
#include "engine/core/facade/Core.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/InstrumentList.h"
#include "firmware/midi/AMidiSystem.h"
#include "firmware/midi/ATransport.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

using PatternTest::AddNote;

namespace
{
// Runs `hold` on a thread of its own, which keeps what it took until Release runs `release`
// on that same thread.
class HoldingThread
{
public:
    template <class Hold, class Release>
    HoldingThread(Hold hold, Release release)
        : fThread([this, hold, release] {
              const bool held = hold();
              std::unique_lock<std::mutex> lock(fMutex);
              fHeld = held;
              fStarted = true;
              fChanged.notify_all();
              fChanged.wait(lock, [this] { return fRelease; });
              if (held)
                  release();
          })
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fChanged.wait(lock, [this] { return fStarted; });
    }
    ~HoldingThread() { Release(); }

    bool Held() const { return fHeld; }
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
    bool fStarted = false;
    bool fHeld = false;
    bool fRelease = false;
    std::thread fThread;
};

// A transport that, asked for a new meter, first lets the engine render on to its next bar
// line: the bar line falls between the pattern's new signature and the hand-over of its meter.
class BarLineBeforeTheHandOver : public ATransport
{
public:
    void ChangeMeterAtNextBar(int beatsPerBar, int beatNote) override
    {
        if (fBarLine)
            fBarLine();
        ATransport::ChangeMeterAtNextBar(beatsPerBar, beatNote);
    }

    std::function<void()> fBarLine;
};

class PlaybackTest : public MidiTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        fMidi.AddDevice("Out", false, true);
        ASSERT_EQ(0, fOutput->Open("Out"));
        fMidi.SetTime(1000);
    }
    void TearDown() override
    {
        ATransport::SetCurrent(nullptr);
        fTransport.reset();
        if (fKit != nullptr)
            fKit->ReleaseRef();
        Fixture::TearDown();
    }

    // Every MIDI message sent, after the output's queue was rendered to its end, as
    // (time after 1000, status, data1, data2).
    std::vector<std::vector<int>> Sent()
    {
        SendAllQueued();
        std::vector<std::vector<int>> sent;
        for (const InMemoryMidiSystem::Sent& message : fMidi.SentMessages())
            sent.push_back({message.timestamp - 1000, static_cast<int>(message.message & 0xFF),
                            static_cast<int>((message.message >> 8) & 0xFF),
                            static_cast<int>((message.message >> 16) & 0xFF)});
        fMidi.ClearSent();
        std::sort(sent.begin(), sent.end());
        return sent;
    }

    // A kit whose note 36 plays a short ramp.
    ADrumkit* Kit()
    {
        if (fKit == nullptr)
        {
            fKit = new ADrumkit();
            fKit->setInstrumentList(new D2Urod::InstrumentList());
            boost::shared_ptr<D2Urod::Instrument> pad = SamplerTest::MakeInstrument("36");
            SamplerTest::AddLayer(pad, 0, SamplerTest::MakeSample(SamplerTest::Ramp(64, 1.0f / 128.0f)));
            fKit->getInstrumentList()->add(pad, 36);
        }
        return fKit;
    }

    void StartTransport(APattern& pattern)
    {
        fTransport = std::make_unique<ATransport>();
        ATransport::SetCurrent(fTransport.get());
        fTransport->SetMedia(&pattern);
        fTransport->Start(false);
    }

    // The first frame of each rendered onset (silence before it) over `blocks` blocks.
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

    APattern fPattern;
    ADrumkit* fKit = nullptr;
    std::unique_ptr<ATransport> fTransport;
};
}

TEST_F(PlaybackTest, QueueingIntervals)
{
    struct Case
    {
        int ppq;
        std::vector<int> quantize; // track 0, 1, ...; the rest as the last
        int want;
    };
    const Case cases[] = {
        {96, {4}, 24},   {96, {1, 4}, 96}, {96, {0}, 6},   {96, {3, 4}, 48}, {96, {5}, 24}, {96, {7}, 12},
        {96, {8}, 6},    {24, {0}, 3},     {120, {0}, 15}, {48, {0}, 3},     {240, {0}, 15}, {960, {4}, 240},
        {8, {0}, 1},
    };
    for (const Case& c : cases)
    {
        APattern pattern;
        pattern.SetPpq(c.ppq);
        for (int track = 0; track < APattern::kNumTracks; ++track)
            pattern.SetQuantization(track, c.quantize[std::min<size_t>(track, c.quantize.size() - 1)], false);
        EXPECT_EQ(c.want, pattern.GetQueueingInterval()) << "ppq " << c.ppq << " first " << c.quantize[0];
    }
    EXPECT_EQ(96, APattern().GetQueueingInterval());
}

TEST_F(PlaybackTest, StretchesStayOnTheGridAndInsideAQuarter)
{
    for (int track = 0; track < APattern::kNumTracks; ++track)
        fPattern.SetQuantization(track, 4, false);
    struct Case
    {
        long tick;
        bool offGrid;
        long want;
    };
    const Case cases[] = {{100, false, 0}, {96, false, 24}, {90, true, 6}, {0, false, 24}, {72, false, 24}};
    for (const Case& c : cases)
    {
        long count = 999;
        fPattern.QueueEvents(c.tick, &count, 0, c.offGrid);
        EXPECT_EQ(c.want, count) << c.tick;
    }

    // While the transport runs, a new grid waits for the next quarter note.
    StartTransport(fPattern);
    fPattern.SetQuantization(0, 1, false);
    EXPECT_EQ(24, fPattern.GetQueueingInterval());
    EXPECT_TRUE(fPattern.IntervalPending());
    long count = 0;
    fPattern.QueueEvents(120, &count, 0, false);
    EXPECT_EQ(24, count);
    fPattern.QueueEvents(192, &count, 0, false);
    EXPECT_EQ(96, count);
    EXPECT_FALSE(fPattern.IntervalPending());
    fTransport->Stop(true);
}

TEST_F(PlaybackTest, Lengths)
{
    EXPECT_EQ(4, fPattern.LengthInBars(false));
    AddNote(fPattern.Track(3), 36, 0, 10);
    fPattern.SetBarLength(3, 2, false);
    EXPECT_EQ(4, fPattern.LengthInBars(false));
    fPattern.SetBarLength(3, 8, false);
    EXPECT_EQ(8, fPattern.LengthInBars(true));
    fPattern.SetBarLength(3, 4, false);
    EXPECT_EQ(1536, fPattern.LengthInTicks(false));
    // The cached length follows a new signature, and so does the queueing grid (a quarter
    // grid in 6/8 queues by eighths).
    fPattern.SetQuantization(0, 1, false);
    EXPECT_EQ(96, fPattern.GetQueueingInterval());
    fPattern.SetTimeSignature(6, false);
    EXPECT_EQ(1152, fPattern.LengthInTicks(true));
    EXPECT_EQ(1152, fPattern.LengthInTicks(false));
    EXPECT_EQ(48, fPattern.GetQueueingInterval());
    fPattern.SetQuantization(0, 4, false);
    fPattern.SetTimeSignature(3, false);
    fPattern.LengthInTicks(false);
    // A track that names a kit counts whether the kit's file is there now or not.
    fPattern.Track(5).SetKit(AHardwareFile("drumkits/Not Here Today.tndk", ""));
    fPattern.SetBarLength(5, 12, false);
    EXPECT_EQ(12, fPattern.LengthInBars(true));
    EXPECT_EQ(4608, fPattern.LengthInTicks(true));
    fPattern.SetBarLength(5, 4, false);
    EXPECT_EQ(1536, fPattern.LengthInTicks(true));
    EXPECT_FLOAT_EQ(352800.0f, fPattern.LengthInFrames(false));
    EXPECT_NEAR(0.997f, fPattern.FramesToTicks(352800 + 229), 0.001f);
    EXPECT_EQ(22968ul, fPattern.TicksToFrames(100.0f));
    EXPECT_EQ(96, fPattern.TicksPerBeat(0));
    fPattern.SetClickVolume(127, false);
    EXPECT_FLOAT_EQ(1.0f, fPattern.MetronomeVolume());
    fPattern.SetClickVolume(60, false);
    EXPECT_NEAR(0.472f, fPattern.MetronomeVolume(), 0.001f);
    EXPECT_EQ(1, fPattern.PreRollInMeasures());
}

TEST_F(PlaybackTest, ExternalTracksSendTimedMidi)
{
    ATrack& track = fPattern.Track(8);
    track.SetQuantization(kQuantizeOff);
    AddNote(track, 60, 10, 34, 1.0f);
    AControlEvent modulation(2, 0.5f, 10);
    track.AddControlEvent(modulation, false);
    long count = 0;
    fPattern.QueueEvents(0, &count, 0, true);
    // 120 BPM at 96 ticks per beat: 5.208 ms a tick, fractions kept.
    EXPECT_EQ((std::vector<std::vector<int>>{{52, 0x98, 60, 100}, {52, 0xB8, 1, 63}, {177, 0x88, 60, 64}}), Sent());

    struct Velocity
    {
        float velocity;
        int level;
        int want;
    };
    for (const Velocity& v : {Velocity{1.0f, 100, 100}, Velocity{0.8f, 127, 101}, Velocity{1.0f, 0, 0},
                              Velocity{1.0f, 200, 127}})
    {
        track.Clear();
        track.Mixx().SetLevel(v.level);
        AddNote(track, 61, 0, 5, v.velocity);
        track.QueueNotes(0, 24, 0);
        const auto sent = Sent();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(v.want, sent[0][3]) << v.velocity << " at level " << v.level;
    }

    // Recorded pitch bend is in semitones across the system's range of 12.
    struct Bend
    {
        float semitones;
        int low;
        int high;
    };
    ATrack& bending = fPattern.Track(9);
    for (const Bend& b : {Bend{0.0f, 0, 64}, Bend{12.0f, 127, 127}, Bend{-12.0f, 0, 0}, Bend{6.0f, 0, 96},
                          Bend{30.0f, 127, 127}, Bend{-30.0f, 0, 0}})
    {
        bending.DeleteAllControlEvents();
        AControlEvent bend(1, b.semitones, 0);
        bending.AddControlEvent(bend, false);
        bending.QueueControlEvents(0, 24, 0);
        EXPECT_EQ((std::vector<std::vector<int>>{{0, 0xE9, b.low, b.high}}), Sent()) << b.semitones;
    }
    AControlEvent loud(2, 3.0f, 0);
    bending.AddControlEvent(loud, false);
    bending.QueueControlEvents(0, 24, 0);
    EXPECT_EQ((std::vector<int>{0, 0xB9, 1, 127}), Sent().front());
}

TEST_F(PlaybackTest, ExternalNotesKeepTheirOrderAndTiming)
{
    ATrack& track = fPattern.Track(8);
    track.SetQuantization(kQuantizeOff);
    track.SetBarLength(1);
    // A note that wraps the loop ends after it starts.
    ANoteEvent on(62, 1.0f, 380, -1, 0, -1);
    ANoteEvent off(62, 0.0f, 10, -1, 0, -1);
    track.AddNoteEvent(on, false);
    track.AddNoteEvent(off, false);
    track.QueueNotes(372, 12, 0);
    const auto wrapped = Sent();
    ASSERT_EQ(2u, wrapped.size());
    EXPECT_EQ(0x98, wrapped[0][1]);
    EXPECT_EQ(0x88, wrapped[1][1]);
    EXPECT_EQ(41, wrapped[0][0]);
    EXPECT_EQ(114, wrapped[1][0]);

    // Per-note mutes do not silence MIDI; a muted track sends nothing.
    track.Clear();
    AddNote(track, 63, 0, 4);
    track.MuteNotes(63);
    track.QueueNotes(0, 24, 0);
    EXPECT_EQ(2u, Sent().size());
    track.Mute(true);
    track.QueueNotes(0, 24, 0);
    EXPECT_TRUE(Sent().empty());
    track.Mute(false);

    // At 960 ticks per quarter a tick is about half a millisecond.
    fPattern.SetPpq(960);
    track.Clear();
    AddNote(track, 64, 120, 240);
    track.QueueNotes(0, 240, 0);
    EXPECT_EQ((std::vector<std::vector<int>>{{62, 0x98, 64, 80}, {125, 0x88, 64, 64}}), Sent());
}

TEST_F(PlaybackTest, KitTracksQueueTheLoadedKitOnly)
{
    ATrack& track = fPattern.Track(0);
    track.SetQuantization(kQuantizeOff);
    AddNote(track, 36, 64, 70);
    AddNote(track, 37, 70, 80); // no instrument there
    track.SetKit(AHardwareFile("drumkits/Missing.tndk", ""));
    track.QueueNotes(1600, 24, 5000); // no kit loaded: nothing, no load
    EXPECT_FALSE(track.IsKitLoaded());
    fPattern.AssignKitToTrack(Kit(), 0);
    Play();
    const long dropped = ATrack::DroppedEvents();
    track.QueueNotes(1600, 24, 5000);
    EXPECT_EQ(dropped, ATrack::DroppedEvents());
}

TEST_F(PlaybackTest, TheEnginePlaysEveryNoteOnItsTick)
{
    fPattern.AssignKitToTrack(Kit(), 0);
    ATrack& track = fPattern.Track(0);
    fPattern.SetBarLength(0, 1, false);
    fPattern.SetQuantization(0, 0, false);
    const int32_t ticks[] = {0, 6, 20, 23, 40};
    for (int32_t tick : ticks)
        AddNote(track, 36, tick, tick + 1, 1.0f);
    StartTransport(fPattern);
    const std::vector<long> onsets = Onsets(24);
    fTransport->Stop(true);
    // 120 BPM at 96 ticks per quarter and 44100 Hz: 229.6875 frames a tick.
    ASSERT_EQ(std::size(ticks), onsets.size());
    for (size_t i = 0; i < onsets.size(); ++i)
        EXPECT_NEAR(std::lround(ticks[i] * 229.6875), onsets[i] - onsets[0], 1) << "tick " << ticks[i];
}

TEST_F(PlaybackTest, DensePlaybackNeitherAllocatesNorWaitsOnTheAudioThread)
{
    for (int t = 0; t < APattern::kNumTracks; ++t)
    {
        if (t < 8)
            fPattern.AssignKitToTrack(Kit(), t);
        ATrack& track = fPattern.Track(t);
        for (int32_t tick = 0; tick < 1536; tick += 24)
        {
            AddNote(track, 36, tick, tick + 12, 0.7f);
            AControlEvent sweep(2, static_cast<float>(tick) / 1536.0f, tick + 6);
            track.AddControlEvent(sweep, false);
        }
    }
    fPattern.SetQuantization(0, 4, false);
    // The in-memory MIDI system of the tests locks and records; the program's clock does not.
    fOutput->Close();
    AMidiSystem* inMemory = AMidiSystem::Install(nullptr);
    Play();
    // Queues as the transport does on the audio thread, tick by tick, then renders.
    long tick = 0;
    auto render = [this, &tick](int blocks, int firstBlock) {
        for (int block = firstBlock; block < firstBlock + blocks; ++block)
        {
            for (; tick * 229.6875 < (block + 1) * 512.0; ++tick)
            {
                long count = 0;
                fPattern.QueueEvents(tick % fPattern.LengthInTicks(true), &count, tick, false);
            }
            Drive(512);
        }
    };
    fPattern.LengthInTicks(false);
    render(4, 0);
    // The next passes re-quantize every track on the audio thread too.
    fPattern.SetSwing(20, false);
    const long dropped = ATrack::DroppedEvents();
    TestSupport::RealtimeCounter::Reset();
    // What the audio thread lets go of is released by the engine's worker between cycles.
    for (int chunk = 0; chunk < 36; ++chunk)
    {
        {
            TestSupport::RealtimeCounter::AudioThreadMark mark;
            render(20, 4 + chunk * 20);
        }
        D2Urod::ARtReleaseQueue::Drain();
    }
    const TestSupport::RealtimeCounts counts = TestSupport::RealtimeCounter::Counts();
    AMidiSystem::Install(inMemory);
    EXPECT_EQ(0u, counts.allocations);
    EXPECT_EQ(0u, counts.frees);
    EXPECT_EQ(0u, counts.lockWaits);
    EXPECT_EQ(dropped, ATrack::DroppedEvents()) << ATrack::DroppedEvents() - dropped;
    EXPECT_EQ(0, Globals()->m_nDroppedNotes.load());
    EXPECT_GT(tick, 1536);
}

// Bar lengths edited while the transport plays: the editing thread measures the pattern again
// at once, and the audio thread only reads the result (no lock, no string, no disk).
TEST_F(PlaybackTest, BarLengthsEditedWhilePlayingAreMeasuredByTheEditor)
{
    for (int t = 0; t < APattern::kNumTracks; ++t)
    {
        if (t < 8)
            fPattern.AssignKitToTrack(Kit(), t);
        else
            fPattern.Track(t).SetKit(AHardwareFile("drumkits/An External Track's Kit Name.tndk", ""));
        // The last tracks only name their kit.
        ATrack& track = fPattern.Track(t);
        for (int32_t tick = 0; tick < 384 && t < 12; tick += 48)
            AddNote(track, 36 + t, tick, tick + 12, 0.7f);
    }
    fPattern.SetBarLength(0, 1, false);
    for (int t = 1; t < APattern::kNumTracks; ++t)
        fPattern.SetBarLength(t, 1, false);
    StartTransport(fPattern);
    Drive(512);
    std::array<int, APattern::kNumTracks> bars;
    bars.fill(1);
    TestSupport::RealtimeCounter::Reset();
    for (int edit = 0; edit < 20; ++edit)
    {
        const int track = (edit * 5) % APattern::kNumTracks;
        bars[track] = 1 + edit % 3;
        fPattern.SetBarLength(track, bars[track], false);
        {
            TestSupport::RealtimeCounter::AudioThreadMark mark;
            for (int block = 0; block < 8; ++block)
                Drive(512);
        }
        D2Urod::ARtReleaseQueue::Drain();
        // Every track has notes or names a kit: the longest counts.
        const int longest = *std::max_element(bars.begin(), bars.end());
        EXPECT_EQ(longest, fPattern.LengthInBars(true));
        EXPECT_EQ(longest * 384, fPattern.LengthInTicks(true));
    }
    const TestSupport::RealtimeCounts counts = TestSupport::RealtimeCounter::Counts();
    EXPECT_EQ(0u, counts.allocations);
    EXPECT_EQ(0u, counts.frees);
    EXPECT_EQ(0u, counts.lockWaits);
    EXPECT_EQ(0u, counts.fileCalls);
    // The external tracks' notes went out once the sender's turn came.
    fOutput->SendDue();
    const std::vector<InMemoryMidiSystem::Sent> sent = fMidi.SentMessages();
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                            [](const InMemoryMidiSystem::Sent& message) { return (message.message & 0xF0) == 0x90; }));
    fTransport->Stop(true);
}

// An offline render's cycle holds every track of the pattern while it runs, so that a track
// lock another thread has (the pad LEDs, a save copying notes) never makes it skip a stretch;
// the hold only tries, and answers false, holding nothing, while another thread has a track.
TEST_F(PlaybackTest, AnOfflineCycleHoldsEveryTrackWithoutWaiting)
{
    StartTransport(fPattern);
    auto otherThreadGets = [this](int track) {
        bool got = false;
        std::thread([this, track, &got] {
            got = fPattern.Track(track).TryHold();
            if (got)
                fPattern.Track(track).ReleaseHold();
        }).join();
        return got;
    };
    for (int busy : {0, 9, 15})
    {
        SCOPED_TRACE(busy);
        bool heldWhileBusy = true;
        {
            HoldingThread reader([this, busy] { return fPattern.Track(busy).TryHold(); },
                                 [this, busy] { fPattern.Track(busy).ReleaseHold(); });
            ASSERT_TRUE(reader.Held());
            TestSupport::RealtimeCounter::Reset();
            {
                TestSupport::RealtimeCounter::AudioThreadMark mark;
                heldWhileBusy = fTransport->TryHoldMedia();
            }
            EXPECT_EQ(0u, TestSupport::RealtimeCounter::Counts().lockWaits);
        }
        EXPECT_FALSE(heldWhileBusy);
        // Nothing stays held after a hold that failed.
        EXPECT_TRUE(otherThreadGets(0));
        EXPECT_TRUE(otherThreadGets(busy));
    }
    ASSERT_TRUE(fTransport->TryHoldMedia());
    EXPECT_FALSE(otherThreadGets(0));
    EXPECT_FALSE(otherThreadGets(15));
    fTransport->ReleaseMedia();
    EXPECT_TRUE(otherThreadGets(15));
    fTransport->Stop(true);
}

// Live playback skips the stretch that falls due while another thread has the transport's lock
// and places the next one at its own tick: the notes after it sound on time, not a stretch early.
TEST_F(PlaybackTest, AStretchSkippedForABusyLockLeavesTheLaterOnesOnTime)
{
    fPattern.AssignKitToTrack(Kit(), 0);
    fPattern.SetBarLength(0, 1, false);
    fPattern.SetQuantization(0, 1, false);
    for (int32_t tick : {0, 96, 192, 288})
        AddNote(fPattern.Track(0), 36, tick, tick + 1, 1.0f);
    StartTransport(fPattern);
    std::vector<long> onsets;
    bool sounding = false;
    // 120 BPM at 96 ticks per quarter and 44100 Hz: tick 96 lies in block 43.
    for (int block = 0; block < 310; ++block)
    {
        if (block == 43)
        {
            HoldingThread editor([this] { return fTransport->TryHoldMedia(); }, [this] { fTransport->ReleaseMedia(); });
            ASSERT_TRUE(editor.Held());
            Drive(512);
        }
        else
            Drive(512);
        for (unsigned i = 0; i < 512; ++i)
        {
            const bool now = fLeft[i] != 0.0f;
            if (now && !sounding)
                onsets.push_back(static_cast<long>(block) * 512 + i);
            sounding = now;
        }
    }
    fTransport->Stop(true);
    // The note at 96 is skipped; the rest of the bar and the next bar sound on their ticks.
    const long ticks[] = {0, 192, 288, 384, 480, 576, 672};
    ASSERT_EQ(std::size(ticks), onsets.size());
    for (size_t i = 0; i < onsets.size(); ++i)
        EXPECT_NEAR(std::lround(ticks[i] * 229.6875), onsets[i] - onsets[0], 1) << "tick " << ticks[i];
}

// In 9/8 a quarter-note grid does not divide the 432-tick bar: the grid follows the beat, so
// the stretches tile each bar and none runs past the loop point.
TEST_F(PlaybackTest, StretchesTileEveryBarInOddMeters)
{
    struct Case
    {
        ATimeSignature::TimeSignatureId meter;
        int quantize;
        long bar;
        long interval;
    };
    const Case cases[] = {{ATimeSignature::kNineEight, 1, 432, 48}, {ATimeSignature::kSevenEight, 1, 336, 48},
                          {ATimeSignature::kSevenEight, 2, 336, 48}, {ATimeSignature::kTwoTwo, 1, 384, 96},
                          {ATimeSignature::kFourFour, 1, 384, 96}, {ATimeSignature::kTwelveEight, 4, 576, 24}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ATimeSignature(c.meter).MeasureLength());
        APattern pattern;
        for (int track = 0; track < APattern::kNumTracks; ++track)
            pattern.SetQuantization(track, c.quantize, false);
        pattern.SetTimeSignature(c.meter, false);
        EXPECT_EQ(c.interval, pattern.GetQueueingInterval());
        // Walked tick by tick as the transport does, from a bar line to the next.
        long covered = 0;
        for (long tick = 0; tick < c.bar; ++tick)
        {
            long count = 0;
            pattern.QueueEvents(tick, &count, tick, false);
            if (count == 0)
                continue;
            EXPECT_EQ(covered, tick) << "a gap before " << tick;
            EXPECT_LE(tick + count, c.bar) << "past the bar line from " << tick;
            covered = tick + count;
        }
        EXPECT_EQ(c.bar, covered);
    }
}

// A stretch asked for past a track's end goes on at the track's start, placed after the part
// before the end: a one-bar 9/8 track loses no note of its next pass.
TEST_F(PlaybackTest, AStretchPastATracksEndGoesOnAtItsStart)
{
    fPattern.SetTimeSignature(ATimeSignature::kNineEight, false);
    ATrack& track = fPattern.Track(8);
    track.SetQuantization(kQuantizeOff);
    track.SetBarLength(1);
    AddNote(track, 60, 10, 12);
    AddNote(track, 61, 420, 422);
    track.QueueNotes(400, 96, 0);
    // 120 BPM at 96 ticks per quarter note (the tick is the same in 9/8): 5.21 ms a tick. 61 at
    // 20 ticks in; 60 at 32 + 10 ticks in.
    const auto sent = Sent();
    ASSERT_EQ(4u, sent.size());
    EXPECT_EQ((std::vector<int>{104, 0x98, 61, 80}), sent[0]);
    EXPECT_EQ((std::vector<int>{218, 0x98, 60, 80}), sent[2]);
}

// A meter set while another waits, with the bar line right between the pattern's new signature
// and the hand-over of its meter: that bar the beat clock, the engine's clock and the pattern
// count in the meter that waited, and from the next bar line on all three in the new one. With
// none waiting, the bar line keeps 4/4.
TEST_F(PlaybackTest, AMeterSetAtABarLineNeverSplitsTheClocksFromThePattern)
{
    using TS = ATimeSignature;
    struct Case
    {
        const char* name;
        int waiting; // -1: none
        int set;
    };
    const Case cases[] = {{"none waiting, then 7/8", -1, TS::kSevenEight},
                          {"3/4 waiting, then 7/8", TS::kThreeFour, TS::kSevenEight},
                          {"12/8 waiting, then 2/2", TS::kTwelveEight, TS::kTwoTwo},
                          {"6/8 waiting, then 5/4", TS::kSixEight, TS::kFiveFour}};
    GiveSong(96, 120.0f);
    // Renders in short blocks until the beat clock has passed a bar line.
    auto renderToTheNextBarLine = [this] {
        const int32_t bar = fBeatClock->CurrentTime().bar;
        for (int block = 0; block < 8000 && fBeatClock->CurrentTime().bar == bar; ++block)
            Drive(64);
        ASSERT_NE(bar, fBeatClock->CurrentTime().bar) << "no bar line";
    };
    auto expectOneMeter = [this](APattern& pattern, int id) {
        const TS meter(static_cast<TS::TimeSignatureId>(id));
        const int32_t perBeat = 96 * 4 / (1 << meter.BeatNoteValue());
        EXPECT_EQ(meter.MeasureLength(), fBeatClock->MeasureLength());
        EXPECT_EQ(perBeat, ABeatClock::TicksPerBeat());
        AVozozuzuClock* engineClock = Core::GetEngine()->GetTickClock();
        EXPECT_EQ(meter.MeasureLength(), engineClock->GetBeatsPerMeasure());
        EXPECT_EQ(perBeat, engineClock->GetTicksPerBeat());
        EXPECT_EQ(id, pattern.TimeSig().Id());
        EXPECT_EQ(4L * meter.MeasureLength() * perBeat, pattern.LengthInTicks(true));
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        APattern pattern;
        pattern.SetLive(true);
        pattern.SetTimeSignature(TS::kFourFour, false);
        // Four bars: no loop comes in the way.
        pattern.SetBarLength(0, 4, false);
        pattern.LengthInTicks(false);
        pattern.BroadcastTimeSignature();
        auto transport = std::make_unique<BarLineBeforeTheHandOver>();
        BarLineBeforeTheHandOver& bars = *transport;
        fTransport = std::move(transport);
        ATransport::SetCurrent(fTransport.get());
        fTransport->SetMedia(&pattern);
        fTransport->Start(false);
        // A beat into the first bar.
        for (int block = 0; block < 50; ++block)
            Drive(441);
        ASSERT_EQ(1, fBeatClock->CurrentTime().bar);
        if (c.waiting >= 0)
            pattern.SetTimeSignature(c.waiting, true);
        bars.fBarLine = renderToTheNextBarLine;
        pattern.SetTimeSignature(c.set, true);
        bars.fBarLine = nullptr;
        EXPECT_EQ(c.set, pattern.TimeSignature());
        {
            SCOPED_TRACE("the bar after the bar line");
            expectOneMeter(pattern, c.waiting >= 0 ? c.waiting : TS::kFourFour);
        }
        renderToTheNextBarLine();
        {
            SCOPED_TRACE("the bar after the next");
            expectOneMeter(pattern, c.set);
        }
        // Nothing renders while a stop would wait for the engine: no waiting.
        fTransport->Stop(false);
        Drive(64);
        ATransport::SetCurrent(nullptr);
        fTransport.reset();
    }
}
