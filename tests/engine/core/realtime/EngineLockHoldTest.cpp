// Who holds the engine lock, and for how many audio cycles: the cycle only tries the lock and
// goes out silent while another thread holds it. Setting a song restarts the effect buses, whose
// plug-ins may take long to start; that work happens away from the lock, which is held only to
// exchange what was prepared. Cycles are counted, never time.

#include "EngineFixture.h"
#include "EngineLockRecorder.h"
#include "PacedAudioThread.h"
#include "RealtimeCounter.h"
#include "SanitizedBuild.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/Vozozuzu.h"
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
