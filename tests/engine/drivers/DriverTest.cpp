/*
 * These tests build the Vozozuzu singleton on the driver kind the preferences name, then check
 * which AudioOutput it ends on and the events it posts. They also check how drivers answer
 * starting, stopping, buffer sizes and sample rates. StartEngine drains earlier events before
 * get_instance, so only the start-up events are compared, and TearDown deletes the singleton so
 * each test builds a fresh engine. Recorder is the process callback given to drivers built
 * directly in a test; it records each call's frame count and, when it holds the driver, the block
 * size and buffer pointers seen during the call.
 */
#include "EngineFixture.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/drivers/APluginDriver.h"
#include "engine/drivers/AlsaAudioDriver.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/drivers/CoreAudioDriver.h"
#include "engine/drivers/DiskWriterDriver.h"
#include "engine/drivers/FakeDriver.h"
#include "engine/drivers/JackOutput.h"
#include "engine/drivers/NullDriver.h"
#include "engine/drivers/OssDriver.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Song.h"
#include "engine/prefs/Preferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace D2Urod;
using EngineTest::PostedEvent;
using EngineTest::TakeEvents;

namespace
{
    class DriverTest : public ::testing::Test
    {
    protected:
        // Without this, the next test's get_instance would return the engine built on this test's
        // driver instead of building one on its own preference.
        void TearDown() override { Vozozuzu::delete_instance(); }

        // Builds the engine on the driver the preferences name; returns its events.
        std::vector<PostedEvent> StartEngine(const std::string& driver)
        {
            // The order matters: the preference is set first, then stale events are dropped, so
            // the events returned belong to this engine's construction alone.
            EngineTest::UseDriver(driver);
            TakeEvents();
            fEngine = Vozozuzu::get_instance();
            return EngineTest::TakeEventsButOverruns();
        }

        // Owned by the singleton, not the fixture; it is only valid until TearDown deletes the
        // instance.
        Vozozuzu* fEngine = nullptr;
    };

    // A process function that counts its calls and asks to stop at the third.
    struct Recorder
    {
        static int Process(unsigned frames, void* arg)
        {
            // The void pointer is the Recorder handed to the driver's constructor alongside this
            // function.
            auto* recorder = static_cast<Recorder*>(arg);
            recorder->frames.push_back(frames);
            // Only the plugin-driver test sets driver; with it null, as in the FakeDriver test,
            // only frame counts are kept.
            if (recorder->driver != nullptr)
            {
                // Read inside the callback, so the test can check that the driver updated the
                // transport's block size before calling the engine.
                recorder->blockSizes.push_back(recorder->driver->m_transport.m_nFramesPerBlock);
                recorder->inputs.push_back(recorder->driver->getIn_L());
                recorder->outputs.push_back(recorder->driver->getOut_L());
            }
            // Returns 0 for the first two calls and 1 from the third on; FakeDriver's play
            // therefore records exactly {128, 128, 128} at a block size of 128.
            return recorder->frames.size() >= 3 ? 1 : 0;
        }
        AudioOutput* driver = nullptr;
        std::vector<unsigned> frames;
        std::vector<int> blockSizes;
        std::vector<float*> inputs;
        std::vector<float*> outputs;
    };
}

TEST_F(DriverTest, AutoEndsOnPortAudioWithoutErrors)
{
    const std::vector<PostedEvent> events = StartEngine("Auto");
    EXPECT_EQ("PortAudioDriver", fEngine->getAudioOutput()->get_class_name());
    // Exactly two state changes and no error event, so the automatic choice settled on its first
    // driver.
    EXPECT_EQ((std::vector<PostedEvent>{{kEventStateChanged, 2}, {kEventStateChanged, 3}}), events);
    EXPECT_TRUE(fEngine->getAudioOutput()->ClearOutputBuffersBeforeRendering());
}

TEST_F(DriverTest, RefusedKindFallsBackToTheNullDriver)
{
    // The factory returns null for "Alsa" without posting anything (see
    // FactoryRefusesTheStubKinds), so the single error with value 1 here is posted by the engine
    // when it falls back to NullDriver.
    const std::vector<PostedEvent> events = StartEngine("Alsa");
    EXPECT_EQ("NullDriver", fEngine->getAudioOutput()->get_class_name());
    EXPECT_EQ(kEngineStatePrepared, fEngine->getState());
    EXPECT_EQ((std::vector<PostedEvent>{{kEventStateChanged, 2}, {kEventError, 1}, {kEventStateChanged, 3}}), events);
    // Restarting on the fallback NullDriver succeeds and returns 0.
    EXPECT_EQ(0, fEngine->restartDrivers("default", "default"));
}

