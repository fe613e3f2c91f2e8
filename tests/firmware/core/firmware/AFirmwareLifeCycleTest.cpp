// The firmware object's start-up, settings node, shutdown and clean-up, with stand-ins for
// its singletons, the engine and the settings document.

#include "EffectBusSupport.h"
#include "FirmwareLifeCycleSupport.h"

#include "firmware/core/framework/AUndoManager.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/AImageManager.h"
#include "firmware/modes/effects/AEffectsModeController.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <atomic>

using namespace ModeTest;
using Steps = std::vector<std::string>;

namespace
{
    // Answers of the save prompt, by the mode that asked.
    std::atomic<int> gSaved{0};
    std::atomic<int> gDiscarded{0};

    // A pattern mode with unsaved changes: leaving asks whether to save, and it finishes when
    // answered. Lives on the heap.
    class UnsavedMode : public RecordingMode
    {
    public:
        UnsavedMode() : RecordingMode(Pattern, nullptr, "unsaved") {}
        bool HandleDeactivate(bool force) override
        {
            AFirmware::getInstance()->PopScreen(&fScreen);
            if (force)
            {
                FinishDeactivate();
                return true;
            }
            AConfirmationScreen::Confirm("Do you want to save your pattern?", "No", "Yes", &Answered, this, nullptr);
            return false;
        }
        // A load prompt of its own whose answer uses the mode.
        void AskBeforeLoading()
        {
            AConfirmationScreen::Confirm("Save before loading?", "No", "Yes", &LoadAnswered, this, nullptr);
        }
        static void Answered(bool ok, void* mode, void*)
        {
            ++(ok ? gSaved : gDiscarded);
            static_cast<UnsavedMode*>(mode)->FinishDeactivate();
        }
        static void LoadAnswered(bool, void* mode, void*) { static_cast<UnsavedMode*>(mode)->fLoadAnswered = true; }
        std::atomic<bool> fLoadAnswered{false}; // set on the event thread, awaited on the test's
    };

    // A pattern mode without changes: it leaves at once and deletes itself. Lives on the heap.
    class SavedMode : public RecordingMode
    {
    public:
        SavedMode() : RecordingMode(Pattern, nullptr, "saved") {}
        bool HandleDeactivate(bool) override
        {
            AFirmware::getInstance()->PopScreen(&fScreen);
            FinishDeactivate();
            return true;
        }
    };

    TiXmlElement FirmwareNode(const char* lastMode)
    {
        TiXmlElement node(AFirmware::kPersistentSettingsNode);
        if (lastMode != nullptr)
        {
            TiXmlElement mode("LastMode");
            mode.InsertEndChild(TiXmlText(lastMode));
            node.InsertEndChild(mode);
        }
        return node;
    }

    void ResetBuses()
    {
        for (const char* bus : {"delay", "reverb", "freak", "compEq"})
            if (AEffectsModeController::IsBusEnabled(bus))
                AEffectsModeController::ToggleEffectBus(bus);
    }
}

// ---- Start-up ----

