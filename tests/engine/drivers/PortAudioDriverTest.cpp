#include "EngineFixture.h"
#include "SamplerTestSupport.h"

#include "TempHome.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/Core.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/drivers/PortAudioDriver.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Song.h"
#include "engine/prefs/Preferences.h"
#include "engine/sampler/Sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace D2Urod;
using EngineTest::PostedEvent;
using EngineTest::TakeEvents;

// The ALSA null devices take buffers as fast as they are filled, so these tests open a
// stream only long enough to see a few buffers.
namespace
{
    struct Callbacks
    {
        static int Process(unsigned frames, void* arg)
        {
            auto* self = static_cast<Callbacks*>(arg);
            if (frames > self->largestBlock)
                self->largestBlock = frames;
            if (self->driver->m_transport.m_nFramesPerBlock != static_cast<int32_t>(frames))
                ++self->blockSizeMismatches;
            if (self->driver->getIn_L() == nullptr)
                ++self->withoutInput;
            ++self->calls;
            return 0;
        }

        // Waits (a few seconds at most) until `count` more buffers have been rendered.
        bool WaitForCalls(int count)
        {
            const int target = calls + count;
            for (int i = 0; i < 5000 && calls < target; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return calls >= target;
        }

        PortAudioDriver* driver = nullptr;
        std::atomic<int> calls{0};
        std::atomic<int> withoutInput{0};
        std::atomic<int> blockSizeMismatches{0};
        std::atomic<unsigned> largestBlock{0};
    };

    class PortAudioDriverTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            EngineTest::UseDriver("PortAudio");
            fDriver = std::make_unique<PortAudioDriver>(&Callbacks::Process, &fCallbacks);
            fCallbacks.driver = fDriver.get();
            fDriver->init(512);
        }
        void TearDown() override { fDriver->disconnect(); }

        Callbacks fCallbacks;
        std::unique_ptr<PortAudioDriver> fDriver;
    };

    // A device on a sound card this machine does not have.
    const char* const kNoDevice = "pcm.unavailable {\n"
                                  "    type hw\n"
                                  "    card 31\n"
                                  "}\n";

    // Points HOME for a while at a folder whose ALSA configuration (the only one ALSA reads)
    // is `asoundrc`; without one, ALSA names a single device that cannot be opened (PortAudio
    // refuses a configuration naming none), so there is no device at all.
    class OtherDevices
    {
    public:
        explicit OtherDevices(const std::string& asoundrc = std::string())
        {
            TestSupport::WriteTextFile(fHome / ".asoundrc", asoundrc.empty() ? kNoDevice : asoundrc);
        }

    private:
        TestSupport::TempHome fHome;
    };

    // A default device that plays and records nothing, and no other device.
    const char* const kOutputOnly = "pcm.!default {\n"
                                    "    type asym\n"
                                    "    playback.pcm {\n"
                                    "        type null\n"
                                    "    }\n"
                                    "}\n";
}

TEST_F(PortAudioDriverTest, DefaultDevicesRunUntilDisconnected)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, fDriver->connect("default", "default"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string::npos, log.find("unavailable")) << log;
    EXPECT_TRUE(fDriver->HasStream());
    EXPECT_TRUE(fDriver->IsRunning());
    EXPECT_TRUE(fCallbacks.WaitForCalls(3));
    EXPECT_EQ(0, fCallbacks.withoutInput);

    fDriver->disconnect();
    EXPECT_FALSE(fDriver->HasStream());
    const int calls = fCallbacks.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls, fCallbacks.calls);
}

TEST_F(PortAudioDriverTest, MissingDevicesFallBackToTheDefaults)
{
    struct Case
    {
        const char* input;
        const char* output;
        int expected;
    };
    const Case cases[] = {
        {"default", "no such output", 3},
        {"no such input", "default", 2},
        {"no such input", "no such output", 4},
        {"nulldev", "nulldev", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, fDriver->connect(c.input, c.output)) << c.input << " / " << c.output;
        EXPECT_TRUE(fDriver->IsRunning()) << c.input << " / " << c.output;
        fDriver->disconnect();
    }
}

