/*
 * Tests the Core facade against an engine built on the plugin driver. Most cases use the
 * HostDrivenEngine fixture, whose output buffers fLeft and fRight are filled only when a test
 * calls Core::PluginDrive, so each engine cycle happens exactly where the test drives one. Song
 * loading, start and stop, tempo, levels, device queries and meters are set or read through the
 * facade and then cross-checked on the engine, the sampler or the output driver. Two tests handle
 * the engine themselves: one checks that PlaySong refuses files without creating an engine, and
 * the other runs CleanUp in a child process and checks which calls still answer afterwards.
 */
#include "EngineFixture.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/Core.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/model/Song.h"
#include "engine/sampler/Sampler.h"
#include "base/errors/AEngineException.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

using namespace D2Urod;

namespace
{
    class CoreFacadeTest : public EngineTest::HostDrivenEngine
    {
    protected:
        // Runs one engine cycle of frames frames through the facade with no input channels,
        // rendering into the fixture's left and right buffers.
        void DriveThroughTheFacade(unsigned frames = 512)
        {
            float* outputs[2] = {fLeft, fRight};
            Core::PluginDrive(nullptr, outputs, frames);
        }
    };

    // Used inside the death-test child, where gtest assertions would not end the process: a failed
    // check prints what and exits with 1, which EXPECT_EXIT reports as a wrong exit code.
    void ExpectOrExit(bool condition, const char* what)
    {
        if (!condition)
        {
            std::cerr << "failed: " << what << std::endl;
            std::exit(1);
        }
    }

    // Returns true only when call throws an AEngineException whose message contains the no-engine
    // text; a normal return gives false, and exceptions of other types are not caught here.
    bool EngineExceptionThrown(void (*call)())
    {
        try
        {
            call();
        }
        catch (const AEngineException& e)
        {
            return std::string(e.what()).find("Failed to get engine instance. Sound engine.") != std::string::npos;
        }
        return false;
    }
}

TEST(CoreLifeTest, PlaySongRefusesOtherFilesWithoutBuildingAnEngine)
{
    EngineTest::UseDriver("APluginDriver");
    ASSERT_EQ(nullptr, Vozozuzu::instance_if_any());
    EXPECT_FALSE(Core::PlaySong(nullptr));
    EXPECT_FALSE(Core::PlaySong(new juce::File("/tmp/DefaultSong.D2SONG")));
    EXPECT_FALSE(Core::PlaySong(new juce::File("/tmp/DefaultSong.tnsn")));
    EXPECT_EQ(nullptr, Vozozuzu::instance_if_any());
}

TEST_F(CoreFacadeTest, PlaySongGivesThePlaceholderSongAndPlays)
{
    // The fixture starts with no song; an accepted PlaySong installs one with an empty name and
    // author at 120 BPM, and leaves the engine not stopped.
    ASSERT_EQ(nullptr, Engine()->getSong());
    // Its contents are never read: the file need not exist.
    ASSERT_TRUE(Core::PlaySong(new juce::File("/nonexistent/DefaultSong.d2song")));
    Song* song = Engine()->getSong();
    ASSERT_NE(nullptr, song);
    EXPECT_EQ("", song->get_name());
    EXPECT_EQ("", song->get_author());
    EXPECT_FLOAT_EQ(120.0f, song->m_fBPM);
    EXPECT_FALSE(Core::Stopped());
    Core::Stop();
    EXPECT_TRUE(Core::Stopped());

    // Another extension leaves the song alone; another name replaces it.
    EXPECT_FALSE(Core::PlaySong(new juce::File("/nonexistent/Other.D2SONG")));
    // Comparing pointers shows the refused call kept the very same song object.
    EXPECT_EQ(song, Engine()->getSong());
    // Only the lower-case .d2song extension is accepted, as in the first call.
    ASSERT_TRUE(Core::PlaySong(new juce::File("/nonexistent/Other.d2song")));
    EXPECT_NE(nullptr, Engine()->getSong());
    Core::Stop();
}

