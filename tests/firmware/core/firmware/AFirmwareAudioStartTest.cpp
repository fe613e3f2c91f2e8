// The firmware's start-up on the real engine and PortAudio over ALSA's null devices: the
// saved audio devices open once, at the saved rate and buffer size, nothing is closed before
// the program runs (under JACK each close of PortAudio ends a client of the server), and a
// saved device that cannot be opened is named once and replaced by the one that runs.

#include "FirmwareLifeCycleSupport.h"
#include "PortAudioCalls.h"
#include "TempHome.h"

#include "engine/core/engine/Vozozuzu.h"
#include "engine/core/facade/Core.h"
#include "engine/core/facade/CoreLevels.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/prefs/Preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ModeTest;
using TestSupport::PortAudioCalls;

namespace
{
    // The stand-ins, but with the real engine and the real push of the settings.
    class EngineParts : public RecordingParts
    {
    public:
        void StartEngine() override
        {
            RecordingParts::StartEngine();
            AFirmwareParts::StartEngine();
        }
        void StopEngine() override
        {
            RecordingParts::StopEngine();
            AFirmwareParts::StopEngine();
        }
        void ReleaseEngine() override
        {
            RecordingParts::ReleaseEngine();
            AFirmwareParts::ReleaseEngine();
        }
        void ApplySystemSettings(ASystemSettings& settings) override
        {
            RecordingParts::ApplySystemSettings(settings);
            AFirmwareParts::ApplySystemSettings(settings);
        }

        // The saved "SystemSettings" node: these keys, or none at all for an empty list.
        void Save(const std::vector<std::pair<std::string, std::string>>& keys)
        {
            fSystemNode.reset();
            if (keys.empty())
                return;
            fSystemNode = std::make_unique<TiXmlElement>(ASystemSettings::kPersistentSettingsNode);
            for (const auto& key : keys)
            {
                TiXmlElement child(key.first.c_str());
                child.InsertEndChild(TiXmlText(key.second.c_str()));
                fSystemNode->InsertEndChild(child);
            }
        }
    };

    // A home whose ALSA offers the null devices ("default" and "nulldev"), PortAudio as the
    // engine's driver, no engine before the firmware builds one and no JACK server to meet.
    class AudioStart : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            setenv("JACK_DEFAULT_SERVER", ("tandor-test-none-" + std::to_string(getpid())).c_str(), 1);
            D2Urod::Vozozuzu::delete_instance();
            D2Urod::Preferences* preferences = D2Urod::Preferences::getInstance();
            fDriver = preferences->m_sAudioDriver;
            fBufferSize = preferences->m_nBufferSize.load();
            fSampleRate = preferences->m_nSampleRate.load();
            preferences->m_sAudioDriver = "PortAudio";
            preferences->m_nBufferSize = 512;
            preferences->m_nSampleRate = 44100;
            preferences->m_bUseMetronome = false;
            CloseEverything();
            Firmware().UseParts(&fParts);
        }

        void TearDown() override
        {
            Stop();
            CloseEverything();
            Firmware().UseParts(nullptr);
            D2Urod::Preferences* preferences = D2Urod::Preferences::getInstance();
            preferences->m_sAudioDriver = fDriver;
            preferences->m_nBufferSize = fBufferSize;
            preferences->m_nSampleRate = fSampleRate;
            unsetenv("JACK_DEFAULT_SERVER");
        }

        // One start of the firmware: what PortAudio opened and closed meanwhile.
        PortAudioCalls Start()
        {
            const PortAudioCalls before = PortAudioCalls::Now();
            EXPECT_TRUE(Firmware().Initialize());
            return PortAudioCalls::Now().Since(before);
        }

        // Ends the event thread and cleans up: the engine goes and its device closes.
        void Stop()
        {
            if (Firmware().EventThreadRunning())
            {
                Firmware().ExitEventHandlingThread();
                Firmware().WaitForEventThread();
            }
            Firmware().CleanUp();
        }

        static unsigned RunningBufferSize()
        {
            D2Urod::AudioOutput* output = Core::GetEngine()->getAudioOutput();
            return output != nullptr ? output->getBufferSize() : 0;
        }

        static std::string Opened(const PortAudioCalls& calls)
        {
            return "sessions " + std::to_string(calls.sessionsOpened) + " opened, " + std::to_string(calls.sessionsClosed)
                   + " closed; streams " + std::to_string(calls.streamsOpened) + " opened, "
                   + std::to_string(calls.streamsClosed) + " closed";
        }

        TestSupport::TempHome fHome;
        EngineParts fParts;
        std::string fDriver;
        int fBufferSize = 512;
        int fSampleRate = 44100;
    };

    const char* const kOnce = "sessions 1 opened, 0 closed; streams 1 opened, 0 closed";
}

