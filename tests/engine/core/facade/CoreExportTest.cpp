/*
 * Checks exporting a song to a wave file through the core. An offline export is compared sample
 * for sample with a live render through the host-driven plugin driver, and single-instrument
 * exports are summed against the full mix. Refused paths, cancelled exports, two threads ending an
 * export at once, realtime exports and cleanup are checked for error events, leftover temporary
 * files and the engine state that comes back. The fixture builds three sampled instruments and
 * makes songs from a fixed list of hits. Its helpers start an export in the order PrepareExport,
 * Start, BeginExport, poll the writer's rendered-frame count and then call TerminateExport, after
 * which they delete the engine instance so the next render starts from a new one.
 */
#include "EngineFixture.h"
#include "SamplerTestSupport.h"
#include "TempHome.h"
#include "WaveFiles.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/Core.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/drivers/DiskWriterDriver.h"
#include "engine/model/Pattern.h"
#include "engine/model/PatternList.h"
#include "engine/model/Song.h"
#include "engine/sampler/Sampler.h"
#include "base/messages/AErrorMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

using namespace D2Urod;

namespace
{
    // Frames per PluginDrive call in the live render. kFrames (66250) is not a multiple of it, so
    // 130 blocks are driven and only 202 frames of the last one are kept.
    constexpr unsigned kBlock = 512;
    // One and a half times the pattern: the export runs over the pattern's loop.
    constexpr long kFrames = 66150 + 100;

    // One note of the test sequence: an index into fInstruments, its tick within the 192-tick
    // pattern and its velocity.
    struct Hit
    {
        int instrument;
        int tick;
        float velocity;
    };

    // Hits of three instruments over a pattern of 192 ticks (one second at 120 bpm).
    const std::vector<Hit> kSequence = {
        {0, 0, 1.0f},   {1, 0, 0.6f},  {2, 12, 0.8f}, {0, 48, 0.7f}, {1, 50, 1.0f},
        {2, 96, 0.5f},  {0, 100, 0.9f}, {1, 143, 0.4f}, {2, 150, 1.0f}, {0, 190, 0.3f},
    };

