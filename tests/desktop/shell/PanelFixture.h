#pragma once

#include "TempHome.h"
#include "firmware/leds/ALedManager.h"
#include "engine/core/facade/CorePluginMode.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/core/events/AFirmwareEventHandler.h"
#include "firmware/core/events/HostKeyModifiers.h"
#include "firmware/lcd/screens/AScreen.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <string>
#include <vector>

namespace PanelTest
{
    // One firmware event as it reached the firmware.
    struct Seen
    {
        FirmwareEventType type = NoEventType;
        bool realtime = false;
        FirmwareEventModifiers modifiers = 0;
        intptr_t data = 0; // the data word
        int pad = -1;    // PadInfo payloads
        int velocity = -1;
        float value = 0; // float payloads
        float delta = 0; // DataInfo payloads
        std::string text; // EffectMode bus names
    };

    // Takes every event offered to the screen stack and notes it; frees the payloads.
    class Recorder : public AFirmwareEventHandler
    {
    public:
        bool HandleEvent(const AFirmwareEvent& event) override { return Note(event, false); }
        bool HandleRealtimeEvent(const AFirmwareEvent& event) override { return Note(event, true); }
        std::vector<Seen> fSeen;

    private:
        bool Note(const AFirmwareEvent& event, bool realtime)
        {
            Seen seen;
            seen.type = event.Type();
            seen.realtime = realtime;
            seen.modifiers = event.Modifiers();
            seen.data = event.DataValue();
            if ((event.Type() == PadPress || event.Type() == PadRelease) && event.Data() != nullptr)
            {
                const auto* info = static_cast<const PadInfo*>(event.Data());
                seen.pad = info->pad;
                seen.velocity = info->velocity;
            }
            if ((event.Type() == PitchBend || event.Type() == Modulation || event.Type() == Cursor ||
                 event.Type() == MasterVolume) && event.Data() != nullptr)
                seen.value = *static_cast<const float*>(event.Data());
            if ((event.Type() == Data || event.Type() == DataStep) && event.Data() != nullptr)
            {
                seen.value = static_cast<const DataInfo*>(event.Data())->position;
                seen.delta = static_cast<const DataInfo*>(event.Data())->delta;
            }
            if (event.Type() == EffectMode && event.Data() != nullptr)
                seen.text = static_cast<const char*>(event.Data());
            fSeen.push_back(seen);
            AFirmwareEvent::DeallocateData(event);
            return true;
        }
    };

    class BlankScreen : public AScreen
    {
    public:
        void Display(ADisplay&) override {}
    };

    // The keys a test holds down.
    inline HostKeyModifiers::State& HeldKeys()
    {
        static HostKeyModifiers::State state;
        return state;
    }

    // The GUI toolkit, a temporary home with factory and user stores, the LED registry, a
    // recorder on the screen stack and the test's own modifier keys.
    class PanelFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            HeldKeys() = HostKeyModifiers::State();
            HostKeyModifiers::SetSource([] { return HeldKeys(); });
            setenv("TANDOR_NO_UPDATE_CHECK", "1", 1);
            // The factory store beside a made-up program folder is the source tree's.
            namespace fs = std::filesystem;
            fs::create_directories(fHome / "program/bin");
            fs::create_directories(fHome / "program/share/tandor");
            fs::create_symlink(fs::path(TANDOR_TEST_SOURCE_DIR) / "../../../data/factory",
                               fHome / "program/share/tandor/data");
            Platform::SetProgramFolder(fHome / "program/bin");
            fs::create_directories(fHome / "Documents/Tandor");
            Core::DisablePluginMode(); // the desktop program, as the application starts it
            ALedManager::Install(&fLeds);
            AFirmware::getInstance()->PushScreen(&fScreen, &fRecorder);
        }

        void TearDown() override
        {
            Drain();
            AFirmware::getInstance()->PopScreen(&fScreen);
            ALedManager::Install(nullptr);
            Platform::SetProgramFolder("");
            HostKeyModifiers::SetSource(nullptr);
        }

        // Dispatches the queued events (the event thread does not run in tests).
        const std::vector<Seen>& Drain()
        {
            AFirmware* firmware = AFirmware::getInstance();
            while (firmware->PendingEventCount() > 0)
                firmware->HandleNextEvent();
            return fRecorder.fSeen;
        }

        // Runs the message loop for a while.
        static void Pump(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

        std::vector<Seen> Take()
        {
            Drain();
            std::vector<Seen> seen;
            seen.swap(fRecorder.fSeen);
            return seen;
        }

        juce::ScopedJuceInitialiser_GUI fJuce;
        TestSupport::TempHome fHome;
        ALedManager fLeds;
        BlankScreen fScreen;
        Recorder fRecorder;
    };
}
