// The audio thread's real-time rule, measured: steady playback of patterns through the
// host-driven driver, with notes starting and ending, engine events posted, tempo changes,
// control events, voices finishing and live notes pushed from other threads all along, may
// not allocate, free or wait for a lock on the audio thread; nor may a busy session: all five effect buses on, the metronome's click, a
// realtime export, a bus's plug-in swapped, layers edited and cleared while they sound, the
// transport's beat hook, and the engine lock held elsewhere.

#include "EngineFixture.h"
#include "RealtimeCounter.h"
#include "TempHome.h"

#include "engine/core/engine/AControlEvent.h"
#include "engine/core/engine/AGlobals.h"
#include "engine/core/realtime/ARtBlockPool.h"
#include "engine/core/realtime/ARtReleaseQueue.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/realtime/EngineLock.h"
#include "engine/core/facade/Core.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/drivers/DiskWriterDriver.h"
#include "engine/effects/Effects.h"
#include "engine/effects/LadspaFX.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/Note.h"
#include "engine/model/Pattern.h"
#include "engine/model/PatternList.h"
#include "engine/model/PatternListView.h"
#include "engine/model/Song.h"
#include "engine/prefs/Preferences.h"
#include "engine/sampler/ADSR.h"
#include "engine/sampler/AMultiModeFilter.h"
#include "engine/sampler/Sampler.h"
#include "engine/samples/ASampleData.h"
#include "engine/samples/Sample.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/core/firmware/AFirmwareEngineHost.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/ATransport.h"
#include "firmware/midi/ATransportMedia.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <memory>
#include <vector>

using namespace D2Urod;
using TestSupport::RealtimeCounter;
using TestSupport::RealtimeCounts;

namespace
{
    typedef boost::shared_ptr<Note> NotePtr;

    // A decaying tone of `frames` frames, so the voices that play it finish by themselves.
    boost::shared_ptr<Sample> Tone(int frames, const std::string& name)
    {
        auto* left = new float[frames];
        auto* right = new float[frames];
        for (int i = 0; i < frames; ++i)
        {
            const float decay = 1.0f - static_cast<float>(i) / static_cast<float>(frames);
            left[i] = 0.4f * decay * std::sin(static_cast<float>(i) * 0.07f);
            right[i] = 0.4f * decay * std::sin(static_cast<float>(i) * 0.05f);
        }
        boost::shared_ptr<ASampleData> data(new ASampleData(frames, 44100, left, right, false, 0, 0));
        AFilesystem::MountInfo mount;
        mount.fMountPath = "/nonexistent/realtime";
        const ASampleFile file(AHardwareFile("realtime/" + name + ".wav", AFilesystem("rt", "Rt", mount, "")));
        return boost::shared_ptr<Sample>(new Sample(static_cast<unsigned>(frames), file, data));
    }

    boost::shared_ptr<Instrument> Voice(const std::string& id, int frames, int triggerMode, float randomPitch)
    {
        boost::shared_ptr<Instrument> instrument(new Instrument(id, id, new ADSR(0.0f, 200.0f, 0.8f, 300.0f)));
        boost::shared_ptr<InstrumentLayer> layer(new InstrumentLayer(Tone(frames, id)));
        layer->set_pitch(id == "2" ? 2.0f : 0.0f);
        instrument->set_layer(layer, 0);
        instrument->set_trigger_mode(triggerMode);
        instrument->set_random_pitch_factor(randomPitch);
        return instrument;
    }

    // A pattern of `length` ticks with a note every `step` ticks, the instruments taking
    // turns, each note `noteLength` ticks long.
    Pattern* Beat(const std::string& name, unsigned length, unsigned step, int noteLength,
                  const std::vector<boost::shared_ptr<Instrument>>& instruments)
    {
        auto* pattern = new Pattern(name, length);
        for (unsigned tick = 0, i = 0; tick < length; tick += step, ++i)
        {
            const boost::shared_ptr<Instrument>& instrument = instruments[i % instruments.size()];
            NotePtr note(new Note(instrument, boost::shared_ptr<InstrumentLayer>(), tick, 0.7f + 0.05f * (i % 4), 0.5f,
                                  0.4f, noteLength, i % 3 == 0 ? 0.0f : -1.5f));
            pattern->note_map.insert({static_cast<int32_t>(tick), note});
        }
        return pattern;
    }

    struct Playback
    {
        const char* name;
        Song::SongMode mode;
    };