    // Looks only at the top level of the folder, not below it. A name containing ".exporting-"
    // marks a file that an export has not yet published or removed.
    bool HasTemporaryFiles(const std::string& folder)
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            if (entry.path().filename().string().find(".exporting-") != std::string::npos)
                return true;
        }
        return false;
    }

    // Drains the whole raw event queue, so events of other kinds are thrown away. A second call
    // sees only errors posted since the first, which is how the tests check that nothing more was
    // reported.
    std::vector<std::string> ErrorTexts()
    {
        std::vector<std::string> texts;
        for (const Event& event : EngineTest::TakeRawEvents())
        {
            AErrorMessage error;
            if (event.type == kEventError && event.message.GetMessage(error))
                texts.push_back(error.ErrorMessage());
        }
        return texts;
    }

    // Each test gets its own temporary folder and its own instruments, and TearDown deletes the
    // engine so that no driver or export survives into the next test.
    class CoreExportTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Exports switch away from this host-driven driver and are expected to switch back to
            // it.
            EngineTest::UseDriver("APluginDriver");
            // A decaying tone, a ramp and a short burst, each within the trigger modes.
            std::vector<float> tone(9000);
            std::vector<float> ramp(3000);
            std::vector<float> burst(700);
            // A sine at 0.05 radians per sample that decays with a time constant of 4000 samples,
            // so its last sample is scaled by about exp(-2.25), roughly 0.105.
            for (size_t i = 0; i < tone.size(); ++i)
                tone[i] = 0.3f * std::sin(static_cast<float>(i) * 0.05f) * std::exp(-static_cast<float>(i) / 4000.0f);
            // Falls linearly from 0.2 to just above -0.2; the last value is 0.2 - 0.4 * 2999 /
            // 3000.
            for (size_t i = 0; i < ramp.size(); ++i)
                ramp[i] = 0.2f - 0.4f * static_cast<float>(i) / static_cast<float>(ramp.size());
            // Has a period of 7 samples: three samples at 0.25, then four at -0.2.
            for (size_t i = 0; i < burst.size(); ++i)
                burst[i] = (i % 7 < 3 ? 0.25f : -0.2f);
            const std::vector<float>* sources[] = {&tone, &ramp, &burst};
            const int modes[] = {Instrument::kTriggerRetrigger, Instrument::kTriggerOneShot, Instrument::kTriggerGate};
            // The instruments are named "40" to "42" and each gets a different trigger mode. The
            // right channel is the left one at half level, so swapped or folded channels would
            // show up in the comparisons.
            for (int i = 0; i < 3; ++i)
            {
                auto instrument = SamplerTest::MakeInstrument(std::to_string(40 + i), 300.0f);
                instrument->set_trigger_mode(modes[i]);
                std::vector<float> right = *sources[i];
                for (float& v : right)
                    v *= 0.5f;
                SamplerTest::AddLayer(instrument, 0, SamplerTest::MakeSample(*sources[i], right));
                fInstruments.push_back(instrument);
            }
        }

        void TearDown() override
        {
            Vozozuzu::delete_instance();
        }

        // A song whose only pattern holds the hits of the chosen instruments (all for -1).
        std::unique_ptr<Song> MakeSong(int only = -1) const
        {
            // At 96 ticks per quarter and 120 bpm, 192 ticks make one second, or 44100 frames,
            // which is why kFrames covers one and a half passes of the pattern.
            std::unique_ptr<Song> song = EngineTest::NewSong(96, 120.0f);
            auto* patterns = new PatternList();
            auto* pattern = new Pattern("sequence", 192);
            for (const Hit& hit : kSequence)
            {
                if (only >= 0 && hit.instrument != only)
                    continue;
                pattern->note_map.insert({hit.tick, boost::shared_ptr<Note>(new Note(
                                                        fInstruments[hit.instrument], boost::shared_ptr<InstrumentLayer>(),
                                                        static_cast<unsigned>(hit.tick), hit.velocity, 0.5f, 0.5f, -1, 0.0f))});
            }
            patterns->add(pattern);
            song->set_pattern_list(patterns);
            return song;
        }

        // The sequence played through the host-driven driver: `frames` interleaved frames.
        std::vector<float> RenderLive(std::unique_ptr<Song> song, long frames, int channels)
        {
            // Renders through the same engine path as the export, but driven by hand, to give the
            // reference signal.
            Vozozuzu* engine = Core::GetEngine();
            engine->setSong(std::move(song));
            Core::Start(false);
            std::vector<float> left(kBlock);
            std::vector<float> right(kBlock);
            float* outputs[2] = {left.data(), right.data()};
            std::vector<float> samples;
            for (long done = 0; done < frames; done += kBlock)
            {
                Core::PluginDrive(nullptr, outputs, kBlock);
                // In mono the two channels are added, not averaged. The exact comparison then
                // holds only if the export's channel mode 1 folds down the same way.
                for (unsigned i = 0; i < kBlock && done + i < frames; ++i)
                {
                    if (channels == 1)
                        samples.push_back(left[i] + right[i]);
                    else
                    {
                        samples.push_back(left[i]);
                        samples.push_back(right[i]);
                    }
                }
            }
            // The instance is deleted so that the export that follows starts from an engine in the
            // same fresh state.
            Core::Stop();
            Vozozuzu::delete_instance();
            return samples;
        }

        // Returns null unless an offline export has put the disk writer driver in place.
        DiskWriterDriver* OfflineWriter() const
        {
            AudioOutput* output = Core::GetEngine()->getAudioOutput();
            return output != nullptr && output->get_class_name() == "DiskWriterDriver"
                       ? static_cast<DiskWriterDriver*>(output)
                       : nullptr;
        }

        // Prepares, starts the transport and begins, as the export mode does.
        bool Begin(std::unique_ptr<Song> song, const std::string& path, long frames, int channelMode = 0, int bitDepth = 16)
        {
            // PrepareExport's result is returned, but Start and BeginExport are called even when
            // it fails. The test for files that cannot be written relies on the engine still
            // running in that case.
            Core::GetEngine()->setSong(std::move(song));
            const bool prepared = Core::PrepareExport(path, static_cast<unsigned long>(frames), false, channelMode, bitDepth);
            Core::Start(false);
            Core::BeginExport();
            return prepared;
        }

        // Waits until the offline writer has rendered `frames` frames.
        void WaitForFrames(long frames)
        {
            DiskWriterDriver* writer = OfflineWriter();
            ASSERT_NE(nullptr, writer);
            // If the writer never reaches the count, the polling gives up after 60 seconds and the
            // assertion below fails.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (writer->GetFramesRendered() < frames && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_GE(writer->GetFramesRendered(), frames);
        }

        // The whole offline export of a song; true when its file was published.
        bool ExportOffline(std::unique_ptr<Song> song, const std::string& path, long frames, int channelMode = 0, int bitDepth = 16)
        {
            Begin(std::move(song), path, frames, channelMode, bitDepth);
            WaitForFrames(frames);
            const bool published = Core::TerminateExport();
            Vozozuzu::delete_instance();
            return published;
        }

        std::vector<boost::shared_ptr<Instrument>> fInstruments;
        TestSupport::TempFolder fFolder;
    };
}

