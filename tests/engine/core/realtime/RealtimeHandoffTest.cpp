// The pieces through which the audio thread works without allocating, freeing, waiting or
// printing: the block pool of share counts, the lock-free ring, the release queue, the
// engine event queue's audio side, the noted diagnostics and the engine lock's holder name.

#include "engine/core/realtime/ARtAllocator.h"
#include "engine/core/realtime/ARtBlockPool.h"
#include "engine/core/realtime/ARtDiagnostics.h"
#include "engine/core/realtime/ARtIntMessage.h"
#include "engine/core/realtime/ARtReleaseQueue.h"
#include "engine/core/realtime/ARtRing.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/engine/EventQueue.h"
#include "base/messages/AIntMessage.h"

#include "SanitizedBuild.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace D2Urod;

namespace
{
    // Counts its destructions.
    struct Tracked
    {
        // Holds a reference, so the counter must outlive every Tracked that points to it.
        explicit Tracked(std::atomic<int>& destroyed) : fDestroyed(destroyed) {}
        ~Tracked() { ++fDestroyed; }
        std::atomic<int>& fDestroyed;
    };

    // The integer values of the events waiting, oldest first.
    std::vector<int> PopValues()
    {
        // Pops the singleton queue until pop_event returns an event of type kEventNone, which
        // leaves it empty for the next case.
        std::vector<int> values;
        EventQueue* queue = EventQueue::get_instance();
        for (Event event = queue->pop_event(); event.type != kEventNone; event = queue->pop_event())
        {
            AIntMessage message;
            // An event whose envelope holds no AIntMessage is recorded as -999, so it shows up as
            // a mismatch in the comparison.
            values.push_back(event.message.GetMessage(message) ? static_cast<int>(message.IntValue()) : -999);
        }
        return values;
    }

    // Forks a child that ends at once and reaps it: from here on every page of this process
    // is write-protected until it is written again.
    bool ForkAChildThatEnds()
    {
        // The child uses _exit, so it runs no exit handlers and flushes none of the stdio buffers
        // it inherited.
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        int status = 0;
        // Succeeds only if the fork worked and waitpid reaped that same child.
        return child > 0 && waitpid(child, &status, 0) == child;
    }

    // Page faults (minor and major) the calling thread takes while `work` runs.
    template <typename Work>
    long PageFaultsOf(Work work)
    {
        rusage before{};
        rusage after{};
        // RUSAGE_THREAD counts the calling thread alone, so faults taken by other threads stay out
        // of the measure; minor and major faults are added together.
        getrusage(RUSAGE_THREAD, &before);
        work();
        getrusage(RUSAGE_THREAD, &after);
        return (after.ru_minflt - before.ru_minflt) + (after.ru_majflt - before.ru_majflt);
    }

    void ExpectFaults(long faults, bool expected)
    {
        // The faulting case must show more than 10 faults, and the clean case exactly none.
        if (expected)
            EXPECT_GT(faults, 10);
        else
            EXPECT_EQ(faults, 0);
    }

    void Post(int value)
    {
        // Each value travels as a beat event wrapping an AIntMessage, which is the form PopValues
        // reads back.
        EventQueue::get_instance()->push_event(kEventBeat, AEnvelope(new AIntMessage(value)));
    }
}

TEST(ARtBlockPoolTest, BlocksComeBackAndLargeRequestsAreRefused)
{
    // The block pool is process-wide static storage, so every count is taken relative to this
    // baseline.
    const uint32_t inUse = ARtBlockPool::InUse();
    void* a = ARtBlockPool::Take(48);
    // A request of exactly kBlockSize is served; one byte more is refused and counted.
    void* b = ARtBlockPool::Take(ARtBlockPool::kBlockSize);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(ARtBlockPool::Has(a));
    EXPECT_EQ(ARtBlockPool::InUse(), inUse + 2);
    const uint32_t refused = ARtBlockPool::Refused();
    EXPECT_EQ(ARtBlockPool::Take(ARtBlockPool::kBlockSize + 1), nullptr);
    EXPECT_EQ(ARtBlockPool::Refused(), refused + 1);
    int onTheStack = 0;
    // A stack address lies outside the pool, so Has is false and Give ignores it.
    EXPECT_FALSE(ARtBlockPool::Has(&onTheStack));
    ARtBlockPool::Give(&onTheStack);   // ignored
    ARtBlockPool::Give(b);
    ARtBlockPool::Give(a);
    EXPECT_EQ(ARtBlockPool::InUse(), inUse);
    // Last in, first out.
    void* again = ARtBlockPool::Take(8);
    EXPECT_EQ(again, a);
    ARtBlockPool::Give(again);
}