TEST(AFirmwareLifeCycle, StartUpMakesEverythingInOrder)
{
    LifeCycle run;
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(Firmware().IsInitialized());
    EXPECT_TRUE(Firmware().EventThreadRunning());
    EXPECT_EQ(Steps({"display", "image manager", "file manager", "system settings", "initialize file manager",
                     "read system settings", "master volume 1.00", "beat clock", "port timer", "LED manager",
                     "MIDI input", "MIDI output", "undo manager", "engine event broadcaster", "engine",
                     "MIDI clock master", "MIDI realtime consumer", "add external-clock follower",
                     "add controller-mode mapping", "read firmware settings", "engine song",
                     "freak effect Phaser", "apply system settings", "engine song"}),
              run.fParts.Steps());
    EXPECT_NE(nullptr, Firmware().Display());
    EXPECT_NE(nullptr, AFirmware::ImageManagerSingleton());
    EXPECT_NE(nullptr, AFirmware::SystemSettingsSingleton());
    EXPECT_NE(nullptr, AFirmware::PortTimerSingleton());
    EXPECT_NE(nullptr, AFirmware::LedManagerSingleton());
    EXPECT_NE(nullptr, AFirmware::UndoManagerSingleton());
    EXPECT_NE(nullptr, AFirmware::BeatClockSingleton());
    EXPECT_NE(nullptr, AFirmware::MidiOutputSingleton());
    EXPECT_TRUE(Firmware().GetInitializationErrors().empty());
    EXPECT_NE(std::string::npos, run.fParts.fSongPath.find("DefaultSong.d2song"));

    // Without a saved firmware node the device starts in pattern mode; the panel's second
    // request for it is refused.
    EXPECT_TRUE(WaitFor([] { return Firmware().Mode() == AModeController::Pattern; }));

    // A second call makes nothing.
    EXPECT_TRUE(Firmware().Initialize());
    EXPECT_EQ(1, run.fParts.Count("display"));
    EXPECT_EQ(1, run.fParts.Count("engine"));

    ASSERT_TRUE(run.Quit());
    Firmware().CleanUp();
    EXPECT_FALSE(Firmware().IsInitialized());
    const Steps steps = run.fParts.Steps();
    // MIDI input lets go of its consumers in the reverse order of their registration.
    EXPECT_EQ(Steps({"write firmware settings", "stop engine", "remove controller-mode mapping",
                     "remove external-clock follower", "close MIDI input", "write system settings",
                     "shut down file manager", "release engine"}),
              Steps(steps.end() - 8, steps.end()));
    EXPECT_EQ(nullptr, Firmware().Display());
    EXPECT_EQ(nullptr, AFirmware::ImageManagerSingleton());
    EXPECT_EQ(nullptr, AFirmware::SystemSettingsSingleton());
    EXPECT_EQ(nullptr, AFirmware::PortTimerSingleton());
    EXPECT_EQ(nullptr, AFirmware::LedManagerSingleton());
    EXPECT_EQ(nullptr, AFirmware::UndoManagerSingleton());
    EXPECT_EQ(nullptr, AFirmware::BeatClockSingleton());
    EXPECT_EQ(nullptr, AFirmware::MidiOutputSingleton());
    EXPECT_EQ("Pattern", run.fParts.LastMode());
    // A second clean-up does nothing.
    Firmware().CleanUp();
    EXPECT_EQ(steps, run.fParts.Steps());
}

TEST(AFirmwareLifeCycle, TheSavedMainModeComesBack)
{
    struct Case
    {
        const char* lastMode; // null: no "LastMode" element
        AModeController::MajorMode mode;
    };
    const Case cases[] = {{"Song", AModeController::Song},         {"Pattern", AModeController::Pattern},
                          {"Instrument", AModeController::Instrument}, {"Sample", AModeController::Sample},
                          {"Kit", AModeController::Kit},            {"Mixx", AModeController::Kit},
                          {"song", AModeController::Kit},           {nullptr, AModeController::Kit}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lastMode != nullptr ? c.lastMode : "(none)");
        LifeCycle run;
        run.fParts.fFirmwareNode = std::make_unique<TiXmlElement>(FirmwareNode(c.lastMode));
        ASSERT_TRUE(run.Start());
        EXPECT_TRUE(WaitFor([&] { return Firmware().Mode() == c.mode; }));
        ASSERT_TRUE(run.Quit());
        EXPECT_STREQ(AModeController::ModeEntryFor(c.mode)->name, run.fParts.LastMode().c_str());
    }
}

TEST(AFirmwareLifeCycle, TheMasterVolumeIsReadAndBroadcast)
{
    LifeCycle run;
    run.fParts.fSystemNode = std::make_unique<TiXmlElement>(ASystemSettings::kPersistentSettingsNode);
    TiXmlElement volume("MasterVolume");
    volume.InsertEndChild(TiXmlText("0.5"));
    run.fParts.fSystemNode->InsertEndChild(volume);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(1, run.fParts.Count("master volume 0.50"));
    EXPECT_FLOAT_EQ(0.5f, AFirmware::SystemSettingsSingleton()->MasterVolume());
    ASSERT_TRUE(run.Quit());
    Firmware().CleanUp();
    EXPECT_EQ("0.5", run.fParts.SystemText("MasterVolume"));
}

