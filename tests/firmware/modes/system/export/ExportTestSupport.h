#pragma once

// Export mode as the firmware runs it, on the test thread: the system fixture (temporary home
// with its user store and settings document, settings, MIDI without devices, the engine on the
// host-driven driver) plus the beat clock, a transport, the Record and Export lamps, and a
// stand-in pattern mode that offers a real pattern to export.

#include "SystemTestSupport.h"
#include "ManualPortTimer.h"
#include "WaveFiles.h"

#include "desktop/shell/keys/ABlinkable.h"
#include "engine/core/facade/Core.h"
#include "engine/model/InstrumentList.h"
#include "firmware/core/firmware/AVozozuzuEventBroadcaster.h"
#include "firmware/leds/ALedManager.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/ATransport.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/system/AExportModeController.h"
#include "firmware/core/framework/AExportableModeController.h"
#include "firmware/modes/model/pattern/APatternExportTarget.h"
#include "firmware/lcd/screens/AWaitScreen.h"
#include "firmware/storage/ACategorizedSaveScreen.h"
#include "SamplerTestSupport.h"
#include "firmware/core/framework/AModeSwitching.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ExportTest
{
    // Pattern mode as export mode sees it: the exportable interface and the pattern target
    // over a pattern of its own, played on the firmware's transport.
    class StandInPatternMode : public ModeTest::RecordingMode,
                               public AExportableModeController,
                               public APatternExportTarget
    {
    public:
        StandInPatternMode()
            : ModeTest::RecordingMode(Pattern, nullptr, "pattern"), APatternExportTarget([this] { return &fPattern; })
        {
        }

        bool WantsChildMode(MajorMode mode) override
        {
            return mode == Export || ModeTest::RecordingMode::WantsChildMode(mode);
        }
        bool ActivateExportChild(AModeController* child) override
        {
            child->Activate();
            return true;
        }

        bool TrackHasEvents(int track) override { return fPattern.TrackHasEvents(track); }
        void SaveSoloMuteState() override
        {
            ++fSnapshots;
            fPattern.SaveSoloMuteState();
        }
        void RevertSoloMuteState() override
        {
            ++fReverts;
            fPattern.RevertSoloMuteState();
        }
        AHardwareFile GetObjectFile() override { return fPattern.Path(); }
        bool TrackIsDrumKit(int track) override { return fPattern.TrackIsDrumKit(track); }
        bool NoteHasEvents(int track, int note) override { return fPattern.NoteHasEvents(track, note); }
        void HandleSeekToBeginning() override
        {
            ++fSeeks;
            ATransport* transport = ATransport::Current();
            if (transport == nullptr)
                return;
            const bool running = transport->Started();
            if (running)
                transport->Stop(true);
            transport->SeekToBeginning();
            Core::ResetControlValues();
            if (running)
                transport->Start(false);
        }

        APattern fPattern;
        int fSnapshots = 0;
        int fReverts = 0;
        int fSeeks = 0;
    };

    class Lamp : public ABlinkable
    {
    public:
        explicit Lamp(const char* name) : ABlinkable(name) {}

    protected:
        void Blink() override {}
    };

    class Fixture : public SystemTest::Fixture
    {
    protected:
        void SetUp() override
        {
            EngineTest::UseDriver("APluginDriver");
            SystemTest::Fixture::SetUp();
            GiveSong(96, 120.0f);
            ABeatClock::SetMeasureLength(4);
            ABeatClock::SetBeatNote(2);
            ABeatClock::SetPpq(96);
            APortTimer::sFirmwareTimer = &fTimer;
            fBeatClock = std::make_unique<ABeatClock>();
            ABeatClock::Install(fBeatClock.get());
            ALedManager::Install(&fLeds);
            for (const char* name : {"Record", "Export", "Pattern"})
                fLamps.push_back(std::make_unique<Lamp>(name));
            fTransport = std::make_unique<ATransport>();
            ATransport::SetCurrent(fTransport.get());
            fParent = new StandInPatternMode();
            fParent->fPattern.SetTempo(120.0f, false);
            fParent->fPattern.SetName(AHardwareFile("patterns/Beat.tnpt", fManager->GetUserFilesystem()), false);
            fParent->fPattern.SetLive(true);
            fTransport->SetMedia(&fParent->fPattern);
            fParent->Activate();
        }

        void TearDown() override
        {
            CloseModes();
            // The stand-in parent was the main mode and is gone now.
            fParent = nullptr;
            ATransport::SetCurrent(nullptr);
            fTransport.reset();
            for (ADrumkit* kit : fKits)
                kit->ReleaseRef();
            fKits.clear();
            fLamps.clear();
            ALedManager::Install(nullptr);
            ABeatClock::Install(nullptr);
            fBeatClock.reset();
            fTimer.Stop();
            APortTimer::sFirmwareTimer = nullptr;
            SystemTest::Fixture::TearDown();
        }

        // A kit of one-shot pads on the user store: a drum kit in "drumkits", else an
        // instrument in "instruments". Each pad plays a short burst of its own level.
        ADrumkit* MakeKit(const std::string& name, bool drumKit, const std::vector<int>& pads)
        {
            ADrumkit* kit = new ADrumkit();
            kit->setName(AHardwareFile((drumKit ? "drumkits/" : "instruments/") + name + ".tnkt",
                                       fManager->GetUserFilesystem()));
            kit->setInstrumentList(new D2Urod::InstrumentList());
            for (size_t i = 0; i < pads.size(); ++i)
            {
                auto pad = SamplerTest::MakeInstrument(std::to_string(pads[i]));
                const float level = 0.1f * static_cast<float>(i + 1) + (drumKit ? 0.0f : 0.05f);
                SamplerTest::AddLayer(pad, 0, SamplerTest::MakeSample(std::vector<float>(2000, level)));
                kit->getInstrumentList()->add(pad, pads[i]);
            }
            fKits.push_back(kit);
            return kit;
        }

        // A hit on the track: note from `tick` for 12 ticks.
        void Hit(int track, int note, int tick)
        {
            ANoteEvent on(static_cast<uint32_t>(note), 1.0f, tick, -1, 0, ANoteEvent::kNoDuration);
            ANoteEvent off(static_cast<uint32_t>(note), 0.0f, tick + 12, -1, 0, ANoteEvent::kNoDuration);
            fParent->fPattern.Track(track).AddNoteEvent(on, false);
            fParent->fPattern.Track(track).AddNoteEvent(off, false);
        }

        // One bar of 4/4: a drum kit on track 0 with pads 36 and 38, an instrument on track 1.
        void OneBarPattern()
        {
            APattern& pattern = fParent->fPattern;
            pattern.AssignKitToTrack(MakeKit("Drums", true, {36, 38}), 0);
            pattern.AssignKitToTrack(MakeKit("Bass", false, {40}), 1);
            for (int track : {0, 1})
            {
                pattern.SetBarLength(track, 1, false);
                pattern.SetQuantization(track, 0, false);
            }
            Hit(0, 36, 0);
            Hit(0, 38, 96);
            Hit(0, 36, 192);
            Hit(1, 40, 288);
        }

        AExportModeController* Open()
        {
            ModeTest::Dispatch(ModeTest::Event(::ExportMode));
            return Mode();
        }
        static AExportModeController* Mode()
        {
            return dynamic_cast<AExportModeController*>(AModeSwitching::Installed()->TopmostModeController());
        }
        // Opens the mode in the given export mode, arms it and presses Play.
        AExportModeController* Start(AExportModeController::ExportMode exportMode)
        {
            AExportModeController* mode = Open();
            if (mode == nullptr)
                return nullptr;
            mode->SetExportMode(exportMode);
            Send(Record);
            Send(::Play);
            return Mode();
        }
        static void Send(FirmwareEventType type, FirmwareEventModifiers modifiers = kNoModifiers)
        {
            ModeTest::Dispatch(ModeTest::Event(type, nullptr, modifiers));
        }
        // Turns the data wheel by a step on the selected soft key.
        static void Step(float delta) { ModeTest::Dispatch(ModeTest::Event(DataStep, new DataInfo(0.0f, delta))); }
        static void SoftKey(int key)
        {
            ModeTest::Dispatch(ModeTest::Event(FunctionButton, AFirmwareEvent::IntData(key)));
        }

        template <class T>
        static T* Top()
        {
            return dynamic_cast<T*>(AFirmware::getInstance()->FirstHandler());
        }
        static std::string TopMessage()
        {
            const AConfirmationScreen* box = Top<AConfirmationScreen>();
            return box != nullptr ? box->Message() : std::string();
        }

        // Runs the engine's events and the firmware's queue until the condition holds (false
        // after a minute, so a broken run fails instead of hanging).
        bool RunUntil(const std::function<bool()>& done)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done())
            {
                if (std::chrono::steady_clock::now() > deadline)
                    return false;
                fEngineEvents.Drain(*Core::GetEventQueue());
                ModeTest::Pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return true;
        }
        // Until the name prompt shows.
        bool RunToPrompt()
        {
            return RunUntil([] { return Top<ACategorizedSaveScreen>() != nullptr; });
        }
        static void Key(int code) { ModeTest::Dispatch(ModeTest::Event(KeyPress, AFirmwareEvent::IntData(code))); }
        // Replaces the text of the prompt's selected field.
        static void TypeInField(const std::string& text)
        {
            Key(juce::KeyPress::homeKey);
            for (int i = 0; i < ACategorizedSaveScreen::kMaxNameLength; ++i)
                Key(juce::KeyPress::deleteKey);
            for (char c : text)
                Key(static_cast<unsigned char>(c));
        }
        // Answers the prompt: the name and group on the user store, or cancel (an empty name);
        // then waits for the finishing task's end.
        bool Answer(const std::string& name, const std::string& group = std::string())
        {
            ACategorizedSaveScreen* prompt = Top<ACategorizedSaveScreen>();
            if (prompt == nullptr)
                return false;
            if (name.empty())
            {
                prompt->End(ASaveLocationMixin::kCancelIndex);
            }
            else
            {
                TypeInField(name);
                Key(juce::KeyPress::tabKey);
                TypeInField(group);
                EXPECT_EQ(name, prompt->Name());
                EXPECT_EQ(group, prompt->Group());
                EXPECT_TRUE(prompt->SelectLocationWithMatchingGuid(fManager->GetUserFilesystem()));
                prompt->End(0);
            }
            ModeTest::Pump();
            return RunUntil([] { return Top<AWaitScreen>() == nullptr && Mode() != nullptr && !Mode()->Finishing(); });
        }

        std::string Samples() const { return fHome.Path() + "/Documents/Tandor/samples"; }
        // A file of the samples folder, by its path there.
        WaveFiles::Wave Read(const std::string& relative) const { return WaveFiles::Read(Samples() + "/" + relative); }
        // File names in the user store's samples folder and its groups, sorted.
        std::vector<std::string> SampleFiles() const
        {
            std::vector<std::string> names;
            if (!std::filesystem::exists(Samples()))
                return names;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(Samples()))
            {
                if (entry.is_regular_file())
                    names.push_back(std::filesystem::relative(entry.path(), Samples()).string());
            }
            std::sort(names.begin(), names.end());
            return names;
        }

        ManualPortTimer fTimer;
        std::unique_ptr<ABeatClock> fBeatClock;
        juce::ScopedJuceInitialiser_GUI fJuce;
        ALedManager fLeds;
        std::vector<std::unique_ptr<Lamp>> fLamps;
        std::unique_ptr<ATransport> fTransport;
        AVozozuzuEventBroadcaster fEngineEvents;
        std::vector<ADrumkit*> fKits;
        StandInPatternMode* fParent = nullptr;
    };
}
