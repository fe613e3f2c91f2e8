#pragma once

// Pattern mode driven through the firmware on the test thread, on kit mode's fixture: the
// staged factory store, a user store in a temporary home, and the engine on the host-driven
// driver. A one-bar pattern (a kick on every beat) is copied onto the user store.

#include "KitModeTestSupport.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AIntMessage.h"
#include "engine/core/facade/Core.h"
#include "engine/core/facade/CoreTransport.h"
#include "firmware/core/framework/AUndoManager.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/modes/pattern/APatternModeController.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/pattern/screens/AAuditionPatternScreen.h"
#include "firmware/modes/pattern/screens/AEditPatternScreen.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Song.h"

#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace PatternModeTest
{
    using namespace KitModeTest;

    class PatternModeFixture : public KitModeFixture
    {
    protected:
        void SetUp() override
        {
            KitModeFixture::SetUp();
            fBeatClock.reset(new ABeatClock());
            ABeatClock::Install(fBeatClock.get());
            fUndo.reset(new AUndoManager());
            AUndoManager::Install(fUndo.get());
            const std::string target = AHardwareFile("patterns/OneBar.tnpt", User()).GetAbsolutePath();
            std::filesystem::create_directories(std::filesystem::path(target).parent_path());
            std::filesystem::copy_file(std::string(TANDOR_E2E_FIXTURES) + "/OneBar.tnpt", target,
                                       std::filesystem::copy_options::overwrite_existing);
            // The pattern list was read before the copy.
            if (AFileList::AContext* list = fManager->GetPatternList())
            {
                list->Refresh();
                delete list;
            }
        }

        void TearDown() override
        {
            KitModeFixture::TearDown();
            ABeatClock::Install(nullptr);
            AUndoManager::Install(nullptr);
            fBeatClock.reset();
            fUndo.reset();
        }

        AHardwareFile OneBar() const { return AHardwareFile("patterns/OneBar.tnpt", User()); }
        AHardwareFile Template() const { return fManager->GetNewPattern(); }

        // Pattern mode as the main mode, started by the firmware.
        APatternModeController* StartPatternMode()
        {
            EXPECT_TRUE(Firmware().SetMode(AModeController::Pattern, false));
            Pump();
            return Pattern();
        }

        // Started, then switched to the one-bar pattern.
        APatternModeController* StartOnOneBar()
        {
            APatternModeController* mode = StartPatternMode();
            if (mode == nullptr)
                return nullptr;
            EXPECT_TRUE(mode->SelectPatternPath(OneBar()));
            mode->ForceLoad();
            Pump();
            return mode;
        }

        APatternModeController* Pattern() const
        {
            return dynamic_cast<APatternModeController*>(Firmware().TopmostModeController());
        }

        void TrackButton(FirmwareEventType type, int button, FirmwareEventModifiers modifiers = kNoModifiers)
        {
            Post(type, button, modifiers);
        }

        // The engine plays `frames` frames as its host would hand them; the sound is dropped.
        static void Render(long frames)
        {
            static float left[512];
            static float right[512];
            float* outputs[2] = {left, right};
            for (long done = 0; done < frames; done += 512)
                Core::PluginDrive(nullptr, outputs, static_cast<unsigned long>(std::min<long>(512, frames - done)));
        }
        // Plays until the transport's position has moved on by `ticks`.
        static void RenderTicks(double ticks) { Render(static_cast<long>(ticks * Core::FramesPerTick() + 0.5)); }
        // The engine gets the song the program's start gives it, so that rendering plays.
        static void GiveEngineASong()
        {
            std::unique_ptr<D2Urod::Song> song(new D2Urod::Song("", "", 120.0f, 0.0f));
            song->m_nResolution = 96;
            Core::GetEngine()->setSong(std::move(song));
            Render(512);
        }
        // Runs `action` while a host thread renders, for what waits for the engine to stop.
        template <class Action>
        static void WhileHostRenders(Action action)
        {
            std::atomic<bool> done{false};
            std::thread host([&done] {
                while (!done)
                {
                    Render(128);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
            action();
            done = true;
            host.join();
        }
        // The beat broadcast the engine-event poller sends at each beat.
        static void BeatBroadcast(int beat = 1)
        {
            ABroadcaster::BroadcastMessage(kMsgBeat, AEnvelope(new AIntMessage(beat)));
        }

        std::unique_ptr<ABeatClock> fBeatClock;
        std::unique_ptr<AUndoManager> fUndo;

        static std::string ReadFile(const std::string& path)
        {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
    };
}
