// Who holds the engine lock, and for how many audio cycles: the cycle only tries the lock; while
// another thread holds it whole the cycle goes out silent, while it holds only the sequencer's
// part the cycle plays its voices on. Setting a song restarts the effect buses, whose plug-ins
// may take long to start; that work happens away from the lock, which is held only to exchange
// what was prepared. Cycles are counted, never time.

#include "EngineFixture.h"
#include "EngineLockRecorder.h"
#include "PacedAudioThread.h"
#include "RealtimeCounter.h"
#include "SamplerTestSupport.h"
#include "SanitizedBuild.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/core/facade/Core.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/effects/Effects.h"
#include "engine/effects/LadspaFX.h"
#include "engine/model/Song.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace D2Urod;

namespace
{
class EngineLockHoldTest : public EngineTest::HostDrivenEngine
{
protected:
    void SetUp() override
    {
        // The staged program's folder: its plug-in folder holds the compressor bus's.
        Platform::SetProgramFolder(TANDOR_TEST_STAGE_DIR "/bin");
        EngineTest::HostDrivenEngine::SetUp();
        GiveSong();
    }
    void TearDown() override
    {
        EngineTest::HostDrivenEngine::TearDown();
        Platform::SetProgramFolder("");
    }

};
}

TEST_F(EngineLockHoldTest, ASongIsSetWithoutSilencingTheAudioWhileTheBusesRestart)
{
    Effects* effects = Effects::getInstance();
    for (int bus = 0; bus < Effects::kBusCount; ++bus)
        ASSERT_NE(nullptr, effects->getLadspaFX(bus, 0)) << "bus " << bus << " has no plug-in";

    TestSupport::EngineLockRecorder recorder(Globals());
    const uint32_t busyBefore = Globals()->m_nBusyCycles.load();
    TestSupport::PacedAudioThread audio([this](unsigned frames) { Drive(frames); });
    const long start = audio.Cycles();
    for (int round = 0; round < 12; ++round)
    {
        Engine()->setSong(EngineTest::NewSong(96, round % 2 == 0 ? 120.0f : 133.0f));
        audio.Await(100);
    }
    audio.Stop();
    const long cycles = audio.Cycles() - start;
    const long silent = static_cast<long>(Globals()->m_nBusyCycles.load() - busyBefore);

    EXPECT_EQ(12, recorder.Of("audioEngine_setSong").holds);
    if (!TestSupport::kSanitizedBuild)
    {
        EXPECT_LE(silent * 1000, cycles) << silent << " of " << cycles << " cycles went out silent; the holders:\n"
                                         << recorder.Report();
    }
    // The buses play on with their plug-ins started.
    for (int bus = 0; bus < Effects::kBusCount; ++bus)
    {
        LadspaFX* fx = effects->getLadspaFX(bus, 0);
        ASSERT_NE(nullptr, fx) << "bus " << bus;
        EXPECT_TRUE(fx->isActive()) << "bus " << bus;
    }
}

// A holder of the engine part only (the sequencer's state) lets the cycle play the voices on:
// the held voice sounds, a note sent meanwhile from another thread starts, and time stands
// still (no frame counted, as for a silent buffer). A holder of the whole lock silences the
// cycle, which is counted.
TEST_F(EngineLockHoldTest, BesideASequencerHolderTheVoicesPlayOnAndTimeStandsStill)
{
    Play();
    boost::shared_ptr<Instrument> held(new Instrument("held", "held", new ADSR(0.0f, 0.0f, 1.0f, 0.0f)));
    held->set_trigger_mode(Instrument::kTriggerGate);
    held->set_layer(boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(SamplerTest::MakeSample(
                        SamplerTest::Constant(512, 0.25f), {}, 44100, true, 0, 512))),
                    0);
    boost::shared_ptr<Instrument> hit(new Instrument("hit", "hit", new ADSR(0.0f, 0.0f, 1.0f, 0.0f)));
    hit->set_layer(boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(SamplerTest::MakeSample(
                       SamplerTest::Constant(64, 1.0f)))),
                   0);
    Core::TriggerInstrument(held, 1.0f, 0, 0.0f, 2, 0, nullptr);
    Drive(256);
    const float level = fLeft[255];
    ASSERT_GT(level, 0.0f);

    struct Case
    {
        const char* holder;
        bool wholeLock;
        bool sounds;
    };
    const Case cases[] = {{"sequencer part", false, true}, {"whole lock", true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.holder);
        const uint32_t busy = Globals()->m_nBusyCycles.load();
        const uint32_t played = Globals()->m_nHeldCycles.load();
        const uint32_t frames = Output()->m_transport.m_nFrames.load();
        std::atomic<bool> taken{false};
        std::atomic<bool> release{false};
        std::thread holder([&] {
            AudioEngine* engine = AudioEngine::get_instance();
            if (c.wholeLock)
                engine->lock("test holder");
            else
                engine->LockSequencer("test holder");
            // A pad meanwhile, from another thread.
            Core::TriggerInstrument(hit, 1.0f, 0, 0.0f, 3, 0, nullptr);
            taken = true;
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (c.wholeLock)
                engine->unlock();
            else
                engine->UnlockSequencer();
        });
        while (!taken.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        for (int block = 0; block < 4; ++block)
        {
            Drive(256);
            EXPECT_EQ(c.sounds ? level : 0.0f, fLeft[200]) << block;
            // The hit's 64 frames in the first buffer only.
            EXPECT_EQ(c.sounds && block == 0 ? level + 1.0f * SamplerTest::Gain() : c.sounds ? level : 0.0f,
                      fLeft[10])
                << block;
        }
        release = true;
        holder.join();
        EXPECT_EQ(frames, Output()->m_transport.m_nFrames.load());
        EXPECT_EQ(busy + (c.sounds ? 0u : 4u), Globals()->m_nBusyCycles.load());
        EXPECT_EQ(played + (c.sounds ? 4u : 0u), Globals()->m_nHeldCycles.load());
        // Afterwards the cycle runs whole again, and the clock goes on.
        Drive(256);
        EXPECT_EQ(level, fLeft[200]);
        EXPECT_EQ(frames + 256u, Output()->m_transport.m_nFrames.load());
    }
}