TEST_F(DriverTest, UnknownKindRaisesBothErrors)
{
    // A kind the engine does not know adds an error with value 0 ahead of the same fallback error
    // seen for a refused kind.
    const std::vector<PostedEvent> events = StartEngine("Beos");
    EXPECT_EQ("NullDriver", fEngine->getAudioOutput()->get_class_name());
    EXPECT_EQ((std::vector<PostedEvent>{{kEventStateChanged, 2}, {kEventError, 0}, {kEventError, 1}, {kEventStateChanged, 3}}),
              events);
}

TEST_F(DriverTest, FactoryRefusesTheStubKinds)
{
    StartEngine("APluginDriver");
    AGlobals* globals = fEngine->GetGlobals();
    // Every stub kind is refused by createDriver, as opposed to built.
    for (const char* name : {"Jack", "Alsa", "Oss", "CoreAudio"})
        EXPECT_EQ(nullptr, globals->createDriver(name)) << name;
    // Refusals post no events; the errors in the tests above therefore come from the engine, not
    // the factory.
    EXPECT_TRUE(TakeEvents().empty());

    // createDriver hands ownership to the caller, so the unique_ptr deletes the driver at the end
    // of the test.
    std::unique_ptr<AudioOutput> fake(globals->createDriver("Fake"));
    ASSERT_NE(nullptr, fake);
    EXPECT_EQ("FakeDriver", fake->get_class_name());
    EXPECT_TRUE(fake->ClearOutputBuffersBeforeRendering());
    fake->disconnect();

    std::unique_ptr<AudioOutput> plugin(globals->createDriver("APluginDriver"));
    ASSERT_NE(nullptr, plugin);
    // Unlike FakeDriver and PortAudioDriver, the plugin driver reports that output buffers are not
    // cleared before rendering.
    EXPECT_FALSE(plugin->ClearOutputBuffersBeforeRendering());

    // The stubs are null drivers under other names.
    JackOutput jack(nullptr, nullptr);
    OssDriver oss(nullptr, nullptr);
    AlsaAudioDriver alsa(nullptr, nullptr);
    CoreAudioDriver coreAudio(nullptr, nullptr);
    for (AudioOutput* stub : std::vector<AudioOutput*>{&jack, &oss, &alsa, &coreAudio})
        EXPECT_EQ("NullDriver", stub->get_class_name());
}

TEST_F(DriverTest, StartingTwiceAndStoppingTwice)
{
    StartEngine("APluginDriver");
    AGlobals* globals = fEngine->GetGlobals();
    AudioOutput* first = fEngine->getAudioOutput();
    // A second start on running drivers returns 1 and keeps the same AudioOutput object, so it is
    // not rebuilt.
    EXPECT_EQ(1, globals->audioEngine_startAudioDrivers("default", "default"));
    EXPECT_EQ(first, fEngine->getAudioOutput());

    globals->audioEngine_stopAudioDrivers();
    EXPECT_EQ(kEngineStateInitialized, fEngine->getState());
    // One stop posts a single state change with value 2 and leaves the engine Initialized.
    EXPECT_EQ((std::vector<PostedEvent>{{kEventStateChanged, 2}}), TakeEvents());
    globals->audioEngine_stopAudioDrivers();
    // The second stop finds nothing to stop and posts nothing; the engine holds no AudioOutput
    // afterwards.
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(nullptr, fEngine->getAudioOutput());
}

TEST_F(DriverTest, StoppingWhilePlayingPostsOnlyInitialised)
{
    StartEngine("APluginDriver");
    fEngine->setSong(EngineTest::NewSong());
    fEngine->sequencer_play();
    float left[512];
    float right[512];
    float* outputs[2] = {left, right};
    // One 512-frame host block with no inputs runs a cycle, which takes the engine from
    // play-requested to Playing.
    fEngine->PluginDrive(nullptr, outputs, 512);
    ASSERT_EQ(kEngineStatePlaying, fEngine->getState());
    // Events from starting and playing are dropped so only the stop's events are compared.
    TakeEvents();
    fEngine->GetGlobals()->audioEngine_stopAudioDrivers();
    // Stopping from Playing posts only the final state change, with no steps in between.
    EXPECT_EQ((std::vector<PostedEvent>{{kEventStateChanged, 2}}), TakeEvents());
}