TEST_F(CoreFacadeTest, WaitingForTheStopEndsWithTheNextCycleOrTimesOut)
{
    GiveSong();
    // Before any start, a wait with a zero timeout succeeds at once.
    EXPECT_TRUE(Core::WaitUntilStopped(0));
    EXPECT_FALSE(Core::Playing());
    Core::Start(false);
    // The playing state is checked only after a driven cycle, since the engine acts on cycles.
    DriveThroughTheFacade();
    ASSERT_EQ(kEngineStatePlaying, Engine()->getState());
    EXPECT_TRUE(Core::Playing());
    Core::Stop();
    // No cycle runs: the engine still plays when the time is up.
    EXPECT_FALSE(Core::WaitUntilStopped(20));
    EXPECT_TRUE(Core::Playing());
    // This cycle carries out the stop, after which a zero-timeout wait succeeds and the state is
    // back to ready.
    DriveThroughTheFacade();
    EXPECT_TRUE(Core::WaitUntilStopped(0));
    EXPECT_FALSE(Core::Playing());
    EXPECT_EQ(kEngineStateReady, Engine()->getState());
}

TEST_F(CoreFacadeTest, TempoUnderTheLockAndTheTickClock)
{
    GiveSong();
    // The song from GiveSong must exist for the tempo to be stored on it.
    Core::SetBpm(90.0f);
    // Stopped: applied at once, and the lock is free again.
    EXPECT_FLOAT_EQ(90.0f, Core::Bpm());
    EXPECT_FLOAT_EQ(90.0f, Engine()->getSong()->m_fBPM);
    EXPECT_EQ("", AudioEngine::get_instance()->LockerName());
    // Frames per tick is the sample rate times 60, divided by the BPM and the ticks per beat:
    // 44100 * 60 / 90 / 96 = 306.25, so the resolution before SetPpq is 96.
    EXPECT_NEAR(44100.0f * 60.0f / 90.0f / 96.0f, Core::FramesPerTick(), 1e-3f);

    Core::SetPpq(48);
    EXPECT_EQ(48, Core::GetPpq());
    Core::SetMeasureLength(3);
    Core::SetBeatNote(2);
    EXPECT_TRUE(Core::UseInternalMetronome());
    // A null metronome is refused.
    EXPECT_FALSE(Core::SetMetronome(nullptr));
    Core::SetMetronomePos(0);
    EXPECT_EQ(0, Core::GetMetronomeTick());
}

TEST_F(CoreFacadeTest, LevelsInputAndDevices)
{
    // Fetched so the sampler's own getters can confirm what the facade setters stored.
    Sampler* sampler = AudioEngine::get_instance()->get_sampler();
    Core::SetMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(0.5f, Core::MasterVolume());
    Core::SetInputGain(0.7f);
    EXPECT_FLOAT_EQ(0.7f, Core::InputGain());
    Core::SetInputPan(0.25f);
    EXPECT_FLOAT_EQ(0.25f, Core::InputPan());
    Core::SetInputConfiguration(Sampler::kInputLeftPlusRight);
    EXPECT_EQ(Sampler::kInputLeftPlusRight, Core::InputConfiguration());
    // Both sends are set to 1, but only send 2 reads back 1; send 3 still reads 0.
    Core::SetInputFxSend(2, 1.0f);
    Core::SetInputFxSend(3, 1.0f);
    EXPECT_FLOAT_EQ(1.0f, sampler->GetInputFxSend(2));
    EXPECT_FLOAT_EQ(0.0f, sampler->GetInputFxSend(3));
    Core::EnableExternalInput(true);
    EXPECT_TRUE(sampler->ExternalInputEnabled());

    // The plugin driver reports a single placeholder device for each direction and a single rate
    // of 44100 Hz.
    EXPECT_EQ(std::vector<std::string>{"no device"}, Core::GetOutputDeviceList());
    EXPECT_EQ(std::vector<std::string>{"no device"}, Core::GetInputDeviceList());
    EXPECT_EQ(std::vector<uint32_t>{44100}, Core::GetSupportedSampleRates());
    EXPECT_EQ(44100u, Core::SampleRate());
    // SetBufferSize returns 0 here, and the output driver reports the new size.
    EXPECT_EQ(0, Core::SetBufferSize(256));
    EXPECT_EQ(256u, Output()->getBufferSize());
}