TEST_F(AudioStart, TheSavedDevicesOpenOnceAtTheSavedRateAndBufferSize)
{
    const struct
    {
        std::vector<std::pair<std::string, std::string>> saved;
        const char* input;
        const char* output;
        unsigned rate;
        unsigned frames;
    } cases[] = {
        // No settings yet: the default devices at the defaults of the settings.
        {{}, "default", "default", 44100, 1024},
        {{{"AudioInputDevice", "nulldev"}, {"AudioOutputDevice", "nulldev"}, {"SampleRate", "48000"}, {"BufferSize", "256"}},
         "nulldev", "nulldev", 48000, 256},
        {{{"AudioInputDevice", "none"}, {"AudioOutputDevice", "nulldev"}, {"SampleRate", "96000"}, {"BufferSize", "128"}},
         "none", "nulldev", 96000, 128},
        {{{"AudioInputDevice", "nulldev"}, {"AudioOutputDevice", "default"}, {"BufferSize", "2048"}},
         "nulldev", "default", 44100, 2048},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.input) + " / " + c.output);
        fParts.Save(c.saved);
        EXPECT_EQ(kOnce, Opened(Start()));
        EXPECT_EQ(std::vector<std::string>(), Firmware().GetInitializationErrors());
        EXPECT_EQ(c.input, Core::AudioInputDeviceInUse());
        EXPECT_EQ(c.output, Core::AudioOutputDeviceInUse());
        EXPECT_EQ(c.rate, Core::SampleRate());
        EXPECT_EQ(c.frames, RunningBufferSize());
        const PortAudioCalls before = PortAudioCalls::Now();
        Stop();
        EXPECT_EQ("sessions 0 opened, 1 closed; streams 0 opened, 1 closed", Opened(PortAudioCalls::Now().Since(before)));
    }
}

TEST_F(AudioStart, ASavedDeviceThatCannotBeOpenedIsNamedOnceAndTheOneThatRunsIsKept)
{
    const std::string in = "Could not open audio input device: ";
    const std::string out = "Could not open audio output device: ";
    const struct
    {
        const char* input;
        const char* output;
        std::vector<std::string> said;
        const char* inputKept;
        const char* outputKept;
    } cases[] = {
        {"nulldev", "nulldev", {}, "nulldev", "nulldev"},
        {"Microphone", "nulldev", {in + "Microphone"}, "default", "nulldev"},
        {"nulldev", "Speakers", {out + "Speakers"}, "nulldev", "default"},
        {"Microphone", "Speakers", {in + "Microphone", out + "Speakers"}, "default", "default"},
        {"none", "Speakers", {out + "Speakers"}, "none", "default"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.input) + " / " + c.output);
        fParts.Save({{"AudioInputDevice", c.input}, {"AudioOutputDevice", c.output}});
        EXPECT_EQ(kOnce, Opened(Start()));
        EXPECT_EQ(c.said, Firmware().GetInitializationErrors());
        EXPECT_EQ(c.inputKept, AFirmware::SystemSettingsSingleton()->AudioInputDevice());
        EXPECT_EQ(c.outputKept, AFirmware::SystemSettingsSingleton()->AudioOutputDevice());
        EXPECT_EQ(c.inputKept, Core::AudioInputDeviceInUse());
        EXPECT_EQ(c.outputKept, Core::AudioOutputDeviceInUse());
        Stop();
        // The next start opens what ran, without a word.
        EXPECT_EQ(c.inputKept, fParts.SystemText("AudioInputDevice"));
        EXPECT_EQ(c.outputKept, fParts.SystemText("AudioOutputDevice"));
        EXPECT_EQ(kOnce, Opened(Start()));
        EXPECT_EQ(std::vector<std::string>(), Firmware().GetInitializationErrors());
        Stop();
    }

    // No device at all: said at every start, the saved names kept for a start that has them.
    TestSupport::WriteTextFile(fHome / ".asoundrc", "pcm.unavailable {\n    type hw\n    card 31\n}\n");
    fParts.Save({{"AudioInputDevice", "nulldev"}, {"AudioOutputDevice", "nulldev"}});
    for (int start = 0; start < 2; ++start)
    {
        Start();
        EXPECT_EQ(std::vector<std::string>({"No audio device found."}), Firmware().GetInitializationErrors());
        EXPECT_EQ("nulldev", AFirmware::SystemSettingsSingleton()->AudioOutputDevice());
        Stop();
    }
}

TEST_F(AudioStart, TheDeviceRestartsOnlyWhenAnotherIsChosen)
{
    fParts.Save({{"AudioInputDevice", "nulldev"}, {"AudioOutputDevice", "nulldev"}});
    Start();
    ASystemSettings& settings = *AFirmware::SystemSettingsSingleton();
    PortAudioCalls before = PortAudioCalls::Now();
    settings.SetAudioOutputDevice("nulldev");
    settings.SetAudioInputDevice("nulldev");
    EXPECT_EQ("sessions 0 opened, 0 closed; streams 0 opened, 0 closed", Opened(PortAudioCalls::Now().Since(before)));

    before = PortAudioCalls::Now();
    settings.SetAudioOutputDevice("default");
    EXPECT_EQ("sessions 1 opened, 1 closed; streams 1 opened, 1 closed", Opened(PortAudioCalls::Now().Since(before)));
    EXPECT_EQ("default", Core::AudioOutputDeviceInUse());
    EXPECT_EQ("nulldev", Core::AudioInputDeviceInUse());
}
