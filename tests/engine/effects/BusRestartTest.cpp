// Setting a song starts the effect buses afresh. A plug-in may take long to start, and the audio
// cycle goes out silent while another thread holds the engine lock: the new plug-in handles are
// made and activated away from the lock, which is held only to exchange them.

#include "EffectsTestSupport.h"
#include "EngineFixture.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/effects/Effects.h"
#include "engine/effects/LadspaFX.h"
#include "engine/model/Song.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <thread>
#include <vector>

using D2Urod::Effects;
using D2Urod::LadspaFX;

namespace
{
    // Whether the engine lock was held at each activation of a test plug-in: another thread
    // tries it.
    std::vector<bool> gLockedAtActivation;

    void RecordLock()
    {
        bool locked = false;
        std::thread probe([&locked] {
            D2Urod::AudioEngine* engine = D2Urod::AudioEngine::get_instance();
            locked = !engine->try_lock("BusRestartTest");
            if (!locked)
                engine->unlock();
        });
        probe.join();
        gLockedAtActivation.push_back(locked);
    }
}

TEST(BusRestartTest, SettingASongStartsThePlugInsAfreshAwayFromTheEngineLock)
{
    EffectsTest::PluginFolders folders;
    EffectsTest::EffectsEngine engine;
    const std::string path = EffectsTest::TestPluginPath();
    for (int bus : {0, 2})
    {
        LadspaFX* fx = LadspaFX::load(path, "test_stereo", 44100);
        ASSERT_NE(nullptr, fx);
        fx->activate();
        Effects::getInstance()->setLadspaFXStereo(fx, bus);
        fx->setEnabled(true);
    }
    void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(nullptr, library);
    auto* hook = static_cast<TestPluginActivateHook*>(dlsym(library, "gTestPluginOnActivate"));
    TestPluginCounters* counters = EffectsTest::LoadedPluginCounters(path);
    ASSERT_NE(nullptr, hook);
    ASSERT_NE(nullptr, counters);
    const int activated = counters[0].activate;
    const int cleaned = counters[0].cleanup;
    gLockedAtActivation.clear();
    *hook = RecordLock;

    engine.Engine()->setSong(EngineTest::NewSong());
    *hook = nullptr;

    // Both instances started afresh, each on a new handle; the old handles went.
    EXPECT_EQ(activated + 2, counters[0].activate);
    EXPECT_EQ(cleaned + 2, counters[0].cleanup);
    ASSERT_EQ(2u, gLockedAtActivation.size());
    for (bool locked : gLockedAtActivation)
        EXPECT_FALSE(locked) << "a plug-in was started under the engine lock";
    for (int bus : {0, 2})
    {
        LadspaFX* fx = Effects::getInstance()->getLadspaFX(bus, 0);
        ASSERT_NE(nullptr, fx);
        EXPECT_TRUE(fx->isActive());
        EXPECT_TRUE(fx->isEnabled());
    }
    dlclose(library);
}
