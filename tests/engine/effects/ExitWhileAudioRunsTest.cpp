// A process that exits while the engine plays through a plug-in on a running device, as a
// program or a test that never cleans up its engine does: the plug-in libraries' exit-time
// teardown must not find the audio thread still using their plug-ins.
#include "EffectsTestSupport.h"
#include "EngineFixture.h"
#include "TempHome.h"

#include "engine/core/engine/Vozozuzu.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/effects/Effects.h"
#include "engine/effects/LadspaFX.h"
#include "engine/model/Song.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{
    // Exit codes of the child that say the setup went wrong, not the teardown.
    constexpr int kNoDevice = 2;
    constexpr int kNoPlugIn = 3;
    constexpr int kNoCycles = 4;

    // Plays through the watching plug-in on the null device, then leaves the process while
    // the device runs.
    void PlayThenExit()
    {
        EngineTest::UseDriver("PortAudio");
        D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::get_instance();
        if (engine->getAudioOutput() == nullptr || engine->getAudioOutput()->get_class_name() != "PortAudioDriver")
            _exit(kNoDevice);
        engine->setSong(EngineTest::NewSong());
        D2Urod::LadspaFX* fx = D2Urod::Effects::getInstance()->getLadspaFX(3, 0);
        if (fx == nullptr || fx->getPluginName() != "Exit Watch")
            _exit(kNoPlugIn);
        fx->setEnabled(true);
        for (int i = 0; i < 5000 && engine->getMaxProcessTime() == 0.0f; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (engine->getMaxProcessTime() == 0.0f)
            _exit(kNoCycles);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::exit(0);
    }
}

TEST(ExitWhileAudioRuns, NoPlugInIsUsedAfterItsLibraryIsTornDown)
{
    // The second case: an engine made and deleted before the plug-in's library was opened (as
    // in a process that rebuilds its engine with other plug-in folders).
    for (const bool earlierEngine : {false, true})
    {
        SCOPED_TRACE(earlierEngine ? "after an earlier engine" : "first engine");
        TestSupport::TempHome home;
        if (earlierEngine)
        {
            EffectsTest::PluginFolders stageOnly;
            EffectsTest::EffectsEngine engine;
        }
        const std::string folder = std::filesystem::path(TANDOR_EXIT_WATCH_PLUGIN).parent_path().string();
        EffectsTest::PluginFolders folders(EffectsTest::StageProgramFolder(), folder);
        // 86: the plug-in was connected or run after its library's teardown.
        EXPECT_EXIT(PlayThenExit(), ::testing::ExitedWithCode(0), "");
    }
}
