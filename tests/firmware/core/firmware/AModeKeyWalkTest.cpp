// The program's firmware as it runs: started with its own parts (the engine included, in a
// home of its own), walked through every mode key on its event thread, and quit.

#include "ModeTestSupport.h"

#include "TempHome.h"

#include "firmware/core/events/AEventAction.h"
#include "firmware/modes/effects/AEffectsModeController.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "engine/core/facade/CorePluginMode.h"
#include "base/xml/XmlFile.h"
#include "platform/PlatformPaths.h"

#include <tinyxml.h>

#include "engine/core/facade/Core.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace ModeTest;
using Mode = AModeController::MajorMode;

namespace
{
    // Taken by the firmware's own actions once everything queued before it was dispatched; it
    // passes dialogs, so a wait screen does not hold it.
    class Barrier : public AEventAction
    {
    public:
        explicit Barrier(std::shared_ptr<std::promise<void>> reached)
            : AEventAction(SongDataLoadComplete), fReached(std::move(reached))
        {
        }

    protected:
        bool ExecuteImpl(const AFirmwareEvent&) override
        {
            fReached->set_value();
            return true;
        }

    private:
        std::shared_ptr<std::promise<void>> fReached;
    };

    // Posts the key and waits until the event thread has dealt with it and what it queued.
    bool Press(const AFirmwareEvent& key)
    {
        Firmware().AddEvent(key);
        for (int round = 0; round < 2; ++round) // a mode change queues its own events
        {
            auto reached = std::make_shared<std::promise<void>>();
            std::future<void> done = reached->get_future();
            Firmware().EventActions().AddAction(new Barrier(reached));
            Firmware().AddEvent(Event(SongDataLoadComplete));
            if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                return false;
        }
        return true;
    }