TEST_F(PortAudioDriverTest, OutputOnlyAndNoDevicesAtAll)
{
    EXPECT_EQ(0, fDriver->connect("none", "default"));
    EXPECT_TRUE(fCallbacks.WaitForCalls(3));
    // Counted once the stream has stopped: a running callback moves both counts.
    fDriver->disconnect();
    EXPECT_EQ(fCallbacks.calls, fCallbacks.withoutInput);

    EXPECT_EQ(0, fDriver->connect("none", "none"));
    EXPECT_FALSE(fDriver->HasStream());
    EXPECT_EQ(1, fDriver->StartStream());

    OtherDevices none;
    EXPECT_EQ(5, fDriver->connect("default", "default"));
    EXPECT_FALSE(fDriver->HasStream());
    EXPECT_EQ(std::vector<std::string>{"none"}, fDriver->GetOutputDeviceList());
}

TEST_F(PortAudioDriverTest, AnOutputOnlyDeviceIsTheDefaultOutput)
{
    OtherDevices outputOnly(kOutputOnly);
    EXPECT_EQ(0, fDriver->connect("default", "default"));
    EXPECT_TRUE(fDriver->IsRunning());
    EXPECT_TRUE(fCallbacks.WaitForCalls(3));
    // Counted once the stream has stopped: a running callback moves both counts.
    fDriver->disconnect();
    EXPECT_EQ(fCallbacks.calls, fCallbacks.withoutInput);
    // A named input that is not there is still reported.
    EXPECT_EQ(2, fDriver->connect("a microphone", "default"));
    EXPECT_TRUE(fDriver->IsRunning());
}

TEST_F(PortAudioDriverTest, BufferSizeReopensOnlyOnAChange)
{
    // Without a stream nothing is kept.
    EXPECT_EQ(0, fDriver->setBufferSize(256));
    EXPECT_EQ(512u, fDriver->getBufferSize());

    ASSERT_EQ(0, fDriver->connect("default", "default"));
    EXPECT_EQ(0, fDriver->setBufferSize(512));
    EXPECT_EQ(512u, fDriver->getBufferSize());
    EXPECT_EQ(0, fDriver->setBufferSize(256));
    EXPECT_EQ(256u, fDriver->getBufferSize());
    EXPECT_TRUE(fDriver->IsRunning());
    EXPECT_TRUE(fCallbacks.WaitForCalls(3));
    EXPECT_EQ(0, fDriver->setSampleRate(48000));
    EXPECT_EQ(48000u, fDriver->getSampleRate());
    EXPECT_TRUE(fDriver->IsRunning());
}

TEST_F(PortAudioDriverTest, EachCallbackRendersTheFramesAskedFor)
{
    // Blocks beyond the engine's largest buffer are rendered in pieces, and the engine's
    // transport always knows the size of the piece in work.
    D2Urod::Preferences::getInstance()->m_nBufferSize = 8192;
    Callbacks callbacks;
    PortAudioDriver driver(&Callbacks::Process, &callbacks);
    callbacks.driver = &driver;
    ASSERT_EQ(8192u, driver.getBufferSize());
    ASSERT_EQ(0, driver.connect("default", "default"));
    EXPECT_TRUE(callbacks.WaitForCalls(4));
    driver.disconnect();
    EXPECT_EQ(PortAudioDriver::kMaxBlockFrames, callbacks.largestBlock);
    EXPECT_EQ(0, callbacks.blockSizeMismatches);
}

TEST_F(PortAudioDriverTest, StopStreamEndsTheCallbacksOfTheEngine)
{
    ASSERT_EQ(0, fDriver->connect("default", "default"));
    EXPECT_TRUE(fCallbacks.WaitForCalls(2));
    EXPECT_EQ(0, fDriver->StopStream());
    EXPECT_FALSE(fDriver->IsRunning());
    const int calls = fCallbacks.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls, fCallbacks.calls);
    EXPECT_EQ(0, fDriver->StartStream());
    EXPECT_TRUE(fCallbacks.WaitForCalls(2));
}

