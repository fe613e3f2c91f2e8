/*
 * Tests the singleton event queue: a fixed ring of kSlotCount slots that drops its oldest events
 * on overrun and counts them, the has_news quick check, clearing, reset by delete_instance, its
 * mutex, and one poster racing one reader. Each test starts from a fresh instance because SetUp
 * deletes the old one. Every pushed payload is a CountedMessage, so a test can tell how many
 * payloads the queue destroyed by reading gReleased.
 */
#include "engine/core/engine/EventQueue.h"

#include "base/messages/AIntMessage.h"
#include "engine/core/engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using D2Urod::Event;
using D2Urod::EventQueue;

namespace
{
    // Incremented by each CountedMessage destructor and zeroed in SetUp; atomic because the poster
    // test pushes from a second thread.
    std::atomic<int> gReleased{0};

    // An integer payload that counts its releases.
    class CountedMessage : public AIntMessage
    {
    public:
        explicit CountedMessage(int32_t value) : AIntMessage(value) {}
        ~CountedMessage() override { ++gReleased; }
    };

    // Answers -1000 when the event carries no integer message; every value the tests push is 0 or
    // more, so the sentinel never matches a real payload.
    int32_t ValueOf(const Event& event)
    {
        AIntMessage message;
        return event.message.GetMessage(message) ? message.IntValue() : -1000;
    }

    class EventQueueTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The old instance is deleted before the counter is zeroed, so payloads left over from
            // an earlier test are not counted in this one.
            EventQueue::delete_instance();
            gReleased = 0;
        }
        void TearDown() override { EventQueue::delete_instance(); }

        // get_instance makes a new queue after delete_instance, as
        // DeleteInstanceLeavesAnEmptyQueue checks.
        EventQueue& Queue() { return *EventQueue::get_instance(); }
        void Push(int32_t value, D2Urod::EventType type = D2Urod::kEventBeat)
        {
            // The queue takes the new payload inside the envelope; its destruction is what
            // gReleased counts.
            Queue().push_event(type, AEnvelope(new CountedMessage(value)));
        }
    };
}

TEST_F(EventQueueTest, AnEmptyQueueAnswersNoEvent)
{
    const Event event = Queue().pop_event();
    EXPECT_EQ(D2Urod::kEventNone, event.type);
    AIntMessage message;
    EXPECT_FALSE(event.message.GetMessage(message));
    EXPECT_EQ(0, Queue().pending_count());
}

TEST_F(EventQueueTest, AFullRingDrainsInPushOrder)
{
    // Odd values go in as beats and even values as played notes, so both the type order and the
    // value order are checked.
    for (int i = 1; i <= EventQueue::kSlotCount; ++i)
        Push(i, i % 2 ? D2Urod::kEventBeat : D2Urod::kEventNotePlayed);
    EXPECT_EQ(EventQueue::kSlotCount, Queue().pending_count());
    for (int i = 1; i <= EventQueue::kSlotCount; ++i)
    {
        const Event event = Queue().pop_event();
        EXPECT_EQ(i % 2 ? D2Urod::kEventBeat : D2Urod::kEventNotePlayed, event.type);
        EXPECT_EQ(i, ValueOf(event));
    }
    EXPECT_EQ(D2Urod::kEventNone, Queue().pop_event().type);
    EXPECT_EQ(EventQueue::kSlotCount, gReleased.load());
    EXPECT_EQ(0u, Queue().overrun_count());
}

TEST_F(EventQueueTest, AnOverrunDropsTheOldestAndKeepsTheOrder)
{
    // With kSlotCount + 3 pushes, the three oldest (values 1, 2 and 3) are dropped, and pops yield
    // 4 up to kSlotCount + 3.
    for (int i = 1; i <= EventQueue::kSlotCount + 3; ++i)
        Push(i);
    // e1 to e3 went, their payloads with them.
    EXPECT_EQ(3, gReleased.load());
    EXPECT_EQ(3u, Queue().overrun_count());
    EXPECT_EQ(EventQueue::kSlotCount, Queue().pending_count());
    for (int i = 4; i <= EventQueue::kSlotCount + 3; ++i)
        EXPECT_EQ(i, ValueOf(Queue().pop_event()));
    EXPECT_EQ(D2Urod::kEventNone, Queue().pop_event().type);
}