TEST(ARtBlockPoolTest, ThreadsTakeAndGiveWithoutLosingBlocks)
{
    const uint32_t inUse = ARtBlockPool::InUse();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&failures] {
            std::vector<void*> held;
            for (int round = 0; round < 2000; ++round)
            {
                // Each thread holds at most 8 blocks at a time, so at most 32 are out at once
                // across the four threads, and no Take may fail.
                for (int i = 0; i < 8; ++i)
                {
                    void* block = ARtBlockPool::Take(32);
                    if (block == nullptr)
                        ++failures;
                    else
                        held.push_back(block);
                }
                for (void* block : held)
                    ARtBlockPool::Give(block);
                held.clear();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // Every block taken was given back, so the shared count returns to its baseline.
    EXPECT_EQ(ARtBlockPool::InUse(), inUse);
}

TEST(ARtAllocatorTest, SharePointersTakeTheirCountsFromThePool)
{
    const uint32_t inUse = ARtBlockPool::InUse();
    std::atomic<int> destroyed{0};
    {
        // The third argument is the allocator boost uses for the share count's control block, so
        // the count takes one pool block while the object itself stays on the heap.
        boost::shared_ptr<Tracked> shared(new Tracked(destroyed), [](Tracked* t) { delete t; },
                                          ARtAllocator<Tracked>());
        EXPECT_EQ(ARtBlockPool::InUse(), inUse + 1);
        // A copy reuses the same control block, so no second block is taken.
        boost::shared_ptr<Tracked> copy = shared;
    }
    // Leaving the scope deletes the Tracked once and gives the control block back.
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(ARtBlockPool::InUse(), inUse);
}

TEST(ARtRingTest, KeepsTheOrderAndRefusesWhenFull)
{
    ARtRing<int, 4> ring;
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(ring.TryPush(int(i)));
    int extra = 5;
    // A ring of 4 holds exactly 4, so a fifth push fails and the ring keeps its first four values.
    EXPECT_FALSE(ring.TryPush(std::move(extra)));
    int value = 0;
    for (int i = 1; i <= 4; ++i)
    {
        ASSERT_TRUE(ring.TryPop(value));
        EXPECT_EQ(value, i);
    }
    EXPECT_FALSE(ring.TryPop(value));
    // Round and round.
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_TRUE(ring.TryPush(int(i)));
        ASSERT_TRUE(ring.TryPop(value));
        EXPECT_EQ(value, i);
    }
}

TEST(ARtRingTest, ManyPushersOnePopperLoseNothing)
{
    ARtRing<int, 64> ring;
    const int perThread = 5000;
    std::vector<std::thread> pushers;
    for (int t = 0; t < 3; ++t)
    {
        pushers.emplace_back([&ring, t] {
            for (int i = 0; i < perThread; ++i)
            {
                // Each value encodes its pusher: for t = 2 and i = 7 it is 10007, and 10007 / 5000
                // gives back 2.
                int value = t * perThread + i;
                // A full ring refuses the push, so the pusher retries after yielding to the
                // popper.
                while (!ring.TryPush(std::move(value)))
                    std::this_thread::yield();
            }
        });
    }
    // Starting at -1 lets each pusher's first value, i = 0, pass the increasing check.
    std::vector<int> last(3, -1);
    int received = 0;
    while (received < 3 * perThread)
    {
        int value;
        if (!ring.TryPop(value))
        {
            std::this_thread::yield();
            continue;
        }
        // Each pusher's values arrive in its order.
        const int t = value / perThread;
        // Strictly increasing values per pusher mean the ring keeps each producer's order, even
        // with three producers pushing at once.
        EXPECT_GT(value, last[t]);
        last[t] = value;
        ++received;
    }
    for (std::thread& pusher : pushers)
        pusher.join();
}

// After a fork every page of the program is write-protected until it is written again, and
// that first write is a page fault. A touched ring is the program's own again: the audio
// thread's pushes take none.
TEST(ARtRingTest, AfterAForkOnlyATouchedRingIsWrittenWithoutPageFaults)
{
    if (TestSupport::kSanitizedBuild)
        GTEST_SKIP() << "a sanitizer writes shadow memory of its own beside every store";
    using Ring = ARtRing<boost::shared_ptr<const void>, 8192>; // about fifty pages
    const struct
    {
        bool touched;
        bool faults;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.touched ? "touched after the fork" : "not touched");
        // Allocated before the fork, so its pages are shared copy-on-write with the child until
        // they are written again.
        auto ring = std::make_unique<Ring>();
        ASSERT_TRUE(ForkAChildThatEnds());
        if (c.touched)
            ring->Touch();

        std::size_t pushed = 0;
        const long faults = PageFaultsOf([&] {
            // Pushes empty pointers until the ring refuses, so every slot is written once inside
            // the measured work.
            while (ring->TryPush(boost::shared_ptr<const void>()))
                ++pushed;
        });
        EXPECT_EQ(pushed, 8192u);
        ExpectFaults(faults, c.faults);
    }
}