TEST_F(PortAudioDriverTest, DeviceListsAndRates)
{
    const std::vector<std::string> outputs = fDriver->GetOutputDeviceList();
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ("none", outputs.back());
    EXPECT_NE(outputs.end(), std::find(outputs.begin(), outputs.end(), "default"));
    EXPECT_EQ("none", fDriver->GetInputDeviceList().back());

    ASSERT_EQ(0, fDriver->connect("default", "default"));
    const std::vector<uint32_t> rates = fDriver->GetSupportedSampleRates();
    EXPECT_FALSE(rates.empty());
    std::vector<uint32_t> candidates(std::begin(PortAudioDriver::sampleRates), std::end(PortAudioDriver::sampleRates));
    for (uint32_t rate : rates)
        EXPECT_NE(candidates.end(), std::find(candidates.begin(), candidates.end(), rate)) << rate;
    EXPECT_TRUE(std::is_sorted(rates.begin(), rates.end()));
}

TEST_F(PortAudioDriverTest, ADeviceThatRefusesTheRateOpensAtItsOwn)
{
    // No device here runs at a megahertz; the null device's own rate is PortAudio's default
    // rate for it.
    D2Urod::Preferences::getInstance()->m_nSampleRate = 1000000;
    Callbacks callbacks;
    PortAudioDriver driver(&Callbacks::Process, &callbacks);
    callbacks.driver = &driver;
    ASSERT_EQ(1000000u, driver.getSampleRate());
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, driver.connect("default", "nulldev"));
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(driver.IsRunning()) << log;
    ASSERT_EQ(paNoError, Pa_Initialize());
    const PaDeviceInfo* info = Pa_GetDeviceInfo(Pa_GetDefaultOutputDevice());
    ASSERT_NE(nullptr, info);
    const unsigned own = static_cast<unsigned>(info->defaultSampleRate);
    Pa_Terminate();
    EXPECT_EQ(own, driver.getSampleRate());
    EXPECT_NE(std::string::npos, log.find("opened at its own rate, " + std::to_string(own) + " Hz")) << log;
    EXPECT_TRUE(callbacks.WaitForCalls(3));
    EXPECT_EQ(0, callbacks.withoutInput);

    // A reopen at a refused rate goes on at the device's own; one it takes is kept.
    EXPECT_EQ(0, driver.setSampleRate(1000000));
    EXPECT_EQ(own, driver.getSampleRate());
    EXPECT_TRUE(driver.IsRunning());
    EXPECT_EQ(0, driver.setSampleRate(48000));
    EXPECT_EQ(48000u, driver.getSampleRate());
    EXPECT_TRUE(driver.IsRunning());
    driver.disconnect();
}

TEST_F(PortAudioDriverTest, TellsTheDevicesInUse)
{
    EXPECT_EQ("", fDriver->GetOutputDeviceInUse());
    EXPECT_EQ("", fDriver->GetInputDeviceInUse());
    ASSERT_EQ(0, fDriver->connect("none", "nulldev"));
    EXPECT_EQ("nulldev", fDriver->GetOutputDeviceInUse());
    EXPECT_EQ("none", fDriver->GetInputDeviceInUse());
    ASSERT_EQ(0, fDriver->connect("nulldev", "default"));
    EXPECT_EQ("default", fDriver->GetOutputDeviceInUse());
    EXPECT_EQ("nulldev", fDriver->GetInputDeviceInUse());
    fDriver->disconnect();
    EXPECT_EQ("", fDriver->GetOutputDeviceInUse());
}

// The output latency is the one PortAudio reports for the open stream: some time, not more
// than a second, on the null device; none without a stream or without an output.
TEST_F(PortAudioDriverTest, TheOutputLatencyIsTheOpenStreams)
{
    EXPECT_EQ(0.0, fDriver->OutputLatency());
    ASSERT_EQ(0, fDriver->connect("default", "default"));
    EXPECT_GT(fDriver->OutputLatency(), 0.0);
    EXPECT_LT(fDriver->OutputLatency(), 1.0);
    fDriver->disconnect();
    EXPECT_EQ(0.0, fDriver->OutputLatency());
    ASSERT_EQ(0, fDriver->connect("default", "none"));
    ASSERT_TRUE(fDriver->HasStream());
    EXPECT_EQ(0.0, fDriver->OutputLatency());
}

