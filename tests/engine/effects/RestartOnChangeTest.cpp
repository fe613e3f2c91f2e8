// Control inputs a plug-in cannot follow while it runs: it reads a copy, and is restarted
// when the value changes. TAP Reflector's fragment length is one: made shorter while the
// plug-in runs, its run can loop for ever on the audio thread, holding the engine lock, and
// stopping the sequencer then waits for that lock for ever.
#include "AudioThreadAllocations.h"
#include "EffectsTestSupport.h"
#include "TestPluginCounters.h"

#include "engine/core/engine/Vozozuzu.h"
#include "engine/effects/AEffectManager.h"
#include "engine/effects/AEffectProperty.h"
#include "engine/effects/ATempoSyncProperty.h"
#include "engine/effects/Effects.h"
#include "engine/effects/LadspaControlPort.h"
#include "engine/effects/LadspaFX.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AFloatMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

using D2Urod::Effects;
using D2Urod::LadspaControlPort;
using D2Urod::LadspaFX;
using EffectsApi::AEffectManager;
using EffectsApi::AEffectProperty;
using EffectsTest::LoadedPluginCounters;
using EffectsTest::TestPluginPath;

namespace
{
    TestPluginCounters& StereoCounters()
    {
        TestPluginCounters* counters = LoadedPluginCounters(TestPluginPath());
        if (counters == nullptr)
            std::abort();
        return counters[0];
    }

    LadspaControlPort* Port(LadspaFX* fx, const std::string& name)
    {
        if (fx == nullptr)
            return nullptr;
        for (LadspaControlPort* port : fx->inputControlPorts)
        {
            if (port->sName == name)
                return port;
        }
        return nullptr;
    }

    // Runs the scenario on a thread of its own. One still running after the limit hangs:
    // a thread caught in a plug-in cannot be stopped, so the program ends with a message.
    void EndsWithin(std::chrono::seconds limit, const std::function<void()>& scenario)
    {
        std::packaged_task<void()> task(scenario);
        std::future<void> done = task.get_future();
        std::thread runner(std::move(task));
        if (done.wait_for(limit) != std::future_status::ready)
        {
            std::fprintf(stderr, "The scenario still runs after %lld s: it hangs.\n",
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(3);
        }
        runner.join();
        done.get();
    }

    // The stereo test plug-in, its "Gain" (port 7) restarting it, run on four frames.
    class RestartingGain : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            fFx.reset(LadspaFX::load(TestPluginPath(), "test_stereo", 44100));
            ASSERT_NE(fFx, nullptr);
            fGain = Port(fFx.get(), "Gain");
            fMiddle = Port(fFx.get(), "Middle");
            ASSERT_NE(fGain, nullptr);
            fGain->fControlValue = 2.0f;
            fFx->restartOnChange(fGain->m_nPortIndex);
            fFx->connectAudioPorts(fIn, fIn, fOutL, fOutR);
            fFx->activate();
        }

        // Runs once; returns the restarts it made and the gain the plug-in applied.
        std::pair<int, float> Run()
        {
            const int before = StereoCounters().activate;
            const int deactivations = StereoCounters().deactivate;
            fFx->processFX(4);
            EXPECT_EQ(StereoCounters().activate - before, StereoCounters().deactivate - deactivations)
                << "each restart deactivates before it activates";
            return {StereoCounters().activate - before, fOutL[0]};
        }

        std::unique_ptr<LadspaFX> fFx;
        LadspaControlPort* fGain = nullptr;
        LadspaControlPort* fMiddle = nullptr;
        float fIn[4] = {1, 1, 1, 1};
        float fOutL[4] = {};
        float fOutR[4] = {};
    };
}

TEST_F(RestartingGain, AChangeRestartsThePluginBeforeItsNextRunOnlyOnce)
{
    using Ports = LadspaControlPort&;
    struct Step
    {
        const char* what;
        std::function<void(Ports gain, Ports middle)> change;
        int restarts;
        float gain;
    };
    const Step steps[] = {
        {"the first run", [](Ports, Ports) {}, 0, 2.0f},
        {"the value raised", [](Ports gain, Ports) { gain.fControlValue = 3.0f; }, 1, 3.0f},
        {"nothing changed", [](Ports, Ports) {}, 0, 3.0f},
        {"the value lowered", [](Ports gain, Ports) { gain.fControlValue = 0.5f; }, 1, 0.5f},
        {"another port changed", [](Ports, Ports middle) { middle.fControlValue = 7.0f; }, 0, 0.5f},
        {"changed and changed back", [](Ports gain, Ports) { gain.fControlValue = 1.0f; gain.fControlValue = 0.5f; }, 0, 0.5f},
        {"a NaN", [](Ports gain, Ports) { gain.fControlValue = NAN; }, 1, NAN},
        {"the NaN again", [](Ports, Ports) {}, 0, NAN},
    };
    for (const Step& step : steps)
    {
        step.change(*fGain, *fMiddle);
        const auto [restarts, gain] = Run();
        EXPECT_EQ(restarts, step.restarts) << step.what;
        if (std::isnan(step.gain))
            EXPECT_TRUE(std::isnan(gain)) << step.what;
        else
            EXPECT_EQ(gain, step.gain) << step.what;
    }
}