// The block pool lies in static storage, so a fork write-protects its pages again; a
// prepared pool hands out blocks that are written without a fault.
TEST(ARtBlockPoolTest, AfterAForkOnlyAPreparedPoolIsWrittenWithoutPageFaults)
{
    if (TestSupport::kSanitizedBuild)
        GTEST_SKIP() << "a sanitizer writes shadow memory of its own beside every store";
    const struct
    {
        bool prepared;
        bool faults;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.prepared ? "prepared after the fork" : "not prepared");
        ASSERT_TRUE(ForkAChildThatEnds());
        // Filled here, so its own pages are written before the count.
        std::vector<void*> blocks(ARtBlockPool::kBlockCount, nullptr);
        if (c.prepared)
            ARtBlockPool::Prepare();

        std::size_t taken = 0;
        const long faults = PageFaultsOf([&] {
            // Writing the first byte of each block is the store that faults if the block's page is
            // still write-protected.
            while (taken < blocks.size() && (blocks[taken] = ARtBlockPool::Take(ARtBlockPool::kBlockSize)) != nullptr)
                static_cast<unsigned char*>(blocks[taken++])[0] = 1;
        });
        for (std::size_t i = 0; i < taken; ++i)
            ARtBlockPool::Give(blocks[i]);
        // More than half is required rather than all, since other code in the process may already
        // hold blocks of the shared pool.
        EXPECT_GT(taken, ARtBlockPool::kBlockCount / 2);
        ExpectFaults(faults, c.faults);
    }
}

TEST(ARtReleaseQueueTest, TheAudioThreadsSharesAreDroppedByTheDrainer)
{
    // Empties shares queued by earlier tests, so the Drain count below covers only this test's
    // releases.
    ARtReleaseQueue::Drain();
    std::atomic<int> destroyed{0};
    boost::shared_ptr<Tracked> shared(new Tracked(destroyed));
    boost::shared_ptr<Tracked> other(new Tracked(destroyed));
    AEnvelope envelope(new AIntMessage(3));
    std::thread audio([&] {
        // While this scope lives the thread counts as the audio thread, so Release queues each
        // share instead of dropping it, and clears the caller's handle, as the two checks after it
        // show.
        AudioEngine::AudioThreadScope audioThread;
        ARtReleaseQueue::Release(shared);
        ARtReleaseQueue::Release(envelope);
        EXPECT_FALSE(shared);
        EXPECT_TRUE(envelope.IsEmpty());
    });
    audio.join();
    EXPECT_EQ(destroyed.load(), 0);   // not on the audio thread
    // Two shares were queued: the Tracked and the envelope. Only the Tracked counts as a
    // destruction, because the envelope wraps an AIntMessage.
    EXPECT_EQ(ARtReleaseQueue::Drain(), 2u);
    EXPECT_EQ(destroyed.load(), 1);

    // Elsewhere a share is dropped at once.
    ARtReleaseQueue::Release(other);
    EXPECT_EQ(destroyed.load(), 2);
    EXPECT_EQ(ARtReleaseQueue::Drain(), 0u);
}

// An engine nobody deleted leaves its worker draining while the program exits: the queue is
// still whole then (under ThreadSanitizer, a queue torn down by the exit shows as a race).
TEST(ARtReleaseQueueTest, ADrainerStillRunningAtExitFindsTheQueueWhole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread drainer([] {
                for (;;)
                    ARtReleaseQueue::Drain();
            });
            drainer.detach();
            std::thread audio([] {
                AudioEngine::AudioThreadScope audioThread;
                for (int i = 0; i < 1000; ++i)
                {
                    AEnvelope envelope(new AIntMessage(i));
                    ARtReleaseQueue::Release(envelope);
                }
            });
            audio.join();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EventQueueAudioSideTest, EventsOfTheAudioThreadKeepTheirOrderAmongOthers)
{
    // Drops the queue singleton so that events from earlier tests are gone; the next Post makes a
    // fresh queue.
    EventQueue::delete_instance();
    Post(1);
    std::thread audio([] {
        AudioEngine::AudioThreadScope audioThread;
        Post(2);
        Post(3);
    });
    audio.join();
    Post(4);
    // Events from the audio thread sit in posting order between the other thread's events.
    EXPECT_EQ(EventQueue::get_instance()->pending_count(), 4);
    EXPECT_EQ(PopValues(), (std::vector<int>{1, 2, 3, 4}));
}

