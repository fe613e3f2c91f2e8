/*
 * Drives the AFirmware singleton synchronously on the test thread. Pump drains queued events up to
 * a bound, Dispatch hands an event to the firmware and then pumps, and CloseEverything shuts down
 * modes and dialogs until no handler is left. SampleFixture installs a file manager, settings and
 * an image manager in SetUp and removes them in TearDown, removing settings and images only when
 * it installed them itself. Its input helpers build firmware events for Dispatch, and its LCD
 * helpers inspect the top screen or render it into fDisplay.
 */
#pragma once

// Sample mode through the firmware on the test thread: the staged factory store, a user store
// in a temporary home, generated WAVs, and dialogs answered by dispatching their keys.

#include "TempHome.h"
#include "WaveFiles.h"

#include "engine/core/facade/Core.h"
#include "engine/samples/Sample.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/AImageManager.h"
#include "firmware/lcd/screens/AModalDialog.h"
#include "firmware/modes/sample/ASample.h"
#include "firmware/modes/sample/ASampleModeController.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/ACategorizedSaveScreen.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace SampleTest
{
    inline AFirmware& Firmware()
    {
        return *AFirmware::getInstance();
    }

    inline void Pump()
    {
        // At most 10000 events per call, so a handler that keeps posting cannot hang the test.
        for (int guard = 0; guard < 10000 && Firmware().PendingEventCount() > 0; ++guard)
            Firmware().HandleNextEvent();
    }

    inline void Dispatch(const AFirmwareEvent& event)
    {
        Firmware().DistributeEvent(event);
        Pump();
    }

    inline void CloseEverything()
    {
        // At most 64 passes; each pass deactivates the eldest parent of the topmost mode when no
        // dialog is on top, otherwise pops the top screen.
        for (int guard = 0; guard < 64 && Firmware().FirstHandler() != nullptr; ++guard)
        {
            AModeController* topmost = Firmware().TopmostModeController();
            if (topmost != nullptr && !Firmware().DialogOnTop())
            {
                topmost->GetEldestParentController()->Deactivate(true);
                Pump();
                continue;
            }
            // The cast is taken before the pop; a top screen that is no modal dialog is popped but
            // not deleted, as deleting a null pointer does nothing.
            AModalDialog* dialog = dynamic_cast<AModalDialog*>(Firmware().FirstHandler());
            Firmware().PopTopmostScreen();
            delete dialog;
        }
        Pump();
    }

    // Frames 0..n-1 of a ramp, one or two channels (right = -left), interleaved.
    inline std::vector<float> Ramp(int frames, int channels)
    {
        std::vector<float> samples;
        for (int i = 0; i < frames; ++i)
        {
            // The ramp rises to 0.5 on its last frame: four frames give 0.125, 0.25, 0.375 and
            // 0.5; any channel count but 2 gives mono.
            const float value = 0.5f * static_cast<float>(i + 1) / static_cast<float>(frames);
            samples.push_back(value);
            if (channels == 2)
                samples.push_back(-value);
        }
        return samples;
    }

    class SampleFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Each test must start with no screen left over from the one before.
            ASSERT_EQ(0, Firmware().ScreenCount());
            // As the desktop program runs: unsaved changes count.
            Core::DisablePluginMode();
            Platform::SetProgramFolder(TANDOR_STAGE_PROGRAM_FOLDER);
            fManager.reset(new AHardwareFileManager());
            fManager->Initialize();
            AHardwareFileManager::Install(fManager.get());
            // Settings and images already installed are kept; only the ones made here are owned
            // and later removed.
            if (ASystemSettings::Installed() == nullptr)
            {
                fSettings.reset(new ASystemSettings());
                ASystemSettings::Install(fSettings.get());
            }
            ASystemSettings::Installed()->SetSamplingBitDepth(16);
            if (AImageManager::Installed() == nullptr)
            {
                fImages.reset(new AImageManager());
                AImageManager::Install(fImages.get());
            }
        }

        void TearDown() override
        {
            // Modes and dialogs close first, while the managers and settings are still installed.
            CloseEverything();
            AHardwareFileManager::Install(nullptr);
            if (fSettings)
            {
                ASystemSettings::Install(nullptr);
                fSettings.reset();
            }
            if (fImages)
            {
                AImageManager::Install(nullptr);
                fImages.reset();
            }
            fManager.reset();
            Platform::SetProgramFolder("");
        }

        AFilesystem User() const { return fManager->GetUserFilesystem(); }
        AFilesystem Factory() const { return fManager->GetApplicationDataFilesystem(); }
        std::string UserPath(const std::string& relative) const
        {
            return AHardwareFile(relative, User()).GetAbsolutePathWithoutCreating();
        }

        // A generated WAV on the user store.
        AHardwareFile Wav(const std::string& relative, const std::vector<float>& samples, int channels,
                          int bits = 16)
        {
            const AHardwareFile file(relative, User());
            // Written at 44100 Hz; a failed write is reported with its path, but the file is still
            // returned.
            EXPECT_TRUE(WaveFiles::Write(file.GetAbsolutePath(), samples, channels, 44100, bits)) << relative;
            return file;
        }
        WaveFiles::Wave Read(const AHardwareFile& file) const
        {
            return WaveFiles::Read(file.GetAbsolutePathWithoutCreating());
        }

        // ---- Input ----
        void Post(FirmwareEventType type, intptr_t data = 0, FirmwareEventModifiers modifiers = kNoModifiers)
        {
            Dispatch(AFirmwareEvent(type, AFirmwareEvent::IntData(data), 0, nullptr, modifiers));
        }
        void SoftKey(int index) { Post(FunctionButton, index); }
        // Soft key 3 answers yes and soft key 2 answers no.
        void Yes() { SoftKey(3); }
        void No() { SoftKey(2); }
        void Step(float delta, FirmwareEventModifiers modifiers = kNoModifiers)
        {
            Dispatch(AFirmwareEvent(DataStep, new DataInfo(0.0f, delta), 0, nullptr, modifiers));
        }
        void Cursor(int step) { Post(CursorStep, step); }
        void Key(int code) { Post(KeyPress, code); }
        void TypeName(const std::string& name)
        {
            // Home, then kMaxNameLength deletes, clear any name already shown before the new one
            // is typed; each byte goes through unsigned char so bytes above 127 do not become
            // negative key codes.
            Key(juce::KeyPress::homeKey);
            for (int i = 0; i < ACategorizedSaveScreen::kMaxNameLength; ++i)
                Key(juce::KeyPress::deleteKey);
            for (char c : name)
                Key(static_cast<unsigned char>(c));
        }

        // ---- What the LCD shows ----
        template <class T>
        T* Top() const
        {
            return dynamic_cast<T*>(Firmware().TopScreen());
        }
        std::string TopMessage() const
        {
            const AConfirmationScreen* confirmation = Top<AConfirmationScreen>();
            return confirmation != nullptr ? confirmation->Message() : std::string();
        }
        void DismissNotices()
        {
            // Answers yes to at most eight confirmations in a row.
            for (int guard = 0; guard < 8 && Top<AConfirmationScreen>() != nullptr; ++guard)
                Yes();
        }
        void Draw()
        {
            // The screen manager stays locked while the top screen draws into fDisplay.
            AScreenManager::ScopedLock lock(Firmware());
            if (AScreen* screen = Firmware().TopScreen())
                screen->Display(fDisplay);
        }

        // Sample mode as the main mode, started by the firmware.
        ASampleModeController* StartSampleMode()
        {
            EXPECT_TRUE(Firmware().SetMode(AModeController::Sample, false));
            Pump();
            // Null when the topmost mode controller after pumping is not sample mode.
            return Mode();
        }
        ASampleModeController* Mode() const
        {
            return dynamic_cast<ASampleModeController*>(Firmware().TopmostModeController());
        }

        // Declared first, so the temporary home outlives the file manager that uses it.
        TestSupport::TempHome fHome;
        std::unique_ptr<AHardwareFileManager> fManager;
        std::unique_ptr<ASystemSettings> fSettings;
        std::unique_ptr<AImageManager> fImages;
        ADisplay fDisplay;
    };
}
