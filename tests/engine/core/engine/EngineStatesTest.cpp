/*
 * Drives the Vozozuzu engine through its states from the test host and checks the events it posts,
 * read back with TakeEvents as type and value pairs. The fixture's Drive runs one processing
 * cycle, so transport requests show in the state only after it. The checks fit kEventStateChanged
 * values 2 for initialised, 3 for prepared, 4 for ready and 5 for playing. Songs pass in and out
 * as unique_ptr, and helper threads probe the engine lock's recursion and its stdout reports.
 */
#include "EngineFixture.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/core/engine/D2Exception.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Note.h"
#include "engine/model/PatternList.h"
#include "engine/model/PatternListView.h"
#include "engine/model/Pattern.h"
#include "engine/model/Song.h"

#include <gtest/gtest.h>

#include <memory>

#include <atomic>
#include <chrono>
#include <thread>

using namespace D2Urod;
using EngineTest::PostedEvent;
using EngineTest::TakeEvents;

namespace
{
    // Adds nothing to the host-driven fixture; it only names these tests.
    class EngineStatesTest : public EngineTest::HostDrivenEngine
    {
    };

    // A song that counts its deletions.
    std::atomic<int> gSongsDeleted{0};
    // Each destructor run adds to gSongsDeleted, which the ownership test zeroes before counting.
    class CountedSong : public Song
    {
    public:
        // Resolution 96 at 120 BPM gives the 229.6875 frames per tick checked below.
        CountedSong() : Song("", "", 120.0f, 0.0f) { m_nResolution = 96; }
        ~CountedSong() override { ++gSongsDeleted; }
    };

    // Holds the engine lock on another thread until released.
    class LockHolder
    {
    public:
        explicit LockHolder(const char* name)
            : fThread([this, name] {
                AudioEngine::get_instance()->lock(name);
                fHeld = true;
                while (!fRelease)
                    std::this_thread::yield();
                AudioEngine::get_instance()->unlock();
            })
        {
            // Spins until the thread holds the lock, so code after construction can count on the
            // lock being taken.
            while (!fHeld)
                std::this_thread::yield();
        }
        // Releasing on destruction keeps a test that ends early from leaving the lock held and the
        // thread unjoined.
        ~LockHolder() { Release(); }

        void Release()
        {
            fRelease = true;
            // The joinable check makes a second Release, such as the destructor's after an
            // explicit call, do nothing.
            if (fThread.joinable())
                fThread.join();
        }

    private:
        std::atomic<bool> fHeld{false};
        std::atomic<bool> fRelease{false};
        // Declared after both flags so that they are built before the thread starts and reads
        // them.
        std::thread fThread;
    };
}

TEST(EngineConstructionTest, PostsInitialisedThenPrepared)
{
    EngineTest::UseDriver("APluginDriver");
    // Clears events left by earlier tests, so only the construction's two events are read.
    TakeEvents();
    Vozozuzu* engine = Vozozuzu::get_instance();
    EXPECT_EQ(kEngineStatePrepared, engine->getState());
    EXPECT_EQ((std::vector<PostedEvent>{{kEventStateChanged, 2}, {kEventStateChanged, 3}}), TakeEvents());
    EXPECT_EQ(engine, Vozozuzu::get_instance());
    Vozozuzu::delete_instance();
}

TEST_F(EngineStatesTest, SecondEngineIsRefused)
{
    try
    {
        // Constructing a second engine while one exists throws, and the first keeps its identity
        // and state.
        Vozozuzu second;
        FAIL() << "a second engine was built";
    }
    catch (const D2Exception& error)
    {
        EXPECT_STREQ("Vozozuzu audio engine is already running", error.what());
    }
    EXPECT_EQ(Engine(), Vozozuzu::get_instance());
    EXPECT_EQ(kEngineStatePrepared, Engine()->getState());
    Drive();
}

TEST_F(EngineStatesTest, SongMakesReadyWithThreeEvents)
{
    std::unique_ptr<Song> song = EngineTest::NewSong();
    auto* patterns = new PatternList();
    Pattern* first = new Pattern("first", 192);
    patterns->add(first);
    patterns->add(new Pattern("second", 192));
    song->set_pattern_list(patterns);
    // Only the first of the song's two patterns becomes the current pattern list.
    Engine()->setSong(std::move(song));

    EXPECT_EQ(kEngineStateReady, Engine()->getState());
    EXPECT_EQ((std::vector<PostedEvent>{{kEventSelectedPatternChanged, -1}, {kEventPatternChanged, -1},
                                        {kEventSelectedInstrumentChanged, -1}}),
              TakeEvents());
    ASSERT_EQ(1u, Engine()->getCurrentPatternList()->get_size());
    EXPECT_EQ(first, Engine()->getCurrentPatternList()->get(0));
    EXPECT_EQ(0u, Output()->m_transport.m_nFrames);
    // The tick size follows the song at once: 44100 * 60 / 120 / 96.
    EXPECT_FLOAT_EQ(229.6875f, Engine()->getFramesPerTick());
}