TEST_F(RestartingGain, APortConnectedElsewhereRestartsWhenItsSourceChanges)
{
    // As the right instance of a mono bus reads the left instance's controls.
    float source = 4.0f;
    fFx->connectControlPort(fGain->m_nPortIndex, &source);
    EXPECT_EQ(Run(), std::make_pair(0, 4.0f)) << "the copy is taken on connecting";
    source = 1.5f;
    EXPECT_EQ(Run(), std::make_pair(1, 1.5f));
    fGain->fControlValue = 9.0f;
    EXPECT_EQ(Run(), std::make_pair(0, 1.5f)) << "the port's own value is no longer read";
}

TEST_F(RestartingGain, AnInactivePluginIsNeitherRestartedNorRun)
{
    fFx->deactivate();
    const int runs = StereoCounters().run;
    fGain->fControlValue = 3.0f;
    EXPECT_EQ(Run().first, 0);
    EXPECT_EQ(StereoCounters().run, runs);
    fFx->activate();
    EXPECT_EQ(Run(), std::make_pair(0, 3.0f)) << "activating started it on the new value";
}

TEST(RestartOnChangeTest, OnlyControlInputsCanRestartThePlugin)
{
    std::unique_ptr<LadspaFX> fx(LadspaFX::load(TestPluginPath(), "test_stereo", 44100));
    ASSERT_NE(fx, nullptr);
    for (unsigned long port : {8ul, 10ul, 12ul, 99ul})  // audio in, audio out, control out, none
    {
        fx->restartOnChange(port);
        EXPECT_FALSE(fx->restartsOnChange(port)) << port;
    }
    fx->restartOnChange(0);
    EXPECT_TRUE(fx->restartsOnChange(0));
}

// The reflector on the extra-effect bus, its length synced to eighth notes: tempo changes
// move the length both ways while it runs; then the sequencer stops and the engine goes.
TEST(ReflectorTempoSyncTest, TempoChangesWhilePlayingThenStopAndTeardownEnd)
{
    EffectsTest::PluginFolders folders;
    EndsWithin(std::chrono::seconds(300), [] {
        std::unique_ptr<EffectsTest::EffectsEngine> engine(new EffectsTest::EffectsEngine(44100, 512));
        AEffectManager* manager = AEffectManager::GetInstance();
        ASSERT_TRUE(manager->SelectFreakEffect("TAP Reflector"));
        manager->EnableEffect(EffectsApi::kFreakEffectSlot, true);
        LadspaFX* left = Effects::getInstance()->getLadspaFX(EffectsApi::kFreakEffectSlot, 0);
        ASSERT_NE(left, nullptr);
        ASSERT_EQ(left->getPluginLabel(), "tap_reflector");
        LadspaControlPort* port = Port(left, "Length");
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(left->restartsOnChange(port->m_nPortIndex));

        AEffectProperty* length = nullptr;
        for (AEffectProperty* property : manager->EffectPluginProperties(EffectsApi::kFreakEffectSlot))
        {
            if (property->GetName() == "Length")
                length = property;
        }
        ASSERT_NE(length, nullptr);
        EffectsApi::ATempoSyncProperty sync(length);
        sync.SetValue(2.0f);

        engine->UseInput();
        engine->Engine()->sequencer_play();
        const std::vector<float> input = EffectsTest::TestSignal(44100 / 2, 44100, 220.0, 0.3f, 7);
        // Sized once: rendering into them again allocates nothing.
        std::vector<float> outL(input.size()), outR(input.size());
        // Each tempo's length in milliseconds is 30000 / tempo, within the port's 20 to 1600.
        for (const float tempo : {50.0f, 120.0f, 40.0f, 300.0f, 60.0f, 200.0f, 45.0f, 160.0f})
        {
            ABroadcaster::BroadcastMessage(kMsgTempo, AEnvelope(new AFloatMessage(tempo)));
            EXPECT_FLOAT_EQ(LadspaControlPort::Load(&port->fControlValue), 30000.0f / tempo) << tempo;
            EffectsTest::AllocationCounter counting;
            const long allocations = EffectsTest::AllocationCounter::Total();
            engine->Render(input, input, outL, outR);
            EXPECT_EQ(EffectsTest::AllocationCounter::Total(), allocations) << "restarting allocates nothing";
        }
        engine->Engine()->sequencer_stop();
        engine.reset();
    });
}