TEST(EventQueueAudioSideTest, ClearingOnTheAudioThreadDiscardsOnlyWhatCameBefore)
{
    EventQueue::delete_instance();
    Post(1);
    std::thread audio([] {
        AudioEngine::AudioThreadScope audioThread;
        Post(2);
        // Clearing on the audio thread discards 1 and 2, but 3, posted after the clear, survives.
        EventQueue::get_instance()->clear_queue();
        Post(3);
    });
    audio.join();
    EXPECT_EQ(PopValues(), (std::vector<int>{3}));
}

TEST(EventQueueAudioSideTest, AnAudioRingThatOverflowsCountsWhatIsLost)
{
    EventQueue::delete_instance();
    // A worked case: with 128 audio slots and 30 queue slots, 133 posts keep values 0 to 127 in
    // the ring, the queue holds 98 to 127, and the overrun count is 133 - 30 = 103.
    const int posted = static_cast<int>(EventQueue::kAudioSlotCount) + 5;
    std::thread audio([posted] {
        AudioEngine::AudioThreadScope audioThread;
        for (int i = 0; i < posted; ++i)
            Post(i);
    });
    audio.join();
    ARtReleaseQueue::Drain();
    // The ring kept its first 128; of those, the 30 slots keep the newest 30.
    const std::vector<int> values = PopValues();
    ASSERT_EQ(values.size(), static_cast<size_t>(EventQueue::kSlotCount));
    EXPECT_EQ(values.front(), static_cast<int>(EventQueue::kAudioSlotCount) - EventQueue::kSlotCount);
    EXPECT_EQ(values.back(), static_cast<int>(EventQueue::kAudioSlotCount) - 1);
    EXPECT_EQ(EventQueue::get_instance()->overrun_count(), static_cast<uint32_t>(posted - EventQueue::kSlotCount));
    // Leaves no overrun count or pending events for later tests.
    EventQueue::delete_instance();
}

TEST(ARtDiagnosticsTest, LinesOfTheAudioThreadArePrintedLater)
{
    // Prints any lines left by earlier tests first, so the captures below see only this test's
    // lines.
    ARtDiagnostics::PrintPending();
    testing::internal::CaptureStdout();
    std::thread audio([] {
        AudioEngine::AudioThreadScope audioThread;
        // On the audio thread both lines are only noted, so nothing reaches stdout until
        // PrintPending runs.
        ARtDiagnostics::FrameCounterWrapped(4294967000u, 200u);
        ARtDiagnostics::PoolHighWater("pool", 17);
    });
    audio.join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    ARtDiagnostics::PrintPending();
    // PrintPending prints the noted lines in the order they were noted.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "frame counter overflow: wrapping 4294967000 to 200\npool: 17\n");

    // Off the audio thread they print at once.
    testing::internal::CaptureStdout();
    ARtDiagnostics::PoolHighWater("pool", 18);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pool: 18\n");
}

TEST(EngineLockNameTest, ReadersSeeWholeNamesWhileHoldersChange)
{
    AudioEngine* engine = AudioEngine::get_instance();
    // The empty name is the value read while nobody holds the lock.
    const std::set<std::string> names{"", "audioEngine_process", "Core::SetBpm"};
    std::atomic<bool> stop{false};
    std::thread holder([&] {
        AudioEngine::AudioThreadScope audioThread;
        for (int i = 0; !stop.load(); ++i)
        {
            // The holder only tries the lock, so it never waits, and it changes the holder name as
            // fast as it can.
            if (engine->try_lock(i % 2 == 0 ? "audioEngine_process" : "Core::SetBpm"))
                engine->unlock();
        }
    });
    int torn = 0;
    // Reads race the holder's changes; the loop gives up after five torn names to keep the failure
    // output short.
    for (int reads = 0; reads < 20000; ++reads)
    {
        const std::string name = engine->LockerName();
        if (names.count(name) == 0)
        {
            ADD_FAILURE() << "torn name \"" << name << "\"";
            if (++torn == 5)
                break;
        }
    }
    stop = true;
    holder.join();
    // Deletes the engine singleton made here, so a later test starts from a fresh one.
    AudioEngine::delete_instance();
}