TEST_F(EngineStatesTest, PlayAndStopFollowTheTransportAtTheNextCycle)
{
    GiveSong();
    TakeEvents();

    Engine()->sequencer_play();
    // sequencer_play only asks; the state stays ready until the next cycle takes up the request.
    EXPECT_EQ(kEngineStateReady, Engine()->getState());
    Drive();
    EXPECT_EQ(kEngineStatePlaying, Engine()->getState());
    const std::vector<PostedEvent> started = TakeEvents();
    ASSERT_FALSE(started.empty());
    EXPECT_EQ((PostedEvent{kEventStateChanged, 5}), started.front());

    Drive();
    Engine()->sequencer_stop();
    // The transport reports stopped at once, while the engine state returns to ready only after
    // the following cycle.
    EXPECT_TRUE(Engine()->sequencer_stopped());
    Drive();
    EXPECT_EQ(kEngineStateReady, Engine()->getState());
    // Stopping posts nothing and discards what was waiting.
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(EngineStatesTest, SetSongWhilePlayingStopsAtFrameZero)
{
    GiveSong();
    Play();
    Drive();
    ASSERT_EQ(kEngineStatePlaying, Engine()->getState());
    ASSERT_GT(Output()->m_transport.m_nFrames, 0u);
    TakeEvents();

    Song* old = Engine()->getSong();
    // The engine hands the song it held back.
    EXPECT_EQ(old, Engine()->setSong(EngineTest::NewSong()).get());
    EXPECT_EQ(kEngineStateReady, Engine()->getState());
    EXPECT_EQ(0u, Output()->m_transport.m_nFrames);
    EXPECT_TRUE(Output()->Stopped());
}

TEST_F(EngineStatesTest, StartAndStopOutsideTheirStatesDoNothing)
{
    // In the prepared state start returns -1, and neither call changes the state or posts an
    // event.
    EXPECT_EQ(-1, Globals()->audioEngine_start(true, 0));
    EXPECT_EQ(kEngineStatePrepared, Engine()->getState());
    Globals()->audioEngine_stop(true);
    EXPECT_EQ(kEngineStatePrepared, Engine()->getState());
    EXPECT_TRUE(TakeEvents().empty());

    GiveSong();
    TakeEvents();
    // Once a song makes the engine ready, start takes effect at once with no cycle and posts
    // playing (5).
    EXPECT_EQ(0, Globals()->audioEngine_start(true, 0));
    EXPECT_EQ(kEngineStatePlaying, Engine()->getState());
    EXPECT_EQ((std::vector<PostedEvent>{{kEventStateChanged, 5}}), TakeEvents());
}

TEST_F(EngineStatesTest, StopEmptiesTheNoteQueuesButKeepsControlEvents)
{
    GiveSong();
    Play();
    auto note = boost::shared_ptr<Note>(Engine()->CreateNote(), ADeleteNote());
    // Tick 100000 keeps the note waiting in the queue rather than falling due before the stop.
    note->set_position(100000);
    Engine()->midi_noteOn(note);
    // This control event at tick 100000 also waits; unlike the notes, it survives the stop.
    auto event = boost::shared_ptr<AControlEvent>(Engine()->CreateControlEvent(1, 1, 0.5f, 100000));
    Engine()->ControlEvent(event);
    // A nonzero peak shows that the stop zeroes the master meter.
    Globals()->m_fMasterPeak_L = 0.5f;

    Globals()->audioEngine_stop(true);
    EXPECT_EQ(kEngineStateReady, Engine()->getState());
    EXPECT_TRUE(Globals()->m_noteQueue.empty());
    EXPECT_TRUE(Globals()->m_dueNotes.empty());
    EXPECT_EQ(1u, Globals()->m_controlEventQueue.size());
    EXPECT_EQ(0.0f, Engine()->getMasterPeak_L());
}

TEST_F(EngineStatesTest, RemoveSongPreparesWithoutEvents)
{
    // Removing hands the song back.
    Song* song = GiveSong();
    TakeEvents();
    EXPECT_EQ(song, Engine()->removeSong().get());
    EXPECT_EQ(kEngineStatePrepared, Engine()->getState());
    EXPECT_EQ(nullptr, Engine()->getSong());
    // The current pattern list is emptied along with the song.
    EXPECT_EQ(0u, Engine()->getCurrentPatternList()->get_size());
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(EngineStatesTest, SeekToTheCurrentFrameChangesNothing)
{
    GiveSong();
    // Placing the transport at frame 4096 with a tempo change tick of 7 lets the test see that a
    // seek to the same frame changes nothing.
    Output()->locate(4096);
    Output()->m_transport.m_nTempoChangeTick = 7;
    testing::internal::CaptureStdout();
    Globals()->audioEngine_seek(4096, false);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(7, Output()->m_transport.m_nTempoChangeTick);

    testing::internal::CaptureStdout();
    // A different frame prints the move, sets the frame and zeroes the tempo change tick.
    Globals()->audioEngine_seek(100, false);
    EXPECT_EQ("seek in 100 (old pos = 4096)\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(100u, Output()->m_transport.m_nFrames);
    EXPECT_EQ(0, Output()->m_transport.m_nTempoChangeTick);
}

TEST_F(EngineStatesTest, RestartingTheDriversPassesThroughInitialised)
{
    GiveSong();
    Play();
    TakeEvents();
    EXPECT_EQ(0, Engine()->restartDrivers("none", "default"));
    EXPECT_EQ("none", Engine()->InputDeviceName());
    EXPECT_EQ("default", Engine()->OutputDeviceName());
    // The engine was playing before the restart but comes back ready, after initialised (2) and
    // ready (4).
    EXPECT_EQ(kEngineStateReady, Engine()->getState());
    EXPECT_EQ((std::vector<PostedEvent>{{kEventStateChanged, 2}, {kEventStateChanged, 4}}), TakeEvents());
    // The new driver's transport has the song's tempo and tick size.
    EXPECT_FLOAT_EQ(120.0f, Output()->m_transport.m_nBPM);
    EXPECT_FLOAT_EQ(229.6875f, Output()->m_transport.m_nTickSize);
}

TEST_F(EngineStatesTest, DestroyOutsideInitialisedLeavesTheLockAlone)
{
    // Outside the initialised state destroy does nothing: the state stays prepared and another
    // thread can still take the lock.
    Globals()->audioEngine_destroy();
    EXPECT_EQ(kEngineStatePrepared, Engine()->getState());
    std::atomic<bool> taken{false};
    std::thread other([&] {
        taken = AudioEngine::get_instance()->try_lock("test");
        if (taken)
            AudioEngine::get_instance()->unlock();
    });
    other.join();
    EXPECT_TRUE(taken);
}

TEST(EngineLockTest, RecursiveLockByTheHolderIsSilent)
{
    AudioEngine* engine = AudioEngine::get_instance();
    testing::internal::CaptureStdout();
    // Both calls come from one thread, so the second nests without printing a wait report.
    engine->lock("outer");
    engine->lock("inner");
    EXPECT_TRUE(engine->IsLockedBy("inner"));
    engine->unlock();
    // The name is forgotten although the outer level is still held.
    EXPECT_EQ("", engine->LockerName());

    std::atomic<bool> taken{true};
    // The probe runs on another thread because the holder could retake a recursive lock itself.
    std::thread other([&] { taken = engine->try_lock("other"); });
    other.join();
    EXPECT_FALSE(taken);

    engine->unlock();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // These plain TEST cases build the lock's instance themselves, so each one deletes it.
    AudioEngine::delete_instance();
}

TEST(EngineLockTest, WaitingForAnotherThreadIsReported)
{
    AudioEngine* engine = AudioEngine::get_instance();
    testing::internal::CaptureStdout();
    {
        LockHolder holder("holder");
        // The waiter blocks on the lock the holder thread keeps, which makes it print the wait
        // report naming both.
        std::thread waiter([&] {
            engine->lock("waiter");
            engine->unlock();
        });
        // Let the waiter reach the lock before the holder lets go.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.Release();
        waiter.join();
    }
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              output.find("trylock != 0. Lock in holder. Sought by waiter. I'll wait for the mutex.\n"))
        << output;
    // Printed once the waiter takes the lock after the holder lets it go.
    EXPECT_NE(std::string::npos, output.find("Received the lock from ")) << output;
    AudioEngine::delete_instance();
}

TEST(EngineLockTest, TheAudioThreadNeverReportsAWait)
{
    AudioEngine* engine = AudioEngine::get_instance();
    testing::internal::CaptureStdout();
    {
        LockHolder holder("holder");
        std::thread audio([&] {
            // Marks this thread as the audio thread, for which a failed try_lock prints nothing.
            AudioEngine::AudioThreadScope audioThread;
            EXPECT_FALSE(engine->try_lock("audioEngine_process"));
        });
        audio.join();
    }
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    AudioEngine::delete_instance();
}

TEST_F(EngineStatesTest, TheEngineOwnsItsSongUntilItHandsItBack)
{
    gSongsDeleted = 0;
    auto* first = new CountedSong();
    // No song was held, so nothing is handed back.
    EXPECT_EQ(nullptr, Engine()->setSong(std::unique_ptr<Song>(first)));
    // Setting the song it holds again changes nothing and hands nothing back.
    EXPECT_EQ(nullptr, Engine()->setSong(std::unique_ptr<Song>(first)));
    EXPECT_EQ(first, Engine()->getSong());

    // Replacing hands the old song back; dropping it deletes it once.
    auto* second = new CountedSong();
    // Replacing hands ownership of the old song to the caller; it is not deleted until that
    // pointer is reset.
    std::unique_ptr<Song> old = Engine()->setSong(std::unique_ptr<Song>(second));
    EXPECT_EQ(first, old.get());
    EXPECT_EQ(0, gSongsDeleted.load());
    old.reset();
    EXPECT_EQ(1, gSongsDeleted.load());

    // Removing hands it back too; a song set again goes with the engine.
    std::unique_ptr<Song> removed = Engine()->removeSong();
    EXPECT_EQ(second, removed.get());
    // Set again, the song is deleted along with the engine by delete_instance, bringing the count
    // to two.
    Engine()->setSong(std::move(removed));
    Vozozuzu::delete_instance();
    EXPECT_EQ(2, gSongsDeleted.load());
}

TEST_F(EngineStatesTest, TheCurrentPatternsAreACopyOfTheCallersList)
{
    Song* song = GiveSong();
    auto* patterns = new PatternList();
    Pattern* first = new Pattern("first", 192);
    Pattern* second = new Pattern("second", 96);
    patterns->add(first);
    patterns->add(second);
    song->set_pattern_list(patterns);
    TakeEvents();
    {
        PatternListView mine;
        mine.add(second);
        mine.add(first);
        // The view is destroyed at the end of this scope; the engine keeps its own copy in the
        // view's order.
        Engine()->setCurrentPatternList(mine);
    }
    // The caller's list is gone; the engine names the song's patterns, which stay alive.
    ASSERT_EQ(2u, Engine()->getCurrentPatternList()->get_size());
    EXPECT_EQ(second, Engine()->getCurrentPatternList()->get(0));
    EXPECT_EQ("first", Engine()->getCurrentPatternList()->get(1)->get_name());
    EXPECT_EQ((std::vector<PostedEvent>{{kEventPatternChanged, -1}}), TakeEvents());
}

TEST_F(EngineStatesTest, ASongSetWhileNoDriverRunsLeavesNoPatternOfTheOldOne)
{
    Song* first = GiveSong();
    auto* patterns = new PatternList();
    patterns->add(new Pattern("old", 192));
    first->set_pattern_list(patterns);
    // The current list now names a pattern owned by the old song.
    Engine()->setCurrentPatternList(*patterns);
    // Stopping the drivers leaves the engine initialised, with no driver running.
    Globals()->audioEngine_stopAudioDrivers();
    ASSERT_EQ(kEngineStateInitialized, Engine()->getState());

    // The old song, and with it its pattern, is deleted here.
    Engine()->setSong(EngineTest::NewSong()).reset();
    // The current list is emptied, so nothing still names the deleted pattern.
    EXPECT_EQ(0u, Engine()->getCurrentPatternList()->get_size());
    EXPECT_EQ(0, Globals()->audioEngine_startAudioDrivers("default", "default"));
    Engine()->sequencer_play();
    Drive();
    Drive();
    // Reaching playing after a driver restart and two cycles shows that the engine runs with the
    // new song.
    EXPECT_EQ(kEngineStatePlaying, Engine()->getState());
}
