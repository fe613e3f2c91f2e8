// The whole firmware started the way the program starts it (its own parts, the engine on the
// silent ALSA device, the staged factory store), with kit mode saved as the last mode: it comes
// up in kit mode with a factory kit, and a pad sounds through the engine at once.

#include "TempHome.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/Core.h"
#include "engine/core/facade/CorePluginMode.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/sampler/Sampler.h"
#include "firmware/core/events/AEventAction.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/kit/mode/AKitModeController.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace
{
    AFirmware& Firmware()
    {
        return *AFirmware::getInstance();
    }

    // Taken by the firmware once everything queued before it was dispatched.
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

    // Waits until the event thread has dealt with what is queued (twice: a mode change queues
    // events of its own).
    bool Settle()
    {
        for (int round = 0; round < 3; ++round)
        {
            auto reached = std::make_shared<std::promise<void>>();
            std::future<void> done = reached->get_future();
            Firmware().EventActions().AddAction(new Barrier(reached));
            Firmware().AddEvent(AFirmwareEvent(SongDataLoadComplete, nullptr, 0, nullptr, kNoModifiers));
            if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
                return false;
        }
        return true;
    }

    bool Quit()
    {
        Firmware().Shutdown(false, 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Firmware().EventThreadRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !Firmware().EventThreadRunning();
    }

    struct StagedProgram
    {
        StagedProgram() { Platform::SetProgramFolder(TANDOR_STAGE_PROGRAM_FOLDER); }
        ~StagedProgram() { Platform::SetProgramFolder(""); }
    };
}

TEST(KitModeStartup, TheProgramStartsInKitModeWithAFactoryKitAndAPadSoundsAtOnce)
{
    TestSupport::TempHome home;
    StagedProgram program;
    ASSERT_TRUE(TestSupport::WriteTextFile(Platform::SettingsDocumentPath(Core::IsPluginMode() ? "plugIn." : ""),
                                           "<SimTandorSettings><AFirmware><LastMode>Kit</LastMode></AFirmware>"
                                           "</SimTandorSettings>"));
    ASSERT_TRUE(Firmware().Initialize()) << ::testing::PrintToString(Firmware().GetInitializationErrors());
    Firmware().StartInitialMode();
    ASSERT_TRUE(Settle());

    AModeController* topmost = Firmware().TopmostModeController();
    ASSERT_NE(nullptr, topmost);
    auto* kitMode = dynamic_cast<AKitModeController*>(topmost);
    ASSERT_NE(nullptr, kitMode) << topmost->ModeName();
    EXPECT_EQ(AModeController::Kit, kitMode->GetModeType());
    EXPECT_FALSE(kitMode->IsInstrumentMode());
    EXPECT_EQ(AKitModeController::kAuditionScreen, kitMode->CurrentScreenIndex());
    EXPECT_FALSE(Firmware().DialogOnTop());
    ADrumkit* kit = kitMode->Kit();
    ASSERT_NE(nullptr, kit);
    EXPECT_TRUE(AHardwareFileManager::IsFactoryFilesystem(kit->GetFile().GetFilesystem()));
    EXPECT_EQ("drumkits/", kit->GetFile().GetRelativePath().substr(0, 9));
    EXPECT_NE(AKitModeController::DefaultKit(), kit->GetFile()); // a real kit, not the blank one
    const boost::shared_ptr<D2Urod::Instrument> pad0 = kit->InstrumentForNote(0, false);
    ASSERT_TRUE(pad0);
    ASSERT_TRUE(kit->LayerHasSample(0, 0));

    // A panel pad: offered on the caller's thread first, then queued, as the panel does.
    Firmware().HandleRealtimeEvent(AFirmwareEvent(PadPress, new PadInfo{0, 127}, 0, nullptr, kNoModifiers));
    EXPECT_EQ(std::vector<unsigned long>{0}, kitMode->NotePlayer().SoundingNotes());
    EXPECT_EQ(1, kitMode->NotePlayer().Strikes(0));
    // The engine took the note: a voice plays it or the output level has already moved. A
    // host-driven engine (plug-in mode) renders when its host asks: the test asks, as a host
    // would; a device's engine renders by itself.
    bool sounded = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    float left[256] = {};
    float right[256] = {};
    float* outputs[2] = {left, right};
    while (!sounded && std::chrono::steady_clock::now() < deadline)
    {
        if (Core::IsPluginMode())
            Core::PluginDrive(nullptr, outputs, 256);
        sounded = D2Urod::AudioEngine::get_instance()->get_sampler()->NumPlayingNotes() > 0 ||
                  Core::GetPeakValueL() > 0.0f || Core::GetPeakValueR() > 0.0f;
        if (!sounded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(sounded);
    Firmware().AddEvent(AFirmwareEvent(PadPress, new PadInfo{0, 127}, 0, nullptr, kNoModifiers));
    Firmware().HandleRealtimeEvent(AFirmwareEvent(PadRelease, new PadInfo{0, 0}, 0, nullptr, kNoModifiers));
    Firmware().AddEvent(AFirmwareEvent(PadRelease, new PadInfo{0, 0}, 0, nullptr, kNoModifiers));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(kitMode->NotePlayer().SoundingNotes().empty());

    ASSERT_TRUE(Quit());
    EXPECT_EQ(nullptr, Firmware().FirstHandler());
    Firmware().CleanUp();
}