TEST_F(DriverTest, StartWithASongGivesItsTempo)
{
    StartEngine("APluginDriver");
    // Drivers are stopped first so that the start below sees the song that is set in the meantime.
    fEngine->GetGlobals()->audioEngine_stopAudioDrivers();
    std::unique_ptr<Song> song = EngineTest::NewSong(96, 100.0f);
    fEngine->setSong(std::move(song));
    // Drops the events of the stop and of setSong.
    TakeEvents();
    EXPECT_EQ(0, fEngine->GetGlobals()->audioEngine_startAudioDrivers("default", "default"));
    EXPECT_EQ(kEngineStateReady, fEngine->getState());
    EXPECT_EQ((std::vector<PostedEvent>{{kEventStateChanged, 4}}), TakeEvents());
    // The driver's transport takes its tempo from the song, 100 BPM, not from the default of 120
    // that a driver without a song has.
    EXPECT_FLOAT_EQ(100.0f, fEngine->getAudioOutput()->m_transport.m_nBPM);
}

TEST_F(DriverTest, SampleRateWithoutSongReachesPreferencesAndDriver)
{
    StartEngine("APluginDriver");
    // With no song loaded, each setter returns 0 and writes both the preference and the engine's
    // running value.
    EXPECT_EQ(0, fEngine->SetSampleRate(48000));
    EXPECT_EQ(48000, Preferences::getInstance()->m_nSampleRate.load());
    EXPECT_EQ(48000, fEngine->getSampleRate());
    EXPECT_EQ(0, fEngine->SetBufferSize(256));
    EXPECT_EQ(256, Preferences::getInstance()->m_nBufferSize.load());
    EXPECT_EQ(256, fEngine->getFramesPerBlock());
}

TEST(AudioOutputTest, BaseDefaultsAndTheNullDriver)
{
    NullDriver driver(nullptr, nullptr);
    // With no overrides, a driver offers one rate, 44100, and a single "no device" entry for input
    // and for output.
    EXPECT_EQ(std::vector<uint32_t>{44100}, driver.GetSupportedSampleRates());
    EXPECT_EQ(std::vector<std::string>{"no device"}, driver.GetInputDeviceList());
    EXPECT_EQ(std::vector<std::string>{"no device"}, driver.GetOutputDeviceList());
    EXPECT_EQ(nullptr, driver.getHpOut_L());
    EXPECT_EQ(0, driver.connect("in", "out"));
    EXPECT_EQ(0u, driver.getBufferSize());
    EXPECT_EQ(nullptr, driver.getOut_L());
    driver.play();
    // The null driver's play leaves it stopped.
    EXPECT_TRUE(driver.Stopped());
    EXPECT_FLOAT_EQ(120.0f, driver.m_transport.m_nBPM);
}

TEST_F(DriverTest, DriversGetNoLargerBufferThanACycleRenders)
{
    StartEngine("APluginDriver");
    AGlobals* globals = fEngine->GetGlobals();
    Preferences* preferences = Preferences::getInstance();
    struct Case
    {
        int preference;
        unsigned expected;
    };
    // Each preference maps to the size a new driver takes: sizes up to 8192 are kept, larger ones
    // are cut to 8192 (8193 and 100000 both give 8192), and zero or negative ones give 512.
    const Case cases[] = {{256, 256u}, {8192, 8192u}, {8193, 8192u}, {100000, 8192u}, {0, 512u}, {-3, 512u}};
    for (const Case& c : cases)
    {
        preferences->m_nBufferSize = c.preference;
        std::unique_ptr<AudioOutput> fake(globals->createDriver("Fake"));
        ASSERT_TRUE(fake);
        EXPECT_EQ(fake->getBufferSize(), c.expected) << c.preference;
        fake->disconnect();
    }
    // Preferences is a singleton that outlives the test, so the usual 512 is restored for the
    // drivers built after this.
    preferences->m_nBufferSize = 512;

    // A cycle asked for more anyway renders nothing (and reads nothing past the sampler's
    // buffers); it is counted.
    const int failed = globals->m_nFailedCycles;
    // A cycle one frame over kMaxCycleFrames returns 0 and adds exactly one to m_nFailedCycles.
    EXPECT_EQ(0, AGlobals::audioEngine_process(AGlobals::kMaxCycleFrames + 1, globals));
    EXPECT_EQ(failed + 1, globals->m_nFailedCycles.load());
}

