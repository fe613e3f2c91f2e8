#pragma once

// The system settings and the system and volume modes as the firmware runs them, on the test
// thread: a temporary home with its user store and settings document, the firmware's settings
// object, MIDI input and output over an in-memory MIDI system with no devices, the engine on
// the host-driven driver, and a script runner that only counts.

#include "EngineFixture.h"
#include "InMemoryMidiSystem.h"
#include "ModeTestSupport.h"
#include "TempHome.h"

#include "engine/core/facade/CorePluginMode.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/display/AImageManager.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/modes/system/ADeviceScriptRunner.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "firmware/lcd/screens/AScreenManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

namespace SystemTest
{
    // Remembers the scripts it was asked to run.
    class CountingScriptRunner : public ADeviceScriptRunner
    {
    public:
        void Run(const std::string& script) override { fRuns.push_back(script); }
        std::vector<std::string> fRuns;
    };

    // Takes what is queued; the types in order.
    inline std::vector<FirmwareEventType> TakeQueued()
    {
        std::vector<FirmwareEventType> types;
        AFirmwareEvent event(Redraw, nullptr, 0, nullptr, kNoModifiers);
        while (AFirmware::getInstance()->TakeQueuedEvent(event))
        {
            types.push_back(event.Type());
            AFirmwareEvent::DeallocateData(event);
        }
        return types;
    }

    // A "SystemSettings" node with one key.
    inline TiXmlElement Node(const std::string& key, const std::string& text)
    {
        TiXmlElement node(ASystemSettings::kPersistentSettingsNode);
        TiXmlElement child(key.c_str());
        child.InsertEndChild(TiXmlText(text.c_str()));
        node.InsertEndChild(child);
        return node;
    }

    // The text of a key of a node, or "<none>".
    inline std::string Text(const TiXmlElement& node, const char* key)
    {
        const TiXmlElement* child = node.FirstChildElement(key);
        if (child == nullptr)
            return "<none>";
        return child->GetText() != nullptr ? child->GetText() : "";
    }

    class Fixture : public EngineTest::HostDrivenEngine
    {
    protected:
        void SetUp() override
        {
            Core::DisablePluginMode();
            EngineTest::HostDrivenEngine::SetUp();
            ASSERT_FALSE(AFirmware::getInstance()->EventThreadRunning());
            ASSERT_EQ(0, AScreenManager::Installed()->ScreenCount());
            fManager = std::make_unique<AHardwareFileManager>();
            fManager->Initialize();
            AHardwareFileManager::Install(fManager.get());
            fSettings = std::make_unique<ASystemSettings>();
            ASystemSettings::Install(fSettings.get());
            if (AImageManager::Installed() == nullptr)
            {
                fImages = std::make_unique<AImageManager>();
                AImageManager::Install(fImages.get());
            }
            fInput = std::make_unique<AMidiInput>();
            fOutput = std::make_unique<AMidiOutput>();
            AMidiInput::Install(fInput.get());
            AMidiOutput::Install(fOutput.get());
            ADeviceScriptRunner::Use(&fScripts);
            TakeQueued();
        }

        void TearDown() override
        {
            CloseModes();
            ADeviceScriptRunner::Use(nullptr);
            AMidiInput::Install(nullptr);
            AMidiOutput::Install(nullptr);
            fInput.reset();
            fOutput.reset();
            ASystemSettings::Install(nullptr);
            fSettings.reset();
            AHardwareFileManager::Install(nullptr);
            fManager.reset();
            if (fImages)
            {
                AImageManager::Install(nullptr);
                fImages.reset();
            }
            TakeQueued();
            EngineTest::HostDrivenEngine::TearDown();
        }

        static void CloseModes()
        {
            AFirmware& firmware = *AFirmware::getInstance();
            for (int guard = 0; guard < 16 && firmware.TopmostModeController() != nullptr; ++guard)
            {
                firmware.TopmostModeController()->GetEldestParentController()->Deactivate(true);
                ModeTest::Pump();
            }
            while (firmware.ScreenCount() > 0)
            {
                // A dialog still open (a notice nobody answered) belongs to nobody else.
                AModalDialog* dialog = dynamic_cast<AModalDialog*>(firmware.FirstHandler());
                firmware.PopTopmostScreen();
                delete dialog;
            }
            ModeTest::Pump();
        }

        ASystemSettings& Settings() { return *fSettings; }
        std::string SettingsFile() const { return fManager->SettingsFileLocation(); }

        TestSupport::TempHome fHome;
        InMemoryMidiSystem fMidi;
        CountingScriptRunner fScripts;
        std::unique_ptr<AHardwareFileManager> fManager;
        std::unique_ptr<ASystemSettings> fSettings;
        std::unique_ptr<AImageManager> fImages;
        std::unique_ptr<AMidiInput> fInput;
        std::unique_ptr<AMidiOutput> fOutput;
    };
}