    class RealtimeTest : public EngineTest::HostDrivenEngine, public ::testing::WithParamInterface<Playback>
    {
    protected:
        void SetUp() override
        {
            // The staged program's folder: its plug-in folder holds the compressor bus's.
            Platform::SetProgramFolder(TANDOR_TEST_STAGE_DIR "/bin");
            EngineTest::HostDrivenEngine::SetUp();
            Preferences::getInstance()->m_bUseMetronome = true;
            fInstruments = {Voice("1", 3000, Instrument::kTriggerRetrigger, 0.0f),
                            Voice("2", 9000, Instrument::kTriggerGate, 0.3f),
                            Voice("3", 1500, Instrument::kTriggerOneShot, 0.0f)};

            std::unique_ptr<Song> song = EngineTest::NewSong(48, 140.0f);
            auto* patterns = new PatternList();
            fFirst = Beat("first", 96, 12, 6, fInstruments);
            fSecond = Beat("second", 48, 6, 3, fInstruments);
            patterns->add(fFirst);
            patterns->add(fSecond);
            song->set_pattern_list(patterns);
            auto* sequence = new std::vector<PatternList*>();
            for (Pattern* pattern : {fFirst, fSecond, fFirst})
            {
                auto* position = new PatternListView();
                position->add(pattern);
                sequence->push_back(position);
            }
            song->set_pattern_group_vector(sequence);
            song->set_mode(GetParam().mode);
            song->set_loop_enabled(true);
            song->set_swing_factor(0.3f);
            song->set_humanize_time_value(0.2f);
            song->set_humanize_velocity_value(0.2f);
            Engine()->setSong(std::move(song));
            Drive();
        }

        void TearDown() override
        {
            Preferences::getInstance()->m_bUseMetronome = false;
            EngineTest::HostDrivenEngine::TearDown();
            Platform::SetProgramFolder("");
        }

        // What the firmware does between buffers, on its own thread in the program: a new
        // tempo, a live note and a control event on a filtered track, the next pattern, and
        // reading the engine's events.
        void FirmwareWork(int round)
        {
            {
                EngineLock lock("RealtimeTest");
                Engine()->setBPM(round % 2 == 0 ? 150.0f : 128.0f);
            }
            NotePtr live(new Note(fInstruments[round % 3], boost::shared_ptr<InstrumentLayer>(),
                                  static_cast<unsigned>(Engine()->getTick(false) + 2), 0.9f, 0.5f, 0.5f, 4, 1.0f));
            live->SetTrackNumber(3);
            live->SetTrackFilterMode(AMultiModeFilter::kLowPass);
            live->SetInitialTrackFilterParams(0.4f, 0.3f);
            Engine()->midi_noteOn(live);
            boost::shared_ptr<D2Urod::AControlEvent> bend(
                Engine()->CreateControlEvent(3, 1, 0.25f * static_cast<float>(round % 4),
                                             static_cast<unsigned>(Engine()->getTick(false) + 1)));
            Engine()->ControlEvent(bend);
            if (GetParam().mode == Song::PATTERN_MODE)
                Engine()->sequencer_setNextPattern(round % 2, false, false);
        }

        // The firmware's poller reads the events every millisecond or so.
        void ReadEvents()
        {
            for (const EngineTest::PostedEvent& event : EngineTest::TakeEvents())
                ++fEventsSeen[event.type];
        }

        void Block(int block)
        {
            // At the device's pace the engine's worker gives the voices back to their pools
            // between buffers; these come back to back, so the test does it too, or a busy
            // machine leaves the pools dry.
            ARtReleaseQueue::Drain();
            if (block % 25 == 0)
                FirmwareWork(block / 25);
            if (block % 2 == 0)
                ReadEvents();
        }

        std::vector<boost::shared_ptr<Instrument>> fInstruments;
        Pattern* fFirst = nullptr;
        Pattern* fSecond = nullptr;
        int fEventsSeen[16] = {};
    };
}