TEST(AFirmwareLifeCycle, AFailedStartUpSaysSoOnTheLcdAndQuitsWithoutWaiting)
{
    LifeCycle run;
    run.fParts.fFailingStep = "engine";
    EXPECT_FALSE(run.Start());
    Firmware().StartInitialMode(); // the panel still asks: nothing happens
    EXPECT_FALSE(Firmware().IsInitialized());
    EXPECT_FALSE(Firmware().EventThreadRunning());
    const Steps steps = run.fParts.Steps();
    EXPECT_EQ("engine", steps[steps.size() - 2]);
    EXPECT_EQ("release engine", steps.back());
    EXPECT_EQ(0, run.fParts.Count("engine song")); // StartInitialMode did nothing

    const std::vector<std::string> errors = Firmware().GetInitializationErrors();
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("could not start"));
    EXPECT_NE(std::string::npos, errors[0].find("Failed to get engine instance."));
    auto* message = dynamic_cast<AConfirmationScreen*>(Firmware().TopScreen());
    ASSERT_NE(nullptr, message);
    EXPECT_EQ(errors[0], message->Message());
    // The LCD still paints.
    juce::Image* image = Firmware().LockFrameBuffer();
    ASSERT_NE(nullptr, image);
    Firmware().UpdateFrameBuffer();
    Firmware().UnlockFrameBuffer();

    // Quitting returns at once: there is no event thread to wait for.
    Firmware().Shutdown(false, 1);
    EXPECT_FALSE(Firmware().EventThreadRunning());
    Firmware().CleanUp(); // nothing to clean up
    EXPECT_EQ(steps.size() + 1, run.fParts.Steps().size()); // only the settings node was written

    // A later start begins anew.
    Firmware().PopScreen(message);
    delete message;
    run.fParts.fFailingStep.clear();
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(Firmware().GetInitializationErrors().empty());
    EXPECT_EQ(2, run.fParts.Count("display"));
    ASSERT_TRUE(run.Quit());
}

// A preferences file the engine refused is said on the LCD once, as a damaged settings file
// is: at the start after it, not at the next.
TEST(AFirmwareLifeCycle, WhatTheEngineHasToTellIsSaidOnceAtStart)
{
    const std::string note = "The engine preferences file could not be read (elements nested deeper than 64 "
                             "levels). It was kept as vozozuzu.conf.bad; the default preferences are used.";
    LifeCycle run;
    run.fParts.fEngineNote = note;
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(WaitFor([] { return Firmware().Mode() == AModeController::Pattern; }));
    auto* message = dynamic_cast<AConfirmationScreen*>(Firmware().TopScreen());
    ASSERT_NE(nullptr, message);
    EXPECT_EQ(note, message->Message());
    // Answered on the event thread, where the note ends (and deletes itself).
    Firmware().RunOnEventThread([] {
        if (auto* shown = dynamic_cast<AConfirmationScreen*>(Firmware().TopScreen()))
            shown->End();
    });
    EXPECT_TRUE(WaitFor([] { return dynamic_cast<AConfirmationScreen*>(Firmware().TopScreen()) == nullptr; }));
    ASSERT_TRUE(run.Quit(true));
    Firmware().CleanUp();

    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(WaitFor([] { return Firmware().Mode() == AModeController::Pattern; }));
    EXPECT_EQ(nullptr, dynamic_cast<AConfirmationScreen*>(Firmware().TopScreen()));
    ASSERT_TRUE(run.Quit(true));
}

// ---- The settings node ----

TEST(AFirmwareSettingsNode, BusStatesComeBackEvenWithoutTheirPresets)
{
    EffectBuses buses;
    ResetBuses();
    TiXmlElement node = FirmwareNode("Pattern");
    auto addPreset = [&](const char* bus, int enabled) {
        TiXmlElement preset("EffectPreset");
        preset.SetAttribute("enabled", enabled);
        TiXmlElement name("BusName");
        if (bus != nullptr)
            name.InsertEndChild(TiXmlText(bus));
        preset.InsertEndChild(name);
        preset.InsertEndChild(TiXmlElement("PresetFile"));
        node.InsertEndChild(preset);
    };
    addPreset("delay", 1);
    addPreset("reverb", 0);
    addPreset(nullptr, 1); // no bus name: ignored entirely
    addPreset("compEq", 7);
    AEffectsModeController::ToggleEffectBus("reverb");
    EXPECT_TRUE(Firmware().ReadPersistentSettings(node));
    EXPECT_TRUE(AEffectsModeController::IsBusEnabled("delay"));
    EXPECT_FALSE(AEffectsModeController::IsBusEnabled("reverb"));
    EXPECT_FALSE(AEffectsModeController::IsBusEnabled("freak"));
    EXPECT_TRUE(AEffectsModeController::IsBusEnabled("compEq"));
    // Reading it again changes nothing.
    Firmware().ReadPersistentSettings(node);
    EXPECT_TRUE(AEffectsModeController::IsBusEnabled("delay"));
    ResetBuses();
}

