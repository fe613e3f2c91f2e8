#include "EngineFixture.h"

#include "engine/core/engine/AEngineWorker.h"
#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/sampler/Sampler.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Instrument.h"
#include "engine/model/Note.h"
#include "engine/model/Pattern.h"
#include "engine/model/PatternList.h"
#include "engine/model/Song.h"
#include "engine/sampler/ADSR.h"
#include "engine/core/engine/ANoteMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace D2Urod;
using EngineTest::PostedEvent;
using EngineTest::TakeEvents;
using EngineTest::TakeRawEvents;

namespace
{
    class ProcessCycleTest : public EngineTest::HostDrivenEngine
    {
    protected:
        // Renders one block with a steady input signal, which the sampler mixes into the
        // output once the external input is on.
        void DriveWithInput(float level, unsigned frames = 512)
        {
            std::fill(fInLeft, fInLeft + frames, level);
            std::fill(fInRight, fInRight + frames, level);
            const float* inputs[2] = {fInLeft, fInRight};
            float* outputs[2] = {fLeft, fRight};
            Engine()->PluginDrive(inputs, outputs, frames);
        }

        float fInLeft[kMaxFrames] = {};
        float fInRight[kMaxFrames] = {};
    };

    bool AllEqual(const float* buffer, unsigned frames, float value)
    {
        return std::all_of(buffer, buffer + frames, [value](float x) { return x == value; });
    }
}

TEST_F(ProcessCycleTest, BusyEngineLockGivesASilentBufferAndNothingElse)
{
    GiveSong();
    Play();
    AudioEngine::get_instance()->get_sampler()->EnableExternalInput(true);
    DriveWithInput(0.8f);
    ASSERT_FALSE(AllEqual(fLeft, 512, 0.0f));
    TakeEvents();
    const uint32_t frame = Output()->m_transport.m_nFrames;

    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        AudioEngine::get_instance()->lock("holder");
        held = true;
        while (!release)
            std::this_thread::yield();
        AudioEngine::get_instance()->unlock();
    });
    while (!held)
        std::this_thread::yield();
    std::fill(fLeft, fLeft + 512, 0.7f);
    std::fill(fRight, fRight + 512, 0.7f);
    DriveWithInput(0.8f);
    release = true;
    holder.join();

    EXPECT_TRUE(AllEqual(fLeft, 512, 0.0f));
    EXPECT_TRUE(AllEqual(fRight, 512, 0.0f));
    EXPECT_EQ(frame, Output()->m_transport.m_nFrames);
    EXPECT_TRUE(TakeEvents().empty());

    DriveWithInput(0.8f);
    EXPECT_EQ(frame + 512, Output()->m_transport.m_nFrames);
}

TEST_F(ProcessCycleTest, StoppedTransportStillMetersLiveSound)
{
    GiveSong();
    ASSERT_EQ(kEngineStateReady, Engine()->getState());
    AudioEngine::get_instance()->get_sampler()->EnableExternalInput(true);
    const uint32_t frame = Output()->m_transport.m_nFrames;
    DriveWithInput(0.8f);
    EXPECT_GT(Engine()->getMasterPeak_L(), 0.1f);
    EXPECT_GT(Engine()->getRms_R(), 0.0f);
    // Only a playing transport moves on.
    EXPECT_EQ(frame, Output()->m_transport.m_nFrames);
}

TEST_F(ProcessCycleTest, MetersRiseHoldAndFall)
{
    GiveSong();
    std::vector<float> left(44100, 0.0f);
    std::vector<float> right(44100, 0.0f);
    Globals()->m_pMainOut_L = left.data();
    Globals()->m_pMainOut_R = right.data();

    // One full-scale sample: the peak at once, held for one second ...
    left[0] = -1.0f;
    Globals()->UpdateMeters(1);
    EXPECT_FLOAT_EQ(1.0f, Engine()->getMasterPeak_L());
    left[0] = 0.0f;
    Globals()->UpdateMeters(44100);
    EXPECT_FLOAT_EQ(1.0f, Engine()->getMasterPeak_L());
    // ... then down to 1 % within the next second.
    Globals()->UpdateMeters(44100);
    EXPECT_NEAR(0.01f, Engine()->getMasterPeak_L(), 0.0005f);

    // The level reaches 99 % of a step within a millisecond and falls to 1 % of it in
    // 750 milliseconds.
    std::fill(right.begin(), right.end(), 1.0f);
    Globals()->UpdateMeters(45);
    EXPECT_GE(Engine()->getRms_R(), 0.99f);
    std::fill(right.begin(), right.end(), 0.0f);
    Globals()->UpdateMeters(33076);
    EXPECT_LE(Engine()->getRms_R(), 0.01f);
    EXPECT_GT(Engine()->getRms_R(), 0.005f);
}

