// Applying the settings: the start-up push with its error texts, the level mappings the engine
// takes, and the hardware unit's MIDI ports and scripts (never a shell).

#include "RealtimeCounter.h"
#include "SystemTestSupport.h"

#include "engine/core/engine/Vozozuzu.h"
#include "engine/core/facade/CoreLevels.h"
#include "engine/prefs/Preferences.h"

#include <algorithm>

using SystemTest::TakeQueued;

namespace
{
    class SystemSettingsApply : public SystemTest::Fixture
    {
    };
}

TEST_F(SystemSettingsApply, AudioRestartResultsGiveTheirTexts)
{
    const std::string in = "Could not open audio input device: ";
    const std::string out = "Could not open audio output device: ";
    const struct
    {
        int result;
        const char* input;
        const char* output;
        std::vector<std::string> texts;
    } cases[] = {
        {0, "Mic", "Speakers", {}},
        {1, "Mic", "Speakers", {"Unknown audio startup error"}},
        {2, "Mic", "Speakers", {in + "Mic"}},
        {2, "", "Speakers", {}},
        {3, "Mic", "Speakers", {out + "Speakers"}},
        {3, "Mic", "", {}},
        {4, "Mic", "Speakers", {in + "Mic", out + "Speakers"}},
        {4, "", "Speakers", {in, out + "Speakers"}},
        {4, "", "", {}},
        {5, "Mic", "Speakers", {"No audio device found."}},
        {6, "Mic", "Speakers", {}},
        {-1, "Mic", "Speakers", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.texts, ASystemSettings::AudioStartupErrors(c.result, c.input, c.output)) << c.result;
}

TEST_F(SystemSettingsApply, PushesTheLevelsWithoutEventsAndReportsMissingMidiDevices)
{
    ASystemSettings& s = Settings();
    TiXmlElement node(ASystemSettings::kPersistentSettingsNode);
    for (const auto& key : std::vector<std::pair<const char*, const char*>>{{"MasterVolume", "0.5"},
                                                                             {"InputGain", "2"},
                                                                             {"InputConfiguration", "2"},
                                                                             {"InputPan", "70"},
                                                                             {"MidiInputDevice", "Pads"},
                                                                             {"MidiOutputDevice", "none"},
                                                                             {"AudioOutputDevice", "Gone"}})
    {
        TiXmlElement child(key.first);
        child.InsertEndChild(TiXmlText(key.second));
        node.InsertEndChild(child);
    }
    s.ReadPersistentSettings(node);
    s.Apply();

    EXPECT_FLOAT_EQ(0.5f, Core::MasterVolume());
    EXPECT_FLOAT_EQ(2.0f, Core::InputGain());
    EXPECT_EQ(2, Core::InputConfiguration());
    EXPECT_FLOAT_EQ(1.0f, Core::InputPan());
    const std::vector<FirmwareEventType> queued = TakeQueued();
    EXPECT_EQ(0, std::count(queued.begin(), queued.end(), MasterVolume)); // none at start-up
    EXPECT_EQ(std::vector<std::string>({"Could not open midi input device: Pads"}), s.GetInitializationErrors());
    EXPECT_EQ("default", s.AudioOutputDevice());

    // A second run starts its list afresh.
    s.SetMidiInputDeviceName("none");
    s.Apply();
    EXPECT_TRUE(s.GetInitializationErrors().empty());

    TakeQueued();
    s.SetMasterVolume(0.25f);
    EXPECT_EQ(std::vector<FirmwareEventType>({MasterVolume}), TakeQueued());
}

TEST_F(SystemSettingsApply, InputPanIsLimitedAndNormalised)
{
    const struct
    {
        float pan;
        float stored;
        float engine;
    } cases[] = {{100.0f, 70.0f, 1.0f},     {-100.0f, -70.0f, 0.0f},           {0.0f, 0.0f, 0.5f},
                 {-0.9f, -0.9f, 0.5f},      {-1.5f, -1.5f, 69.0f / 140.0f},   {35.0f, 35.0f, 0.75f}};
    for (const auto& c : cases)
    {
        Settings().SetInputPan(c.pan);
        EXPECT_FLOAT_EQ(c.stored, Settings().InputPan()) << c.pan;
        EXPECT_FLOAT_EQ(c.engine, Settings().NormalizedInputPan()) << c.pan;
        EXPECT_FLOAT_EQ(c.engine, Core::InputPan()) << c.pan;
    }
    // The default 0.5 is the centre.
    EXPECT_FLOAT_EQ(0.5f, ASystemSettings().NormalizedInputPan());
}

TEST_F(SystemSettingsApply, AnAudioDeviceChoiceIsCheckedThenRestarts)
{
    Settings().SetAudioOutputDevice("Not There");
    EXPECT_EQ("default", Settings().AudioOutputDevice());
    Settings().SetAudioInputDevice("Not There Either");
    EXPECT_EQ("default", Settings().AudioInputDevice());
}

TEST_F(SystemSettingsApply, TheGadgetScriptsRunOncePerChangeAndNeverThroughAShell)
{
    ASystemSettings& s = Settings();
    const int terminations = fMidi.Terminations();
    s.StopMidiGadget();
    EXPECT_TRUE(fScripts.fRuns.empty());
    s.StartMidiGadget(false);
    s.StartMidiGadget(false);
    EXPECT_EQ(std::vector<std::string>({ADeviceScriptRunner::kStartMidiGadget}), fScripts.fRuns);
    EXPECT_EQ(terminations, fMidi.Terminations()); // no rescan asked
    s.StopMidiGadget();
    EXPECT_EQ(ADeviceScriptRunner::kStopMidiGadget, fScripts.fRuns.back());
    EXPECT_EQ(terminations + 1, fMidi.Terminations()); // the MIDI setup was looked at again
    EXPECT_FALSE(s.MidiGadgetRunning());

    // The file share alone, then with the gadget running before it.
    fScripts.fRuns.clear();
    s.StopFileShare();
    EXPECT_EQ(std::vector<std::string>({ADeviceScriptRunner::kStopFileShare}), fScripts.fRuns);
    fScripts.fRuns.clear();
    s.StartMidiGadget(false);
    s.StartFileShare();
    s.StopFileShare();
    EXPECT_EQ(std::vector<std::string>({ADeviceScriptRunner::kStartMidiGadget, ADeviceScriptRunner::kStopMidiGadget,
                                        ADeviceScriptRunner::kStartFileShare, ADeviceScriptRunner::kStopFileShare,
                                        ADeviceScriptRunner::kStartMidiGadget}),
              fScripts.fRuns);
    EXPECT_TRUE(s.MidiGadgetRunning());
}

TEST_F(SystemSettingsApply, PortBStartsTheGadgetOnlyFromIdle)
{
    ASystemSettings& s = Settings();
    s.SetMidiUsbPortBOutMode(1); // idle: the gadget starts first
    EXPECT_EQ(std::vector<std::string>({ADeviceScriptRunner::kStartMidiGadget}), fScripts.fRuns);
    EXPECT_EQ(1u, s.MidiUsbPortBOutMode()); // kept although no port opened
    s.StopMidiGadget();
    fScripts.fRuns.clear();
    s.EnableMidiUsbPortBIn(1); // output mode 1: not idle
    EXPECT_TRUE(fScripts.fRuns.empty());
    // No device has the port's name: the switch stays off.
    EXPECT_EQ(0u, s.MidiUsbPortBInEnabled());
}

TEST_F(SystemSettingsApply, WhatTheAudioAndTimerThreadsReadNeitherAllocatesNorWaits)
{
    ASystemSettings& s = Settings();
    s.SetMidiRootNote(36);
    uint64_t sum = 0;
    TestSupport::RealtimeCounter::Reset();
    {
        TestSupport::RealtimeCounter::AudioThreadMark audio;
        for (int i = 0; i < 100; ++i)
        {
            sum += s.PitchBendRange() + s.PitchBendMode() + static_cast<uint64_t>(s.SamplingBitDepth())
                   + static_cast<uint64_t>(s.ExportBitDepth()) + s.MidiRootNote() + s.BeatIndicator()
                   + s.MidiInputChannel() + (s.SendMidiRealtimeMessages() ? 1 : 0)
                   + (s.ShouldSlaveToExternalTempo() ? 1 : 0) + (s.MultiTimbral() ? 1 : 0) + s.DefaultPpq();
        }
    }
    const TestSupport::RealtimeCounts counts = TestSupport::RealtimeCounter::Counts();
    EXPECT_EQ(0u, counts.allocations);
    EXPECT_EQ(0u, counts.frees);
    EXPECT_EQ(0u, counts.lockWaits);
    EXPECT_GT(sum, 0u);
}

TEST_F(SystemSettingsApply, ADeviceThatRefusesTheSavedRateRunsAtItsOwnWhichIsKept)
{
    // The null devices take PortAudio's usual rates but no device runs at a megahertz: the
    // engine is set for it and so are the saved settings (a rate beyond the engine's range,
    // which the engine is not asked for).
    EngineTest::UseDriver("PortAudio");
    D2Urod::Preferences::getInstance()->m_nSampleRate = 1000000;
    ASystemSettings& s = Settings();
    TiXmlElement node(ASystemSettings::kPersistentSettingsNode);
    TiXmlElement rate("SampleRate");
    rate.InsertEndChild(TiXmlText("1000000"));
    node.InsertEndChild(rate);
    s.ReadPersistentSettings(node);
    ASSERT_FLOAT_EQ(1000000.0f, s.SampleRate());
    // A start of the program: the engine is built on the saved devices, rate and buffer
    // size, then the settings apply.
    auto start = [&s] {
        D2Urod::Vozozuzu::delete_instance();
        s.PrepareEngineStart();
        D2Urod::Vozozuzu::get_instance();
        s.Apply();
    };

    testing::internal::CaptureStderr();
    start();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.GetInitializationErrors().empty()) << s.GetInitializationErrors().front();
    const unsigned running = Core::SampleRate();
    EXPECT_NE(std::string::npos, log.find("opened at its own rate")) << log;
    EXPECT_EQ(std::string::npos, log.find("Could not reopen")) << log;
    EXPECT_NE(0u, running);
    EXPECT_NE(1000000u, running);
    EXPECT_FALSE(Core::AudioOutputDeviceInUse().empty());
    EXPECT_FLOAT_EQ(static_cast<float>(running), s.SampleRate());
    TiXmlElement written(ASystemSettings::kPersistentSettingsNode);
    ASSERT_TRUE(s.WritePersistentSettings(&written));
    EXPECT_EQ(std::to_string(running), SystemTest::Text(written, "SampleRate"));

    // The next start asks for the kept rate and the device opens at once.
    testing::internal::CaptureStderr();
    start();
    log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.GetInitializationErrors().empty());
    EXPECT_EQ(std::string::npos, log.find("opened at its own rate")) << log;
    EXPECT_EQ(std::string::npos, log.find("Could not reopen")) << log;
    EXPECT_EQ(running, Core::SampleRate());

    // With no device at all the engine stands still, says so, and the saved rate stays.
    TestSupport::WriteTextFile(fHome / ".asoundrc", "pcm.unavailable {\n    type hw\n    card 31\n}\n");
    s.ReadPersistentSettings(node);
    start();
    EXPECT_EQ(std::vector<std::string>({"No audio device found."}), s.GetInitializationErrors());
    EXPECT_FLOAT_EQ(1000000.0f, s.SampleRate());
}