// The engine hands the running device's output latency to the firmware; once its drivers
// stopped it tells none.
TEST(PortAudioEngineTest, TheEngineTellsTheOutputLatencyOfItsDevice)
{
    EngineTest::UseDriver("PortAudio");
    TakeEvents();
    struct Release
    {
        ~Release() { Vozozuzu::delete_instance(); }
    } release;
    Vozozuzu* engine = Vozozuzu::get_instance();
    auto* driver = dynamic_cast<PortAudioDriver*>(engine->getAudioOutput());
    ASSERT_NE(nullptr, driver);
    ASSERT_TRUE(driver->HasStream());
    engine->setSong(EngineTest::NewSong());
    for (int i = 0; i < 5000 && engine->getMaxProcessTime() == 0.0f; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(driver->OutputLatency(), 0.0);
    EXPECT_DOUBLE_EQ(driver->OutputLatency() * 1000.0, Core::OutputLatencyMs());
    engine->GetGlobals()->audioEngine_stopAudioDrivers();
    EXPECT_EQ(0.0, Core::OutputLatencyMs());
}

TEST(PortAudioEngineTest, TheEngineRunsAtTheRateTheDeviceRuns)
{
    EngineTest::UseDriver("PortAudio");
    D2Urod::Preferences::getInstance()->m_nSampleRate = 1000000;
    TakeEvents();
    // The engine goes whatever this test finds, so that none after it meets this one's.
    struct Release
    {
        ~Release() { Vozozuzu::delete_instance(); }
    } release;
    Vozozuzu* engine = Vozozuzu::get_instance();
    auto* driver = dynamic_cast<PortAudioDriver*>(engine->getAudioOutput());
    ASSERT_NE(nullptr, driver);
    ASSERT_TRUE(driver->HasStream());
    const unsigned own = driver->getSampleRate();
    EXPECT_NE(1000000u, own);
    EXPECT_EQ(static_cast<int>(own), engine->getSampleRate());
    // A driver made later asks for the rate the device runs at.
    EXPECT_EQ(static_cast<int>(own), D2Urod::Preferences::getInstance()->m_nSampleRate.load());
    engine->setSong(EngineTest::NewSong());
    Song* song = engine->getSong();
    ASSERT_NE(nullptr, song);
    EXPECT_FLOAT_EQ(static_cast<float>(own) * 60.0f / song->m_fBPM / static_cast<float>(song->m_nResolution),
                    driver->m_transport.m_nTickSize.load());
    for (const PostedEvent& event : TakeEvents())
        EXPECT_NE(kEventError, event.type);
}

TEST(PortAudioEngineTest, TheEngineRunsOnTheDeviceWithARealtimeBudget)
{
    EngineTest::UseDriver("PortAudio");
    TakeEvents();
    Vozozuzu* engine = Vozozuzu::get_instance();
    ASSERT_EQ("PortAudioDriver", engine->getAudioOutput()->get_class_name());
    engine->setSong(EngineTest::NewSong());
    EXPECT_TRUE(engine->GetGlobals()->IsRealtimeOutput());
    for (int i = 0; i < 5000 && engine->getMaxProcessTime() == 0.0f; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Twice the duration of a 512-frame buffer at 44100 Hz, in milliseconds.
    EXPECT_FLOAT_EQ(1000.0f / (44100.0f / 512.0f) * 2.0f, engine->getMaxProcessTime());
    EXPECT_EQ(0, engine->restartDrivers("none", "default"));
    Vozozuzu::delete_instance();
}

TEST(PortAudioEngineTest, WithoutAnyDeviceTheEngineStandsOnTheNullDriver)
{
    EngineTest::UseDriver("PortAudio");
    Vozozuzu* engine = Vozozuzu::get_instance();
    {
        OtherDevices none;
        TakeEvents();
        EXPECT_EQ(5, engine->restartDrivers("default", "default"));
    }
    EXPECT_EQ("NullDriver", engine->getAudioOutput()->get_class_name());
    EXPECT_EQ(kEngineStatePrepared, engine->getState());
    EXPECT_EQ((std::vector<PostedEvent>{{kEventStateChanged, 2}, {kEventStateChanged, 3}}),
              EngineTest::TakeEventsButOverruns());
    Vozozuzu::delete_instance();
}

TEST(PortAudioEngineTest, ADeviceThatDoesNotComeBackFromANewBufferSizeTakesNoNotes)
{
    EngineTest::UseDriver("PortAudio");
    struct Release
    {
        ~Release() { Vozozuzu::delete_instance(); }
    } release;
    Vozozuzu* engine = Vozozuzu::get_instance();
    auto* driver = dynamic_cast<PortAudioDriver*>(engine->getAudioOutput());
    ASSERT_NE(nullptr, driver);
    ASSERT_TRUE(driver->HasStream());
    Sampler* sampler = AudioEngine::get_instance()->get_sampler();
    ASSERT_TRUE(sampler->CyclesRun());
    {
        // The device is gone: neither the new size nor the old one opens again.
        OtherDevices none;
        TakeEvents();
        EXPECT_NE(0, engine->SetBufferSize(driver->getBufferSize() * 2));
    }
    ASSERT_FALSE(driver->HasStream());
    EXPECT_FALSE(sampler->CyclesRun());
    // More than the queue holds, with no cycle to take them: each send returns, none waits
    // for room nor is refused, and none is left to sound later.
    const boost::shared_ptr<Instrument> hit = SamplerTest::MakeInstrument("hit");
    for (std::size_t i = 0; i < 2 * Sampler::kQueueCapacity + 1; ++i)
        sampler->note_on(SamplerTest::MakeNote(hit));
    EXPECT_EQ(0u, sampler->QueueRefusals());
    EXPECT_EQ(0, sampler->NumPlayingNotes());
}

namespace
{
    // Each try of connect answers the next of its script: a result, and whether a JACK
    // server ran without PortAudio listing its devices (it refused the client).
    class ScriptedTries : public PortAudioDriver
    {
    public:
        struct Try
        {
            int result;
            bool refused;
        };

        explicit ScriptedTries(std::vector<Try> script)
            : PortAudioDriver(nullptr, nullptr)
            , fScript(std::move(script))
        {
        }

        int fTries = 0;
        int fPauses = 0;

    protected:
        int ConnectOnce(const std::string&, const std::string&) override
        {
            const Try next = fScript.at(static_cast<size_t>(fTries++));
            fRefused = next.refused;
            return next.result;
        }
        bool ServerRefused() const override { return fRefused; }
        void PauseBeforeRetry() override { ++fPauses; }

    private:
        std::vector<Try> fScript;
        bool fRefused = false;
    };
}

TEST(PortAudioDriverRetry, ARefusedClientIsTriedOnceMoreAfterAPause)
{
    using Try = ScriptedTries::Try;
    const struct
    {
        const char* what;
        std::vector<Try> script;
        int result;
        int tries;
    } cases[] = {
        {"opened at once", {{0, false}}, 0, 1},
        {"refused, then no device", {{5, true}, {0, false}}, 0, 2},
        {"refused, then the default output", {{3, true}, {0, false}}, 0, 2},
        {"refused, then the default input", {{2, true}, {0, false}}, 0, 2},
        {"refused, PortAudio not even started", {{1, true}, {0, false}}, 0, 2},
        {"refused twice: the second answer stands", {{5, true}, {5, true}}, 5, 2},
        {"refused, then a device really missing", {{5, true}, {3, false}}, 3, 2},
        {"a device missing, the server answered", {{3, false}}, 3, 1},
        {"no device, no server", {{5, false}}, 5, 1},
    };
    for (const auto& c : cases)
    {
        ScriptedTries driver(c.script);
        EXPECT_EQ(c.result, driver.connect("default", "system")) << c.what;
        EXPECT_EQ(c.tries, driver.fTries) << c.what;
        EXPECT_EQ(c.tries - 1, driver.fPauses) << c.what;
    }
}