    // Asks for the shutdown and waits for the event thread to end.
    bool Quit()
    {
        Firmware().Shutdown(false, 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Firmware().EventThreadRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !Firmware().EventThreadRunning();
    }

    struct Step
    {
        const char* what;
        AFirmwareEvent key;
        std::vector<Mode> chain;
        std::string title;
    };

    // The program as staged by the build, with its factory store (the metronome's click).
    // The firmware's clean-up closes the engine for good; the tests after this one find it
    // as a fresh process does.
    struct StagedProgram
    {
        StagedProgram() { Platform::SetProgramFolder(TANDOR_TEST_STAGE_DIR "/bin"); }
        ~StagedProgram()
        {
            Platform::SetProgramFolder("");
            Core::Reopen();
        }
    };
}

TEST(AModeKeyWalk, TheProgramStartsVisitsEveryModeAndQuitsCleanly)
{
    TestSupport::TempHome home;
    StagedProgram program;
    CloseEverything();
    // The desktop program, which leaves plug-in mode first (song export is refused in it).
    Core::DisablePluginMode();
    ASSERT_TRUE(Firmware().Initialize());
    Firmware().StartInitialMode();
    ASSERT_TRUE(Press(Event(Redraw)));
    EXPECT_EQ(std::vector<Mode>({AModeController::Pattern}), Chain());
    EXPECT_NE(nullptr, Firmware().TopScreen());

    const FirmwareEventModifiers edit = kEditButtonPressed;
    const AModeController::MajorMode P = AModeController::Pattern;
    const Step walk[] = {
        {"Mixx", Event(MixxMode), {P, AModeController::Mixx}, ""},
        {"volume over Mixx", Event(VolumeButton), {P, AModeController::Mixx, AModeController::Volume}, ""},
        {"volume closed", Event(Exit), {P, AModeController::Mixx}, ""},
        {"Mixx closed by its key", Event(MixxMode), {P}, ""},
        {"export", Event(ExportMode), {P, AModeController::Export}, ""},
        {"export closed", Event(Exit), {P}, ""},
        {"delay", Event(EffectMode, "delay", edit), {P, AModeController::DelayBus}, ""},
        {"reverb", Event(EffectMode, "reverb", edit), {P, AModeController::ReverbBus}, ""},
        {"freak", Event(EffectMode, "freak", edit), {P, AModeController::FreakBus}, ""},
        {"compEq", Event(EffectMode, "compEq", edit), {P, AModeController::CompEqBus}, ""},
        {"effects closed", Event(Exit), {P}, ""},
        {"bus switched on", Event(EffectMode, "delay"), {P}, ""},
        {"bus switched off", Event(EffectMode, "delay"), {P}, ""},
        {"system", Event(SystemMode), {P, AModeController::System}, ""},
        {"system left by its soft key", Event(FunctionButton, AFirmwareEvent::IntData(3)), {P}, ""},
        {"browser", Event(BrowseMode), {P, AModeController::Browser}, ""},
        {"browser closed", Event(Exit), {P}, ""},
        {"samples browser refused", Event(SampleBrowseMode), {P}, ""},
        {"volume", Event(VolumeButton), {P, AModeController::Volume}, ""},
        {"song replaces the whole chain", Event(SongMode), {AModeController::Song}, ""},
        {"export of the song", Event(ExportMode), {AModeController::Song, AModeController::Export}, ""},
        {"song again", Event(Exit), {AModeController::Song}, ""},
        {"kit", Event(KitMode), {AModeController::Kit}, ""},
        {"instrument", Event(InstrumentMode), {AModeController::Instrument}, ""},
        {"sample", Event(SampleMode), {AModeController::Sample}, ""},
        {"system over sample", Event(SystemMode), {AModeController::Sample, AModeController::System}, ""},
        {"pattern", Event(PatternMode), {P}, ""},
        {"song at last", Event(SongMode), {AModeController::Song}, ""},
    };
    for (const Step& step : walk)
    {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(Press(step.key));
        EXPECT_EQ(step.chain, Chain());
        if (step.title.empty()) // a mode with a screen of its own
            EXPECT_NE(nullptr, Firmware().TopScreen());
        else
            EXPECT_EQ(step.title, LcdTitle());
        EXPECT_FALSE(Firmware().DialogOnTop());
    }
    EXPECT_FALSE(AEffectsModeController::IsBusEnabled("delay"));
    // An effect key alone switches its bus on the effect manager, and back.
    ASSERT_TRUE(Press(Event(EffectMode, "reverb")));
    EXPECT_TRUE(AEffectsModeController::IsBusEnabled("reverb"));
    ASSERT_TRUE(Press(Event(EffectMode, "reverb")));
    EXPECT_FALSE(AEffectsModeController::IsBusEnabled("reverb"));

    // The LCD shows the top mode's screen.
    ASSERT_NE(nullptr, Firmware().LockFrameBuffer());
    Firmware().UpdateFrameBuffer();
    Firmware().UnlockFrameBuffer();

    ASSERT_TRUE(Quit());
    EXPECT_EQ(nullptr, Firmware().FirstHandler()); // every mode has left
    EXPECT_TRUE(Firmware().GetInitializationErrors().empty());
    Firmware().CleanUp();
    EXPECT_FALSE(Firmware().IsInitialized());
    EXPECT_EQ(nullptr, AFirmware::SystemSettingsSingleton());

    // The settings document keeps the main mode, and the next start comes up in it.
    TiXmlDocument document;
    std::string error;
    const std::string path = Platform::SettingsDocumentPath(Core::IsPluginMode() ? "plugIn." : "");
    ASSERT_TRUE(XmlFile::Load(path, document, error)) << path << ": " << error;
    const TiXmlElement* node = document.RootElement()->FirstChildElement(AFirmware::kPersistentSettingsNode);
    ASSERT_NE(nullptr, node);
    ASSERT_NE(nullptr, node->FirstChildElement("LastMode"));
    EXPECT_STREQ("Song", node->FirstChildElement("LastMode")->GetText());
    // The data folder the system settings keep: the user store moves there at the next start.
    TiXmlElement* system = document.RootElement()->FirstChildElement(ASystemSettings::kPersistentSettingsNode);
    ASSERT_NE(nullptr, system);
    TiXmlElement* folder = system->FirstChildElement("DataFolderPath");
    ASSERT_NE(nullptr, folder);
    EXPECT_STREQ((home / "Documents/Tandor").c_str(), folder->GetText());
    system->RemoveChild(folder);
    TiXmlElement moved("DataFolderPath");
    moved.InsertEndChild(TiXmlText(home / "Music/Tandor"));
    ASSERT_TRUE(std::filesystem::create_directories(home / "Music/Tandor")); // a saved folder must exist
    system->InsertEndChild(moved);
    ASSERT_TRUE(XmlFile::Save(path, document, error)) << error;

    ASSERT_TRUE(Firmware().Initialize()) << ::testing::PrintToString(Firmware().GetInitializationErrors());
    Firmware().StartInitialMode();
    ASSERT_TRUE(Press(Event(Redraw)));
    EXPECT_EQ(std::vector<Mode>({AModeController::Song}), Chain());
    ASSERT_NE(nullptr, AFirmware::HardwareFileManagerSingleton());
    EXPECT_EQ(home / "Music/Tandor", AFirmware::HardwareFileManagerSingleton()->UserDataPath());
    EXPECT_EQ(home / "Music/Tandor", AFirmware::HardwareFileManagerSingleton()->GetUserFilesystem().GetMountInfo());
    ASSERT_TRUE(Quit());
    Firmware().CleanUp();
}

// The LCD paints on the GUI thread while the modes' handlers change their screens' texts and
// tables on the event thread: the paint copies the frames the event thread finished and reads
// no widget (under ThreadSanitizer, a paint that draws the widgets itself shows as a race).
TEST(AModeKeyWalk, TheLcdPaintsWhileModesChangeTheirScreens)
{
    TestSupport::TempHome home;
    StagedProgram program;
    CloseEverything();
    ASSERT_TRUE(Firmware().Initialize());
    Firmware().StartInitialMode();
    ASSERT_TRUE(Press(Event(Redraw)));

    std::atomic<bool> stop{false};
    std::atomic<int> paints{0};
    std::thread gui([&] {
        while (!stop.load())
        {
            if (Firmware().LockFrameBuffer() != nullptr)
            {
                Firmware().UpdateFrameBuffer();
                Firmware().UnlockFrameBuffer();
                ++paints;
            }
            std::this_thread::yield();
        }
    });
    bool handled = true;
    for (int round = 0; round < 3 && handled; ++round)
    {
        const AFirmwareEvent keys[] = {Event(MixxMode),   Event(MixxMode), Event(SystemMode),
                                       Event(FunctionButton, AFirmwareEvent::IntData(3)),
                                       Event(SongMode),   Event(KitMode),  Event(SampleMode),
                                       Event(PatternMode)};
        for (const AFirmwareEvent& key : keys)
            handled = handled && Press(key);
    }
    stop = true;
    gui.join();
    EXPECT_TRUE(handled);
    EXPECT_GT(paints.load(), 0);
    EXPECT_NE(nullptr, Firmware().TopScreen());
    ASSERT_TRUE(Quit());
    Firmware().CleanUp();
}