TEST_F(ProcessCycleTest, OfflineRenderingHasNoTimeBudget)
{
    GiveSong();
    Play();
    Drive();
    // The host-driven driver renders at its own pace: no voice or bus is dropped for time
    // and no overrun is reported, however slow the machine.
    EXPECT_FALSE(Globals()->IsRealtimeOutput());
    EXPECT_EQ(FLT_MAX, Engine()->getMaxProcessTime());
    for (const PostedEvent& event : TakeEvents())
        EXPECT_NE(kEventProcessOverrun, event.type);
}

TEST_F(ProcessCycleTest, TheEndOfASongStopsAnOfflineDriver)
{
    // A song-mode song without a pattern sequence ends at once.
    Vozozuzu::delete_instance();
    EngineTest::UseDriver("Fake");
    Vozozuzu* engine = Vozozuzu::get_instance();
    ASSERT_EQ("FakeDriver", engine->getAudioOutput()->get_class_name());
    std::unique_ptr<Song> song = EngineTest::NewSong();
    song->set_mode(Song::SONG_MODE);
    engine->setSong(std::move(song));
    engine->getAudioOutput()->locate(5000);
    // The fake driver renders until the process function reports the end.
    engine->getAudioOutput()->play();
    EXPECT_TRUE(engine->getAudioOutput()->Stopped());
    EXPECT_EQ(0u, engine->getAudioOutput()->m_transport.m_nFrames);
}

TEST_F(ProcessCycleTest, PatternModePlaysTheCurrentPatternAndTakesTheNextOneOver)
{
    std::unique_ptr<Song> song = EngineTest::NewSong();
    auto* patterns = new PatternList();
    Pattern* first = new Pattern("first", 192);
    Pattern* second = new Pattern("second", 192);
    boost::shared_ptr<Instrument> instrument(new Instrument("5", "snare", new ADSR(0.0f, 0.0f, 1.0f, 1000.0f)));
    first->note_map.insert({10, boost::shared_ptr<Note>(new Note(instrument, boost::shared_ptr<InstrumentLayer>(), 10,
                                                                   0.9f, 0.5f, 0.5f, -1, 0.0f))});
    patterns->add(first);
    patterns->add(second);
    song->set_pattern_list(patterns);
    Engine()->setSong(std::move(song));
    Drive();
    Play();
    Engine()->sequencer_setNextPattern(1, false, false);
    TakeEvents();

    std::vector<unsigned> played;
    int patternChanges = 0;
    for (int i = 0; i < 100; ++i)  // a little over 192 ticks
    {
        Drive();
        for (const Event& event : TakeRawEvents())
        {
            ANoteMessage message;
            if (event.type == kEventNotePlayed && event.message.GetMessage(message))
                played.push_back(message.Note()->get_position());
            if (event.type == kEventPatternChanged)
                ++patternChanges;
        }
    }
    EXPECT_EQ((std::vector<unsigned>{10}), played);
    EXPECT_EQ(1, patternChanges);
    ASSERT_EQ(1u, Engine()->getCurrentPatternList()->get_size());
    EXPECT_EQ(second, Engine()->getCurrentPatternList()->get(0));
    EXPECT_EQ(0u, Engine()->getNextPatterns()->get_size());
}

TEST_F(ProcessCycleTest, TheFrameCounterWrapIsPrintedButNotByTheAudioThread)
{
    GiveSong();
    Play();
    TakeEvents();
    Output()->m_transport.m_nFrames = 4294967295u - 100u;
    testing::internal::CaptureStdout();
    Drive(512);
    // The engine's worker prints the line a few milliseconds later; a round of our own
    // prints it now unless the worker already has. Either way it lands in the capture,
    // which stays open throughout (a worker caught between taking the line and writing it
    // is given a moment).
    D2Urod::AEngineWorker::RunOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "frame counter overflow: wrapping 4294967195 to 411\n");
    EXPECT_EQ(411u, Output()->m_transport.m_nFrames.load());
}