TEST(AFirmwareSettingsNode, TheLastModeIsTheMainModeWhateverIsOnTop)
{
    CloseEverything();
    auto lastMode = [] {
        TiXmlElement node(AFirmware::kPersistentSettingsNode);
        Firmware().WritePersistentSettings(node);
        return std::string(node.FirstChildElement("LastMode")->GetText());
    };
    EXPECT_EQ("Kit", lastMode());
    Dispatch(Event(PatternMode));
    Dispatch(Event(MixxMode));
    EXPECT_EQ("Pattern", lastMode());
    AConfirmationScreen::Confirm("Delete?", "No", "Yes", nullptr, nullptr, nullptr);
    EXPECT_EQ("Pattern", lastMode()); // a dialog on top
    CloseEverything();
    Dispatch(Event(SampleMode));
    EXPECT_EQ("Sample", lastMode());
    CloseEverything();
}

TEST(AFirmwareSettingsNode, EachBusWithAPresetIsWritten)
{
    EffectBuses buses;
    ResetBuses();
    Firmware().SetEffectPresetFile("freak", AHardwareFile("effects/wobble.tnep", AFilesystem::kInvalidFilesystem));
    AEffectsModeController::ToggleEffectBus("freak");
    TiXmlElement node(AFirmware::kPersistentSettingsNode);
    EXPECT_TRUE(Firmware().WritePersistentSettings(node));
    bool found = false;
    for (TiXmlElement* preset = node.FirstChildElement("EffectPreset"); preset != nullptr;
         preset = preset->NextSiblingElement("EffectPreset"))
    {
        const std::string bus = preset->FirstChildElement("BusName")->GetText();
        int enabled = -1;
        preset->QueryIntAttribute("enabled", &enabled);
        EXPECT_EQ(bus == "freak" ? 1 : 0, enabled) << bus;
        TiXmlElement* file = preset->FirstChildElement("PresetFile");
        ASSERT_NE(nullptr, file);
        if (bus == "freak")
        {
            // The file reference: its store and its path.
            EXPECT_NE(nullptr, file->FirstChildElement("Filesystem"));
            ASSERT_NE(nullptr, file->FirstChildElement("FilePath"));
            EXPECT_STREQ("effects/wobble.tnep", file->FirstChildElement("FilePath")->GetText());
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ("effects/wobble.tnep", Firmware().GetEffectPresetFile("freak").GetRelativePath());
    EXPECT_TRUE(Firmware().GetEffectPresetFile("no such bus").GetRelativePath().empty());
    ResetBuses();
}

// ---- Shutdown ----

class AFirmwareShutdown : public ::testing::TestWithParam<bool>
{
};

TEST_P(AFirmwareShutdown, APendingSavePromptHoldsTheQuitUntilAnswered)
{
    const bool save = GetParam();
    gSaved = 0;
    gDiscarded = 0;
    LifeCycle run;
    // With a saved firmware node nothing starts before the panel asks: the stack is empty.
    run.fParts.fFirmwareNode = std::make_unique<TiXmlElement>(FirmwareNode("Kit"));
    ASSERT_TRUE(Firmware().Initialize());
    UnsavedMode* mode = new UnsavedMode;
    mode->Activate();

    Firmware().Shutdown(false, 1);
    ASSERT_TRUE(WaitFor([] { return Firmware().DialogOnTop(); }));
    EXPECT_TRUE(Firmware().EventThreadRunning()); // the device stays up meanwhile
    EXPECT_EQ(1, run.fParts.Count("write firmware settings"));
    EXPECT_EQ("Pattern", run.fParts.LastMode());

    Firmware().AddEvent(Event(FunctionButton, AFirmwareEvent::IntData(save ? 3 : 2)));
    ASSERT_TRUE(WaitFor([] { return !Firmware().EventThreadRunning(); }));
    EXPECT_EQ(save ? 1 : 0, gSaved.load());
    EXPECT_EQ(save ? 0 : 1, gDiscarded.load());
    EXPECT_EQ(1, run.fParts.Count("write firmware settings")); // once per shutdown
    EXPECT_EQ(nullptr, Firmware().TopmostModeController());
}

INSTANTIATE_TEST_SUITE_P(AnsweredBothWays, AFirmwareShutdown, ::testing::Values(true, false));

TEST(AFirmwareShutdownWithADialog, TheDialogIsAnsweredFirstThenEveryModeAsks)
{
    gSaved = 0;
    gDiscarded = 0;
    LifeCycle run;
    run.fParts.fFirmwareNode = std::make_unique<TiXmlElement>(FirmwareNode("Song"));
    ASSERT_TRUE(Firmware().Initialize());
    UnsavedMode* mode = new UnsavedMode;
    mode->Activate();
    mode->AskBeforeLoading();

    // Quitting with the load prompt up: the prompt stays, its mode is not deleted under it.
    Firmware().Shutdown(false, 1);
    ASSERT_TRUE(WaitFor([&] { return run.fParts.Count("write firmware settings") == 1; }));
    EXPECT_EQ("Pattern", run.fParts.LastMode()); // the real main mode, not "Kit"
    EXPECT_TRUE(Firmware().EventThreadRunning());
    Firmware().AddEvent(Event(FunctionButton, AFirmwareEvent::IntData(2)));
    ASSERT_TRUE(WaitFor([&] { return mode->fLoadAnswered.load(); }));

    // Then the mode is asked to leave, with its save prompt.
    ASSERT_TRUE(WaitFor([] { return Firmware().DialogOnTop(); }));
    auto* prompt = dynamic_cast<AConfirmationScreen*>(Firmware().TopScreen());
    ASSERT_NE(nullptr, prompt);
    EXPECT_EQ("Do you want to save your pattern?", prompt->Message());
    Firmware().AddEvent(Event(FunctionButton, AFirmwareEvent::IntData(3)));
    ASSERT_TRUE(WaitFor([] { return !Firmware().EventThreadRunning(); }));
    EXPECT_EQ(1, gSaved.load());
    EXPECT_EQ(1, run.fParts.Count("write firmware settings"));
}

// A message on the LCD (an unreadable file, an engine error) does not hold a quit: it closes
// as its OK closes it and the program quits, the settings written once. A question under it
// still waits for its answer.
TEST(AFirmwareShutdownWithAMessage, TheMessageClosesAsAcknowledgedAndTheQuitGoesOn)
{
    static std::atomic<int> acknowledged{0};
    acknowledged = 0;
    struct Case
    {
        const char* message;
        bool unsavedModeBelow;
    };
    const Case cases[] = {
        {"\nThis song could not be read.\n\nThe file is damaged or incomplete.", false},
        {"An error has occured.\n\nThe audio device could not be reopened with the new sample rate.\n", false},
        {"\nThis song could not be read.\n\nThe file is damaged or incomplete.", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        gSaved = 0;
        gDiscarded = 0;
        const int before = acknowledged.load();
        LifeCycle run;
        run.fParts.fFirmwareNode = std::make_unique<TiXmlElement>(FirmwareNode("Kit"));
        ASSERT_TRUE(Firmware().Initialize());
        if (c.unsavedModeBelow)
            (new UnsavedMode)->Activate();
        else
            (new SavedMode)->Activate();
        AConfirmationScreen::Confirm(c.message, "", "OK", [](bool ok, void*, void*) { acknowledged += ok ? 1 : 100; },
                                     nullptr, nullptr);
        ASSERT_TRUE(Firmware().DialogOnTop());

        Firmware().Shutdown(false, 1);
        if (c.unsavedModeBelow)
        {
            ASSERT_TRUE(WaitFor([] {
                // The event thread closes screens under the stack's lock: read them under it too.
                AScreenManager::ScopedLock lock(Firmware());
                auto* prompt = dynamic_cast<AConfirmationScreen*>(Firmware().TopScreen());
                return prompt != nullptr && prompt->Message() == "Do you want to save your pattern?";
            }));
            EXPECT_TRUE(Firmware().EventThreadRunning()); // the question waits for its answer
            Firmware().AddEvent(Event(FunctionButton, AFirmwareEvent::IntData(3)));
        }
        ASSERT_TRUE(WaitFor([] { return !Firmware().EventThreadRunning(); }));
        EXPECT_EQ(before + 1, acknowledged.load()); // closed once, as its OK closes it
        EXPECT_EQ(1, run.fParts.Count("write firmware settings"));
        EXPECT_EQ(nullptr, Firmware().TopmostModeController());
        EXPECT_EQ(c.unsavedModeBelow ? 1 : 0, gSaved.load());
    }
}

TEST(AFirmwareShutdownForced, ModesLeaveWithoutAsking)
{
    gSaved = 0;
    gDiscarded = 0;
    LifeCycle run;
    run.fParts.fFirmwareNode = std::make_unique<TiXmlElement>(FirmwareNode("Kit"));
    ASSERT_TRUE(Firmware().Initialize());
    (new UnsavedMode)->Activate();
    ASSERT_TRUE(run.Quit(true));
    EXPECT_EQ(0, gSaved.load() + gDiscarded.load());
}