TEST_P(RealtimeTest, SteadyPlaybackNeitherAllocatesNorFreesNorWaits)
{
    // The counter itself sees what a marked thread does.
    RealtimeCounter::Reset();
    {
        RealtimeCounter::AudioThreadMark audioThread;
        // Through a volatile pointer, so the pair is not optimised away.
        int* volatile allocated = new int(1);
        delete allocated;
    }
    ASSERT_EQ(1u, RealtimeCounter::Counts().allocations);
    ASSERT_EQ(1u, RealtimeCounter::Counts().frees);

    Engine()->sequencer_play();
    // A first stretch lets every path run once before counting starts.
    for (int block = 0; block < 200; ++block)
    {
        Block(block);
        Drive(256);
    }
    ASSERT_EQ(kEngineStatePlaying, Engine()->getState());

    // Pads from the window's thread and notes from the MIDI thread, struck and released.
    std::atomic<bool> liveDone{false};
    std::vector<std::thread> live;
    for (int player = 0; player < 2; ++player)
    {
        live.emplace_back([&, player] {
            for (int i = 0; !liveDone.load(); ++i)
            {
                Core::TriggerInstrument(fInstruments[static_cast<size_t>(i + player) % 3], i % 2 == 0 ? 0.9f : 0.0f, 0,
                                        0.0f, 8 + player, 0, nullptr);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    RealtimeCounter::Reset();
    const uint32_t overflowsBefore = ARtReleaseQueue::Overflows();
    const uint32_t refusedBefore = ARtBlockPool::Refused();
    const int32_t droppedBefore = Globals()->m_nDroppedNotes;
    for (int block = 0; block < 3000; ++block)
    {
        Block(block);
        RealtimeCounter::AudioThreadMark audioThread;
        Drive(256);
    }
    const RealtimeCounts counts = RealtimeCounter::Counts();
    liveDone = true;
    for (std::thread& player : live)
        player.join();
    EXPECT_EQ(0u, counts.allocations);
    EXPECT_EQ(0u, counts.frees);
    EXPECT_EQ(0u, counts.lockWaits);

    // It was playing all along, with voices coming and going and events flowing.
    EXPECT_EQ(kEngineStatePlaying, Engine()->getState());
    // 3000 blocks are about 17 seconds: some 40 quarter notes at these tempos, a beat every
    // two of them on the internal clock's 96 ticks, and several notes each.
    EXPECT_GT(fEventsSeen[kEventBeat], 15);
    EXPECT_GT(fEventsSeen[kEventNotePlayed], 120);
    if (GetParam().mode == Song::SONG_MODE)
    {
        EXPECT_GT(fEventsSeen[kEventPatternChanged], 10);
    }
    EXPECT_EQ(overflowsBefore, ARtReleaseQueue::Overflows());
    EXPECT_EQ(refusedBefore, ARtBlockPool::Refused());
    EXPECT_EQ(droppedBefore, Globals()->m_nDroppedNotes.load());
    EXPECT_LT(AudioEngine::get_instance()->get_sampler()->NumPlayingNotes(), 64);
    // The live notes all reached the voices.
    EXPECT_EQ(0u, AudioEngine::get_instance()->get_sampler()->QueueRefusals());
    EXPECT_EQ(0u, AudioEngine::get_instance()->get_sampler()->DroppedOperations());
}

INSTANTIATE_TEST_SUITE_P(Modes, RealtimeTest,
                         ::testing::Values(Playback{"song", Song::SONG_MODE}, Playback{"pattern", Song::PATTERN_MODE}),
                         [](const ::testing::TestParamInfo<Playback>& info) { return std::string(info.param.name); });

namespace
{
    // Whole 4/4 bars that ask for nothing to be queued: only the transport's beat hook runs.
    class QuietMedia : public ATransportMedia
    {
    public:
        void QueueEvents(long, long* length, long, bool) override { *length = 0; }
        void DequeueEvents() override {}
        long LengthInBars(bool) override { return 2; }
        long LengthInTicks(bool) override { return 768; }
        long CurrentPatternLengthInTicks(bool) override { return 768; }
        long TicksPerBeat(long) override { return 96; }
        long CurrentTimeAsTicks() override { return 0; }
        void OnSeekToBeginning() override {}
        long PreRollInMeasures() override { return 0; }
        bool GetTerminateExportOnLoop() override { return false; }
        void SetPatternHasLooped(bool) override { ++fLoops; }
        long GetQueueingInterval() override { return 24; }

        std::atomic<int> fLoops{0};
    };

    // The factory store's click, as the metronome plays it in the program.
    boost::shared_ptr<Sample> FactoryClick()
    {
        AFilesystem::MountInfo mount;
        mount.fMountPath = TANDOR_TEST_STAGE_DIR "/share/tandor/data";
        mount.fMounted = true;
        const ASampleFile file(AHardwareFile("click.wav", AFilesystem("factory", "Factory", mount, "")));
        return boost::shared_ptr<Sample>(Sample::load(file));
    }
}

TEST_P(RealtimeTest, ABusySessionNeitherAllocatesNorFreesNorWaits)
{
    // All five buses on, with real plug-ins.
    Effects* effects = Effects::getInstance();
    {
        EngineLock lock("RealtimeTest");
        for (int bus = 0; bus < Effects::kBusCount; ++bus)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                if (LadspaFX* fx = effects->getLadspaFX(bus, channel))
                    fx->setEnabled(true);
            }
        }
    }
    for (int bus = 0; bus < Effects::kBusCount; ++bus)
        ASSERT_NE(nullptr, effects->getLadspaFX(bus, 0)) << "bus " << bus << " has no plug-in";

    // The metronome plays the factory click.
    const boost::shared_ptr<Sample> click = FactoryClick();
    ASSERT_TRUE(click);
    {
        EngineLock lock("RealtimeTest");
        Globals()->m_pMetronomeInstrument->set_layer(boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(click)), 0);
    }

    // The transport's beat hook on the firmware's beat clock, through the firmware's engine host.
    AEngineHost::Install(&AFirmwareEngineHost::Instance());
    ABeatClock beatClock;
    ABeatClock::Install(&beatClock);
    QuietMedia media;
    auto transport = std::make_unique<ATransport>();
    transport->SetMedia(&media);
    ATransport::SetCurrent(transport.get());

    // A realtime export takes each rendered buffer, as a device driver hands it over.
    TestSupport::TempFolder folder;
    DiskWriterDriver writer(nullptr, nullptr, 44100, folder / "take.wav", 0, 0, 16);
    writer.init(256);
    writer.connect();
    writer.play();

    Engine()->sequencer_play();
    for (int block = 0; block < 200; ++block)
    {
        Block(block);
        Drive(256);
    }
    ASSERT_EQ(kEngineStatePlaying, Engine()->getState());

    // The extra-effect bus changes its plug-in while the audio runs (crossfading).
    std::atomic<bool> swapping{true};
    std::thread swapper([&swapping] {
        for (int i = 0; i < 4; ++i)
            Effects::setupFreak(i % 2 == 0 ? "TAP Chorus/Flanger" : Effects::kChorusName);
        swapping = false;
    });
    // Another thread holds the engine lock for a while: the audio thread goes silent.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder;

    RealtimeCounter::Reset();
    const uint32_t overflowsBefore = ARtReleaseQueue::Overflows();
    int heldBlocks = 0;
    int silentWhileHeld = 0;
    for (int block = 0; block < 2000; ++block)
    {
        // While the lock is held elsewhere the firmware's work waits too.
        const bool locked = held.load() && !release.load();
        if (!locked)
            Block(block);
        if (block % 100 == 50)
        {
            // A kit edit and a layer clear while the instruments sound: a new layer for the
            // first, the second's layer cleared and given back.
            boost::shared_ptr<InstrumentLayer> fresh(new InstrumentLayer(Tone(2500, "fresh")));
            {
                EngineLock lock("RealtimeTest");
                fInstruments[0]->set_layer(fresh, 0);
            }
            const boost::shared_ptr<InstrumentLayer> layer = fInstruments[1]->get_layer(0);
            ASSERT_TRUE(Core::RemoveLayerFromInstrument(fInstruments[1], layer));
            EngineLock lock("RealtimeTest");
            fInstruments[1]->set_layer(boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(Tone(9000, "2"))), 0);
        }
        if (block == 1000)
        {
            holder = std::thread([&] {
                EngineLock lock("RealtimeTest holder");
                held = true;
                while (!release.load())
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            });
            while (!held.load())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        {
            RealtimeCounter::AudioThreadMark audioThread;
            Drive(256);
            writer.RtExportBlock(fLeft, fRight, 256);
        }
        if (held.load() && !release.load())
        {
            bool silent = true;
            for (unsigned i = 0; i < 256; ++i)
                silent = silent && fLeft[i] == 0.0f && fRight[i] == 0.0f;
            ++heldBlocks;
            silentWhileHeld += silent ? 1 : 0;
            if (block >= 1020)
                release = true;
        }
    }
    holder.join();
    swapper.join();
    const RealtimeCounts counts = RealtimeCounter::Counts();
    EXPECT_EQ(0u, counts.allocations);
    EXPECT_EQ(0u, counts.frees);
    EXPECT_EQ(0u, counts.lockWaits);

    EXPECT_GT(heldBlocks, 0);
    EXPECT_EQ(heldBlocks, silentWhileHeld);
    EXPECT_FALSE(swapping.load());
    EXPECT_EQ(overflowsBefore, ARtReleaseQueue::Overflows());
    EXPECT_GT(fEventsSeen[kEventBeat], 10);
    // The beat hook moved the clock through the media's two bars again and again.
    EXPECT_GT(media.fLoops.load(), 0);
    ATransport::SetCurrent(nullptr);
    AEngineHost::Uninstall(&AFirmwareEngineHost::Instance());
    transport.reset();
    ABeatClock::Install(nullptr);

    writer.disconnect();
    EXPECT_EQ(DiskWriterDriver::kStatusFinished, writer.GetExportStatus());
    EXPECT_GT(writer.GetFrameCount(), 0);
}
