#pragma once

// Stand-ins for what the firmware's start-up and clean-up make and call: they record each step
// in order, keep the engine out of the way and keep the settings document in memory.

#include "ModeTestSupport.h"

#include "base/messages/ABroadcaster.h"
#include "base/errors/AEngineException.h"
#include "firmware/core/firmware/AFirmwareParts.h"
#include "base/messages/AFloatMessage.h"
#include "base/messages/AListener.h"
#include "firmware/midi/AControllerModeMidiConsumer.h"
#include "firmware/midi/AMidiRealtimeConsumer.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <tinyxml.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ModeTest
{
    class RecordingParts : public AFirmwareParts
    {
        // Returns whatever the lambda returns, so each override keeps its own pointer type.
        template <class F>
        auto Made(const std::string& step, F make) -> decltype(make())
        {
            // The step is recorded and may throw before make runs, so a failing step stops the
            // base part from being built at all.
            Step(step);
            return make();
        }

    public:
        // Every master-volume broadcast becomes a step; the destructor removes the listener before
        // the members go away.
        RecordingParts() { ABroadcaster::AddListenerForMessage(kMsgMasterVolume, &fVolumeListener); }
        ~RecordingParts() override { ABroadcaster::RemoveListener(&fVolumeListener); }

        ADisplay* MakeDisplay() override { return Made("display", [this] { return AFirmwareParts::MakeDisplay(); }); }
        AImageManager* MakeImageManager() override
        {
            return Made("image manager", [this] { return AFirmwareParts::MakeImageManager(); });
        }
        // No file manager: the settings document lives in memory here.
        AHardwareFileManager* MakeFileManager() override
        {
            // The null is still passed on to InitializeFileManager and ShutDownFileManager, which
            // only record their steps.
            Step("file manager");
            return nullptr;
        }
        void InitializeFileManager(AHardwareFileManager*) override { Step("initialize file manager"); }
        void ShutDownFileManager(AHardwareFileManager*) override { Step("shut down file manager"); }
        ASystemSettings* MakeSystemSettings() override
        {
            return Made("system settings", [this] { return AFirmwareParts::MakeSystemSettings(); });
        }
        ABeatClock* MakeBeatClock() override
        {
            return Made("beat clock", [this] { return AFirmwareParts::MakeBeatClock(); });
        }
        // No MIDI input: building it would build the engine.
        AMidiInput* MakeMidiInput() override
        {
            Step("MIDI input");
            return nullptr;
        }
        // Registered with MIDI input even though the stand-ins have none.
        void AddMidiConsumer(AMidiInput*, AMidiInputConsumer* consumer) override
        {
            Step("add " + ConsumerName(consumer));
        }
        void RemoveMidiConsumer(AMidiInput*, AMidiInputConsumer* consumer) override
        {
            Step("remove " + ConsumerName(consumer));
        }
        void CloseMidiInput(AMidiInput*) override { Step("close MIDI input"); }
        AMidiOutput* MakeMidiOutput() override
        {
            return Made("MIDI output", [this] { return AFirmwareParts::MakeMidiOutput(); });
        }
        AMidiClockMaster* MakeMidiClockMaster() override
        {
            return Made("MIDI clock master", [this] { return AFirmwareParts::MakeMidiClockMaster(); });
        }
        AMidiRealtimeConsumer* MakeMidiRealtimeConsumer() override
        {
            return Made("MIDI realtime consumer", [this] { return AFirmwareParts::MakeMidiRealtimeConsumer(); });
        }
        APortTimer* MakePortTimer() override
        {
            return Made("port timer", [this] { return AFirmwareParts::MakePortTimer(); });
        }
        ALedManager* MakeLedManager() override
        {
            return Made("LED manager", [this] { return AFirmwareParts::MakeLedManager(); });
        }
        AUndoManager* MakeUndoManager() override
        {
            return Made("undo manager", [this] { return AFirmwareParts::MakeUndoManager(); });
        }
        AVozozuzuEventBroadcaster* MakeEngineEventBroadcaster() override
        {
            return Made("engine event broadcaster", [this] { return AFirmwareParts::MakeEngineEventBroadcaster(); });
        }
        void StartEngine() override { Step("engine"); }
        void PrepareEngineSong(const std::string& path) override
        {
            Step("engine song");
            // Kept so a test can check which song the engine was asked to prepare.
            fSongPath = path;
        }
        void StopEngine() override { Step("stop engine"); }
        void ReleaseEngine() override { Step("release engine"); }
        // What the engine has to tell: fEngineNote, once.
        std::string TakeEngineNote() override
        {
            std::string note;
            // Swapping leaves fEngineNote empty, so a second call returns "" until the test sets a
            // new note.
            note.swap(fEngineNote);
            return note;
        }
        void ApplySystemSettings(ASystemSettings&) override { Step("apply system settings"); }
        void SelectFreakEffect(const std::string& name) override { Step("freak effect " + name); }

        // The settings document, in memory.
        void ReadSystemSettings(ASystemSettings& settings) override
        {
            Step("read system settings");
            // The mutex is recursive, so a Step reached on the same thread while it is held does
            // not deadlock.
            const std::lock_guard<std::recursive_mutex> lock(fMutex);
            // Before any write there is no node, so the first start gets the defaults.
            if (fSystemNode)
                settings.ReadPersistentSettings(*fSystemNode);
            else
                settings.UseDefaultSettings();
        }
        void WriteSystemSettings(ASystemSettings& settings) override
        {
            Step("write system settings");
            const std::lock_guard<std::recursive_mutex> lock(fMutex);
            // Each write replaces the whole node with a fresh element, so nothing from an earlier
            // write survives.
            fSystemNode = std::make_unique<TiXmlElement>(ASystemSettings::kPersistentSettingsNode);
            settings.WritePersistentSettings(*fSystemNode);
        }
        void ReadFirmwareSettings(AFirmware& firmware) override
        {
            Step("read firmware settings");
            const std::lock_guard<std::recursive_mutex> lock(fMutex);
            // Same rule as the system node: no saved node means defaults.
            if (fFirmwareNode)
                firmware.ReadPersistentSettings(*fFirmwareNode);
            else
                firmware.UseDefaultSettings();
        }
        void WriteFirmwareSettings(AFirmware& firmware) override
        {
            Step("write firmware settings");
            const std::lock_guard<std::recursive_mutex> lock(fMutex);
            fFirmwareNode = std::make_unique<TiXmlElement>(AFirmware::kPersistentSettingsNode);
            firmware.WritePersistentSettings(*fFirmwareNode);
        }

        std::vector<std::string> Steps()
        {
            const std::lock_guard<std::recursive_mutex> lock(fMutex);
            // A copy, so the caller can go through it while the event thread keeps appending.
            return fSteps;
        }
        int Count(const std::string& step)
        {
            const std::lock_guard<std::recursive_mutex> lock(fMutex);
            // Counts exact matches only: after one start, Count("engine") is 1, and "engine song"
            // is not counted.
            return static_cast<int>(std::count(fSteps.begin(), fSteps.end(), step));
        }
        // The recorded settings are written on the event thread: read them under the lock.
        std::string LastMode()
        {
            const std::lock_guard<std::recursive_mutex> lock(fMutex);
            // Returns "" when nothing is written yet, when there is no LastMode child, or when it
            // has no text.
            const TiXmlElement* mode = fFirmwareNode ? fFirmwareNode->FirstChildElement("LastMode") : nullptr;
            return mode != nullptr && mode->GetText() != nullptr ? mode->GetText() : "";
        }

        std::string SystemText(const char* child)
        {
            const std::lock_guard<std::recursive_mutex> lock(fMutex);
            // Same rule as LastMode, for any child of the system node.
            const TiXmlElement* element = fSystemNode ? fSystemNode->FirstChildElement(child) : nullptr;
            return element != nullptr && element->GetText() != nullptr ? element->GetText() : "";
        }

        // A step of this name throws, as an engine that cannot start would.
        std::string fFailingStep;
        // Null until the first WriteSystemSettings.
        std::unique_ptr<TiXmlElement> fSystemNode;
        std::unique_ptr<TiXmlElement> fFirmwareNode;
        std::string fSongPath;
        // Set by the test and handed out once through TakeEngineNote.
        std::string fEngineNote;

    private:
        class VolumeListener : public AListener
        {
        public:
            explicit VolumeListener(RecordingParts& parts) : fParts(parts) {}
            void ListenerMessage(const MessageInfo& info) override
            {
                // The value goes through std::to_string, which gives six decimals, then is cut to
                // four characters: 0.75 gives "0.750000" and then "master volume 0.75".
                AFloatMessage volume;
                // Messages that carry no float value are ignored.
                if (info.fEnvelope.GetMessage(volume))
                    fParts.Step("master volume " + std::to_string(volume.FloatValue()).substr(0, 4));
            }

        private:
            RecordingParts& fParts;
        };

        // Names a consumer by comparing it with the firmware's own two consumers.
        static std::string ConsumerName(AMidiInputConsumer* consumer)
        {
            AFirmware& firmware = *AFirmware::getInstance();
            // The null check stops a null consumer from matching a null realtime consumer; a null
            // consumer falls through to "unknown consumer".
            if (consumer != nullptr && consumer == firmware.MidiRealtimeConsumer())
                return "external-clock follower";
            if (consumer == &firmware.ControllerModeConsumer())
                return "controller-mode mapping";
            return "unknown consumer";
        }

        // The step is recorded before any throw, so Steps() lists the failing step last.
        void Step(const std::string& step)
        {
            {
                // The lock is released before the throw so that the mutex is not held while the
                // exception leaves.
                const std::lock_guard<std::recursive_mutex> lock(fMutex);
                fSteps.push_back(step);
            }
            if (step == fFailingStep)
                throw AEngineException("Failed to get engine instance.");
        }

        std::recursive_mutex fMutex;
        std::vector<std::string> fSteps;
        // Declared after fMutex and fSteps, so it is destroyed before them.
        VolumeListener fVolumeListener{*this};
    };

    // Waits up to ten seconds for the condition.
    inline bool WaitFor(const std::function<bool()>& condition)
    {
        // Polls every millisecond and returns true as soon as the condition holds; it returns
        // false only once the ten seconds have passed with the condition still false.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The firmware with stand-in parts for one test; cleans up whatever the test left.
    class LifeCycle
    {
    public:
        LifeCycle()
        {
            // Leftover modes and dialogs from an earlier test are closed before the parts are
            // swapped in.
            CloseEverything();
            // The pointer refers to this object's member, so it stays valid until the destructor
            // resets it.
            Firmware().UseParts(&fParts);
        }
        ~LifeCycle()
        {
            // The event thread is ended and waited for before CleanUp, so no event is still being
            // handled during cleanup.
            if (Firmware().EventThreadRunning())
            {
                Firmware().ExitEventHandlingThread();
                Firmware().WaitForEventThread();
            }
            Firmware().CleanUp();
            CloseEverything();
            // Runs in the destructor body, before fParts is destroyed, so the firmware is never
            // left holding its address.
            Firmware().UseParts(nullptr);
        }
        // Initialises and waits for the first mode, when one is asked for.
        bool Start()
        {
            // If Initialize fails, no mode is started and the caller sees false.
            if (!Firmware().Initialize())
                return false;
            Firmware().StartInitialMode();
            return true;
        }
        // Asks for the shutdown and waits for the event thread to end.
        bool Quit(bool force = false)
        {
            Firmware().Shutdown(force, 1);
            // False means the event thread was still running after the ten-second wait.
            return WaitFor([] { return !Firmware().EventThreadRunning(); });
        }
        RecordingParts fParts;
    };
}