TEST(AudioOutputTest, FakeDriverRendersUntilTheEnd)
{
    EngineTest::UseDriver("Fake");
    Recorder recorder;
    FakeDriver driver(&Recorder::Process, &recorder);
    // init takes the block size, 128, which each call to the callback then receives as its frame
    // count.
    ASSERT_EQ(0, driver.init(128));
    EXPECT_EQ(44100u, driver.getSampleRate());
    EXPECT_EQ(0, driver.connect());
    // Once connected the driver counts as not stopped, even before play.
    EXPECT_FALSE(driver.Stopped());
    // play runs cycles until Recorder returns 1 on its third call.
    driver.play();
    EXPECT_EQ((std::vector<unsigned>{128, 128, 128}), recorder.frames);
    driver.stop();
    EXPECT_TRUE(driver.Stopped());
    driver.disconnect();
    // disconnect releases the driver's output buffer, so getOut_L reads null afterwards.
    EXPECT_EQ(nullptr, driver.getOut_L());
}

TEST(AudioOutputTest, PluginDriverFollowsTheHostsBlocks)
{
    EngineTest::UseDriver("APluginDriver");
    Recorder recorder;
    APluginDriver driver(&Recorder::Process, &recorder);
    recorder.driver = &driver;
    // Before any host block, the buffer size is the 512 from the preferences.
    EXPECT_EQ(512u, driver.getBufferSize());
    EXPECT_EQ(44100u, driver.getSampleRate());

    float inLeft[256] = {};
    float inRight[256] = {};
    float outLeft[256] = {};
    float outRight[256] = {};
    const float* inputs[2] = {inLeft, inRight};
    float* outputs[2] = {outLeft, outRight};
    // The host's block size, 256, replaces the driver's buffer size and the transport's block size
    // before the engine runs.
    driver.Process(inputs, outputs, 256);
    EXPECT_EQ(256u, driver.getBufferSize());
    ASSERT_EQ(1u, recorder.frames.size());
    EXPECT_EQ(256u, recorder.frames[0]);
    EXPECT_EQ(256, recorder.blockSizes[0]);
    EXPECT_NE(nullptr, recorder.inputs[0]);
    // The engine renders straight into the host's left output array; the input seen is non-null
    // but is not required to be the host's array.
    EXPECT_EQ(outLeft, recorder.outputs[0]);

    // Without input the engine sees none; without output it still runs once and no
    // buffer is left behind.
    driver.Process(nullptr, nullptr, 256);
    ASSERT_EQ(2u, recorder.frames.size());
    EXPECT_EQ(nullptr, recorder.inputs[1]);
    // Inside the cycle the engine gets an output buffer even though the host gave none; after the
    // call it is gone, as the next two checks show.
    EXPECT_NE(nullptr, recorder.outputs[1]);
    EXPECT_EQ(nullptr, driver.getOut_L());
    EXPECT_EQ(nullptr, driver.getIn_L());
}

TEST(AudioOutputTest, TransportOperationsReachTheExportDriver)
{
    EngineTest::UseDriver("APluginDriver");
    APluginDriver driver(nullptr, nullptr);
    DiskWriterDriver writer(nullptr, nullptr, 44100, "unused.wav", 0, 0, 16);
    driver.SetExportDriver(&writer);
    // Nonzero values are planted on both drivers so the checks below show that locate resets them.
    driver.m_transport.m_nTempoChangeFrame = 50;
    driver.m_transport.m_nTempoChangeTick = 3;
    writer.m_transport.m_nTempoChangeFrame = 50;
    // locate moves the plugin driver and, through SetExportDriver, the writer: both reach frame
    // 1000 with the tempo-change frame back at 0.
    driver.locate(1000);
    EXPECT_EQ(1000u, driver.m_transport.m_nFrames);
    EXPECT_EQ(0, driver.m_transport.m_nTempoChangeFrame);
    EXPECT_EQ(0, driver.m_transport.m_nTempoChangeTick);
    EXPECT_EQ(1000u, writer.m_transport.m_nFrames);
    EXPECT_EQ(0, writer.m_transport.m_nTempoChangeFrame);
    driver.play();
    EXPECT_FALSE(writer.Stopped());
    driver.setBpm(90.0f);
    EXPECT_FLOAT_EQ(90.0f, writer.m_transport.m_nBPM);
    driver.stop();
    EXPECT_TRUE(writer.Stopped());
    // Once the export driver is detached, play no longer reaches the writer, which stays stopped.
    driver.SetExportDriver(nullptr);
    driver.play();
    EXPECT_TRUE(writer.Stopped());
}
