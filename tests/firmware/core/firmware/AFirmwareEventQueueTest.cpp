/*
 * Tests AFirmwareEventQueue: events come out in the order they were posted, and with six threads
 * posting at once each sender's order survives and no event is lost. A queue dropped or destroyed
 * with events still in it frees each payload once. SequencedMessage tags each payload with its
 * sender and sequence number and counts its destructions in gDestroyed.
 */
#include "firmware/core/events/AFirmwareEventQueue.h"

#include "base/files/AFileMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    // Shared by all tests here, so each test that checks it resets it first.
    std::atomic<int> gDestroyed{0};

    // A ChangeFile payload that names its sender and its place in the sender's order, and
    // counts its destructions.
    class SequencedMessage : public AFileMessage
    {
    public:
        // The file is left empty; only the sender and sequence matter.
        SequencedMessage(int sender, int sequence)
            : AFileMessage(AHardwareFile()), fSender(sender), fSequence(sequence)
        {
        }
        ~SequencedMessage() override { ++gDestroyed; }

        const int fSender;
        const int fSequence;
    };
}

TEST(AFirmwareEventQueueTest, FirstInFirstOut)
{
    AFirmwareEventQueue queue;
    EXPECT_TRUE(queue.IsEmpty());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(queue.Post(AFirmwareEvent(Track, AFirmwareEvent::IntData(i), 0, nullptr, 0)));
    EXPECT_EQ(5u, queue.Size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(i, queue.Take().DataValue());
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(AFirmwareEventQueueTest, ManyPostersLoseNothingAndKeepTheirOrder)
{
    constexpr int kPosters = 6;
    constexpr int kEach = 2000;
    gDestroyed = 0;
    AFirmwareEventQueue queue;

    std::vector<int> nextExpected(kPosters, 0);
    int received = 0;
    std::thread reader([&] {
        while (received < kPosters * kEach)
        {
            const AFirmwareEvent event = queue.Take();
            // Every event posted in this test carries a SequencedMessage, so the cast holds.
            const auto* message = static_cast<const SequencedMessage*>(event.Data());
            // Each sender's sequence must follow its previous one exactly. Interleaving between
            // senders is free.
            EXPECT_EQ(nextExpected[message->fSender], message->fSequence);
            nextExpected[message->fSender] = message->fSequence + 1;
            ++received;
            // The reader frees every payload, so a destroyed count of 12000 shows each one was
            // freed once.
            AFirmwareEvent::DeallocateData(event);
        }
    });

    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([&queue, p] {
            for (int i = 0; i < kEach; ++i)
                queue.Post(AFirmwareEvent(ChangeFile, new SequencedMessage(p, i), 0, nullptr, 0));
        });
    for (std::thread& poster : posters)
        poster.join();
    reader.join();

    EXPECT_EQ(kPosters * kEach, received);
    EXPECT_EQ(kPosters * kEach, gDestroyed.load());
    for (int p = 0; p < kPosters; ++p)
        EXPECT_EQ(kEach, nextExpected[p]);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(AFirmwareEventQueueTest, LeftoverPayloadsAreFreedOnce)
{
    gDestroyed = 0;
    {
        AFirmwareEventQueue queue;
        queue.Post(AFirmwareEvent(ChangeFile, new SequencedMessage(0, 0), 0, nullptr, 0));
        queue.Post(AFirmwareEvent(PadPress, new PadInfo{1, 90}, 0, nullptr, 0));
        queue.Post(AFirmwareEvent(Track, AFirmwareEvent::IntData(10), 0, nullptr, 0));
        // All three events are discarded, but only the SequencedMessage adds to the count. The
        // PadInfo is freed without counting, and the integer payload is not a pointer at all.
        EXPECT_EQ(3u, queue.DiscardAll());
        EXPECT_EQ(1, gDestroyed.load());
        EXPECT_TRUE(queue.IsEmpty());
        // This event is posted after the discard and is left for the queue's destructor.
        queue.Post(AFirmwareEvent(ChangeFile, new SequencedMessage(0, 1), 0, nullptr, 0));
    }
    // The destructor freed the last one.
    EXPECT_EQ(2, gDestroyed.load());
}