TEST_F(EventQueueTest, TheQuickLookSeesEveryKindOfNews)
{
    EXPECT_FALSE(Queue().has_news(0));
    // has_news compares the queue's overrun count with the one the caller last saw; with no
    // overruns, a caller that saw 2 is told there is news.
    EXPECT_TRUE(Queue().has_news(2)); // an overrun count other than the one seen

    Push(1); // from a control thread
    EXPECT_TRUE(Queue().has_news(0));
    Queue().pop_event();
    EXPECT_FALSE(Queue().has_news(0));

    {
        D2Urod::AudioEngine::AudioThreadScope audio;
        Push(2); // into the audio thread's ring, not yet moved into the slots
    }
    // Events still waiting in the audio thread's ring must count as news, and the next pop must
    // deliver them.
    EXPECT_TRUE(Queue().has_news(0));
    EXPECT_EQ(2, ValueOf(Queue().pop_event()));
    EXPECT_FALSE(Queue().has_news(0));

    // Values 0 to kSlotCount are one more than the slots hold, so exactly one overrun is recorded.
    for (int i = 0; i <= EventQueue::kSlotCount; ++i)
        Push(i);
    while (Queue().pop_event().type != D2Urod::kEventNone)
    {
    }
    EXPECT_TRUE(Queue().has_news(0)); // one event was lost
    // Passing the current overrun count marks the loss as seen.
    EXPECT_FALSE(Queue().has_news(Queue().overrun_count()));
}

TEST_F(EventQueueTest, ClearReleasesEveryWaitingPayload)
{
    for (int i = 0; i < 5; ++i)
        Push(i);
    Queue().clear_queue();
    EXPECT_EQ(5, gReleased.load());
    EXPECT_EQ(D2Urod::kEventNone, Queue().pop_event().type);
    Push(7);
    EXPECT_EQ(7, ValueOf(Queue().pop_event()));
}

TEST_F(EventQueueTest, DeleteInstanceLeavesAnEmptyQueue)
{
    for (int i = 0; i < EventQueue::kSlotCount + 1; ++i)
        Push(i);
    EventQueue::delete_instance();
    // kSlotCount + 1 releases: one payload dropped by the overrun and kSlotCount still waiting
    // when the instance was deleted.
    EXPECT_EQ(EventQueue::kSlotCount + 1, gReleased.load());
    EXPECT_NE(nullptr, EventQueue::get_instance());
    EXPECT_EQ(0, Queue().pending_count());
    EXPECT_EQ(0u, Queue().overrun_count());
}

TEST_F(EventQueueTest, TryLockFailsWhileAnotherThreadHoldsTheMutex)
{
    Queue().Lock();
    bool taken = true;
    // The attempt runs on a second thread so that it competes with the holder of the lock.
    std::thread([&] { taken = Queue().TryLock(); }).join();
    EXPECT_FALSE(taken);
    Queue().Unlock();
    EXPECT_TRUE(Queue().TryLock());
    Queue().Unlock();
}

TEST_F(EventQueueTest, APosterAndTheReaderLoseNothingUnnoticed)
{
    constexpr int kEvents = 20000;
    std::atomic<bool> done{false};
    std::thread poster([&] {
        for (int i = 0; i < kEvents; ++i)
            Push(i);
        done = true;
    });
    std::vector<int32_t> seen;
    while (true)
    {
        // done is read before the pop. If it was already true, every push happened before this
        // pop, so an empty answer means the queue is drained and nothing is left behind.
        const bool finished = done.load();
        const Event event = Queue().pop_event();
        if (event.type != D2Urod::kEventNone)
            seen.push_back(ValueOf(event));
        else if (finished)
            break;
    }
    poster.join();
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_LT(seen[i - 1], seen[i]);
    // Each posted event is either seen or counted as an overrun; the strictly rising values show
    // that no event came out of order.
    EXPECT_EQ(static_cast<uint32_t>(kEvents), seen.size() + Queue().overrun_count());
}