// Covers stereo at 16 bits and mono (channel mode 1) at 24 bits. The reference is written at the
// same bit depth, so both files go through the same quantization and their integers can be
// compared exactly.
TEST_F(CoreExportTest, AnOfflineExportMatchesALiveRenderSampleForSample)
{
    struct Case
    {
        int channelMode;
        int bitDepth;
    };
    for (const Case c : {Case{0, 16}, Case{1, 24}})
    {
        SCOPED_TRACE(c.bitDepth);
        const int channels = c.channelMode == 1 ? 1 : 2;
        const std::string reference = fFolder / ("reference" + std::to_string(c.bitDepth) + ".wav");
        const std::string exported = fFolder / ("export" + std::to_string(c.bitDepth) + ".wav");
        ASSERT_TRUE(WaveFiles::Write(reference, RenderLive(MakeSong(), kFrames, channels), channels, 44100, c.bitDepth));
        ASSERT_TRUE(ExportOffline(MakeSong(), exported, kFrames, c.channelMode, c.bitDepth));

        const WaveFiles::Wave expected = WaveFiles::Read(reference);
        const WaveFiles::Wave actual = WaveFiles::Read(exported);
        ASSERT_EQ(kFrames, actual.frames);
        ASSERT_EQ(channels, actual.channels);
        EXPECT_EQ(c.bitDepth == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16, actual.Subtype());
        int loud = 0;
        for (size_t i = 0; i < expected.ints.size(); ++i)
        {
            ASSERT_EQ(expected.ints[i], actual.ints[i]) << "sample " << i;
            // Counting samples above 0.05 in magnitude keeps two silent files from passing as a
            // match.
            loud += std::abs(actual.samples[i]) > 0.05f ? 1 : 0;
        }
        EXPECT_GT(loud, 1000);
    }
    // Both published exports must have removed their ".exporting-" files.
    EXPECT_FALSE(HasTemporaryFiles(fFolder.Path()));
}

// The files are written at 24 bits: a step is 2^-23, about 1.2e-7, so the four roundings stay well
// inside the 1e-6 tolerance.
TEST_F(CoreExportTest, PerTrackFilesSumToTheMix)
{
    ASSERT_TRUE(ExportOffline(MakeSong(), fFolder / "mix.wav", kFrames, 0, 24));
    std::vector<WaveFiles::Wave> tracks;
    for (int track = 0; track < 3; ++track)
    {
        const std::string path = fFolder / ("track" + std::to_string(track) + ".wav");
        ASSERT_TRUE(ExportOffline(MakeSong(track), path, kFrames, 0, 24));
        tracks.push_back(WaveFiles::Read(path));
        ASSERT_EQ(kFrames, tracks.back().frames);
    }
    const WaveFiles::Wave mix = WaveFiles::Read(fFolder / "mix.wav");
    ASSERT_EQ(kFrames, mix.frames);
    double largest = 0.0;
    for (size_t i = 0; i < mix.samples.size(); ++i)
    {
        const float sum = tracks[0].samples[i] + tracks[1].samples[i] + tracks[2].samples[i];
        ASSERT_NEAR(mix.samples[i], sum, 1e-6f) << "sample " << i;
        largest = std::max(largest, static_cast<double>(std::abs(mix.samples[i])));
    }
    EXPECT_GT(largest, 0.1);
}