TEST_F(CoreFacadeTest, MetersFollowTheOutput)
{
    GiveSong();
    // Meters read 0 before any cycle has run.
    EXPECT_EQ(0.0f, Core::GetPeakValueL());
    // External input has to be enabled for the fed input to reach the output meters.
    AudioEngine::get_instance()->get_sampler()->EnableExternalInput(true);
    float inLeft[512];
    float inRight[512];
    std::fill(inLeft, inLeft + 512, 0.5f);
    std::fill(inRight, inRight + 512, 0.25f);
    // The left input is twice the right, so the left RMS must come out larger.
    const float* inputs[2] = {inLeft, inRight};
    float* outputs[2] = {fLeft, fRight};
    Core::PluginDrive(inputs, outputs, 512);
    EXPECT_GT(Core::GetPeakValueL(), 0.0f);
    EXPECT_GT(Core::GetPeakValueR(), 0.0f);
    EXPECT_GT(Core::GetRmsL(), Core::GetRmsR());
}

TEST(CoreCleanUpDeathTest, NoCallBringsTheEngineBack)
{
    // The threadsafe style runs the child in a fresh execution of the test binary, so the engine
    // the child builds and cleans up never affects the parent process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each check inside runs in the child; ExpectOrExit turns a failure into exit code 1, and the
    // test passes only if the child reaches std::exit(0).
    EXPECT_EXIT(
        {
            EngineTest::UseDriver("APluginDriver");
            ExpectOrExit(Core::GetEngine() != nullptr, "an engine");
            Core::CleanUp();
            ExpectOrExit(Vozozuzu::instance_if_any() == nullptr, "gone");
            ExpectOrExit(Core::IsCleanedUp(), "cleaned up");

            // Meter reads, states and the export's end answer neutrally; the rest throws.
            ExpectOrExit(Core::GetRmsL() == 0.0f && Core::GetPeakValueR() == 0.0f, "meters");
            ExpectOrExit(Core::Stopped(), "stopped");
            ExpectOrExit(Core::WaitUntilStopped(0) && !Core::Playing(), "not playing");
            ExpectOrExit(Core::SampleRate() == 0 && Core::FrameCount() == 0, "no driver");
            ExpectOrExit(!Core::TerminateExport() && Core::GetExportFrameCount() == 0, "no export");
            Core::SetMasterVolume(0.3f);
            Core::EnableExternalInput(true);
            Core::Stop();
            Core::StopAudioStreaming();
            Core::ClearPlayingNotes();
            Core::Lock("after clean-up");
            Core::Unlock();
            ExpectOrExit(EngineExceptionThrown([] { Core::GetEngine(); }), "GetEngine throws");
            ExpectOrExit(EngineExceptionThrown([] { Core::SetBpm(100.0f); }), "SetBpm throws");
            ExpectOrExit(EngineExceptionThrown([] { Core::Start(false); }), "Start throws");
            ExpectOrExit(EngineExceptionThrown([] { Core::GetOutputDeviceList(); }), "devices throw");
            ExpectOrExit(Vozozuzu::instance_if_any() == nullptr, "still gone");

            // Only the firmware's start-up builds a new one.
            ExpectOrExit(Core::StartEngine() != nullptr && !Core::IsCleanedUp(), "started again");
            Core::CleanUp();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