// Checks what PrepareExport changes while the export runs (the driver, the playing state, a master
// volume of zero and looping turned off) and what TerminateExport puts back.
TEST_F(CoreExportTest, TheLiveDriverSongAndVolumeComeBack)
{
    std::unique_ptr<Song> owned = MakeSong();
    Song* song = owned.get();
    song->set_loop_enabled(true);
    Vozozuzu* engine = Core::GetEngine();
    engine->setSong(std::move(owned));
    Sampler* sampler = AudioEngine::get_instance()->get_sampler();
    Core::SetMasterVolume(0.6f);
    EngineTest::TakeEvents();

    ASSERT_TRUE(Core::PrepareExport(fFolder / "a.wav", 1000, false, 0, 16));
    EXPECT_EQ("DiskWriterDriver", engine->getAudioOutput()->get_class_name());
    EXPECT_EQ(kEngineStatePlaying, engine->getState());
    EXPECT_EQ(0.0f, sampler->MasterVolume());
    EXPECT_FALSE(song->is_loop_enabled());
    // One export at a time.
    EXPECT_FALSE(Core::PrepareExport(fFolder / "b.wav", 1000, false, 0, 16));
    Core::Start(false);
    Core::BeginExport();
    // BeginExport gives back the master volume that PrepareExport set to zero.
    EXPECT_FLOAT_EQ(0.6f, sampler->MasterVolume());
    EXPECT_TRUE(engine->IsNrtExportRunning());
    EXPECT_EQ(0, Core::GetExportFrameCount());
    WaitForFrames(1000);
    EXPECT_TRUE(Core::TerminateExport());

    EXPECT_EQ("APluginDriver", engine->getAudioOutput()->get_class_name());
    EXPECT_EQ(kEngineStateReady, engine->getState());
    EXPECT_FALSE(engine->IsNrtExportRunning());
    EXPECT_TRUE(song->is_loop_enabled());
    EXPECT_EQ(Song::PATTERN_MODE, song->get_mode());
    EXPECT_FLOAT_EQ(120.0f, engine->GetBpm());
    EXPECT_TRUE(ErrorTexts().empty());
    EXPECT_EQ(1000, WaveFiles::Read(fFolder / "a.wav").frames);

    // Ending it again does nothing; a new export can be made.
    EXPECT_FALSE(Core::TerminateExport());
    EXPECT_EQ(engine, Core::GetEngine());
    ASSERT_TRUE(Core::PrepareExport(fFolder / "b.wav", 1000, false, 0, 16));
    // Ended before it began: nothing is written and the volume is back.
    EXPECT_FALSE(Core::TerminateExport());
    EXPECT_FLOAT_EQ(0.6f, sampler->MasterVolume());
    EXPECT_FALSE(WaveFiles::Exists(fFolder / "b.wav"));
}

TEST_F(CoreExportTest, AFileThatCannotBeWrittenIsReportedAndTheExportStillEnds)
{
    TestSupport::WriteTextFile(fFolder / "taken.wav", "keep me");
    struct Case
    {
        std::string path;
        int bitDepth;
        const char* textPart;
    };
    // The cases are an existing file, a folder that does not exist and an unsupported bit depth.
    // Each must give exactly one error whose text contains the listed part.
    const Case cases[] = {
        {fFolder / "taken.wav", 16, "exists already"},
        {fFolder / "no/such/folder.wav", 16, "could not be created"},
        {fFolder / "deep.wav", 32, "16 or 24 bits"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Vozozuzu* engine = Core::GetEngine();
        EngineTest::TakeEvents();
        EXPECT_FALSE(Begin(MakeSong(), c.path, 5000, 0, c.bitDepth));
        const std::vector<std::string> texts = ErrorTexts();
        ASSERT_EQ(1u, texts.size());
        EXPECT_NE(std::string::npos, texts[0].find(c.textPart)) << texts[0];
        // Nothing is written, yet the engine runs to the end, where the transport ends it.
        WaitForFrames(6000);
        EXPECT_FALSE(Core::TerminateExport());
        EXPECT_TRUE(ErrorTexts().empty());
        EXPECT_EQ("APluginDriver", engine->getAudioOutput()->get_class_name());
        Vozozuzu::delete_instance();
    }
    // The existing file must keep its content after the refused export.
    EXPECT_EQ("keep me", TestSupport::ReadTextFile(fFolder / "taken.wav"));
    EXPECT_FALSE(WaveFiles::Exists(fFolder / "deep.wav"));
    EXPECT_FALSE(HasTemporaryFiles(fFolder.Path()));
}

TEST_F(CoreExportTest, ACancelledExportLeavesNoFile)
{
    // Asks for ten seconds but ends the export after about 2048 frames, so TerminateExport reports
    // nothing published and the file must not appear.
    Begin(MakeSong(), fFolder / "cancelled.wav", 10 * 44100);
    WaitForFrames(2048);
    EXPECT_FALSE(Core::TerminateExport());
    EXPECT_TRUE(ErrorTexts().empty());
    EXPECT_FALSE(WaveFiles::Exists(fFolder / "cancelled.wav"));
    EXPECT_FALSE(HasTemporaryFiles(fFolder.Path()));
}

// Both threads spin on go so that their TerminateExport calls come as close together as possible.
// Exactly one may publish, and five rounds vary how the calls interleave.
TEST_F(CoreExportTest, TwoThreadsEndingTheExportStopItOnce)
{
    for (int round = 0; round < 5; ++round)
    {
        const std::string path = fFolder / ("twice" + std::to_string(round) + ".wav");
        Begin(MakeSong(), path, 2000);
        WaitForFrames(2000);
        std::atomic<int> published{0};
        std::atomic<bool> go{false};
        auto terminate = [&] {
            while (!go)
                std::this_thread::yield();
            published += Core::TerminateExport() ? 1 : 0;
        };
        std::thread timer(terminate);
        std::thread firmware(terminate);
        go = true;
        timer.join();
        firmware.join();
        EXPECT_EQ(1, published);
        EXPECT_EQ("APluginDriver", Core::GetEngine()->getAudioOutput()->get_class_name());
        EXPECT_EQ(2000, WaveFiles::Read(path).frames);
        Vozozuzu::delete_instance();
    }
}

// A realtime export (third argument true) is refused on the plugin driver, and the master volume
// is left at 0.8 rather than muted.
TEST_F(CoreExportTest, RealtimeExportsNeedADeviceDriver)
{
    Vozozuzu* engine = Core::GetEngine();
    engine->setSong(MakeSong());
    Core::SetMasterVolume(0.8f);
    EngineTest::TakeEvents();
    EXPECT_FALSE(Core::PrepareExport(fFolder / "live.wav", 0, true, 0, 16));
    const std::vector<std::string> texts = ErrorTexts();
    ASSERT_EQ(1u, texts.size());
    EXPECT_NE(std::string::npos, texts[0].find("audio device"));
    EXPECT_FLOAT_EQ(0.8f, AudioEngine::get_instance()->get_sampler()->MasterVolume());
    EXPECT_FALSE(Core::TerminateExport());
    EXPECT_FALSE(WaveFiles::Exists(fFolder / "live.wav"));
}

TEST_F(CoreExportTest, ARealtimeExportTakesWhatTheDevicePlays)
{
    EngineTest::UseDriver("PortAudio");
    Vozozuzu* engine = Core::GetEngine();
    // When no device could be opened, the engine runs on another driver, so the test is skipped.
    if (engine->getAudioOutput()->get_class_name() != "PortAudioDriver")
        GTEST_SKIP() << "no audio device";
    engine->setSong(MakeSong());
    const std::string path = fFolder / "live.wav";
    ASSERT_TRUE(Core::PrepareExport(path, 0, true, 0, 24));
    EXPECT_EQ(0, Core::GetExportFrameCount());
    EngineTest::TakeEvents();
    Core::Start(false);
    Core::BeginExport();
    // The null device plays as fast as it is fed: stop once a few buffers were taken, so the
    // transport has rolled and the first hits sound in what was taken.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits for 8192 frames, or gives up after 30 seconds.
    while (Core::GetExportFrameCount() < 8192 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    Core::Stop();
    // The pause lets any audio callback already under way finish before the frame count is read
    // and compared with the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int taken = Core::GetExportFrameCount();
    EXPECT_GT(taken, 0);
    const bool published = Core::TerminateExport();
    // TerminateExport sets the export frame count back to zero.
    EXPECT_EQ(0, Core::GetExportFrameCount());
    EXPECT_EQ("PortAudioDriver", engine->getAudioOutput()->get_class_name());
    if (!published)
    {
        // A slow moment of this machine let the device outrun the writer by a whole ring:
        // that is reported, and nothing is left under the file's name.
        const std::vector<std::string> texts = ErrorTexts();
        ASSERT_EQ(1u, texts.size());
        EXPECT_NE(std::string::npos, texts[0].find("too slow"));
        EXPECT_FALSE(WaveFiles::Exists(path));
        return;
    }
    const WaveFiles::Wave wave = WaveFiles::Read(path);
    EXPECT_EQ(taken, wave.frames);
    EXPECT_EQ(SF_FORMAT_PCM_24, wave.Subtype());
    float loudest = 0.0f;
    for (float v : wave.samples)
        loudest = std::max(loudest, std::abs(v));
    EXPECT_GT(loudest, 0.05f);
}

TEST(CoreExportDeathTest, CleaningUpEndsARunningExport)
{
    // The threadsafe style runs the statement in a newly started test process. That matters
    // because the engine starts threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestSupport::TempFolder folder;
    const std::string path = folder / "unfinished.wav";
    // The child exits with 0 only if the export was prepared and CleanUp then removed the engine
    // instance and left neither the file nor a temporary file.
    EXPECT_EXIT(
        {
            EngineTest::UseDriver("APluginDriver");
            Core::GetEngine()->setSong(EngineTest::NewSong());
            const bool prepared = Core::PrepareExport(path, 100 * 44100, false, 0, 16);
            Core::Start(false);
            Core::BeginExport();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Core::CleanUp();
            const bool clean = !WaveFiles::Exists(path) && !HasTemporaryFiles(folder.Path());
            std::exit(prepared && clean && Vozozuzu::instance_if_any() == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
