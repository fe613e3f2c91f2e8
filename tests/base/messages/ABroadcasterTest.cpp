/*
 * Tests ABroadcaster's process-wide registry of listeners, kept per message id. Delivery follows
 * registration order, a repeated registration is ignored, and removal works for one id or for all
 * of them. A listener's destructor unregisters it, so listeners leaving scope at a test's end are
 * cleaned up. Envelopes share their payload, which lives as long as any copy does. During a
 * broadcast, removals and destructions take effect at once, while additions wait for the next
 * broadcast. A nested broadcast completes before the outer one goes on, and an exception stops
 * only the broadcast that raised it. The threaded tests check that delivery is neither lost nor
 * duplicated while listeners come and go. They also check that removal waits for a call running on
 * another thread, and that two listeners removing each other across threads do not deadlock.
 */
#include "base/messages/ABroadcaster.h"
#include "base/messages/AIntMessage.h"
#include "base/messages/AListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Ids no product code broadcasts while these tests run.
    const BroadcastMessageId kIdA = kMsgBatteryLevel;
    const BroadcastMessageId kIdB = kMsgUnhandledEvent91;
    const BroadcastMessageId kIdC = kMsgTapTempoTimeout;

    // Records what it receives and runs an optional action inside ListenerMessage.
    class ARecorder : public AListener
    {
    public:
        // The log is optional and may be shared between recorders, so it records the delivery
        // order across all of them.
        explicit ARecorder(std::vector<std::string>* log = nullptr, std::string name = "") : fLog(log), fName(std::move(name)) {}

        void ListenerMessage(const MessageInfo& info) override
        {
            fIds.push_back(info.fId);
            AIntMessage value;
            // A value of -1 marks a delivery whose envelope did not yield an AIntMessage.
            fValues.push_back(info.fEnvelope.GetMessage(value) ? value.IntValue() : -1);
            if (fLog != nullptr)
                fLog->push_back(fName);
            // The action runs last, so any re-entrant call it makes comes after this delivery has
            // been recorded.
            if (fAction)
                fAction(info);
        }

        std::vector<BroadcastMessageId> fIds;
        std::vector<int32_t> fValues;
        std::function<void(const MessageInfo&)> fAction;

    private:
        std::vector<std::string>* fLog;
        std::string fName;
    };

    void Broadcast(BroadcastMessageId id, int32_t value)
    {
        ABroadcaster::BroadcastMessage(id, AEnvelope(new AIntMessage(value)));
    }

    // Counts its own destruction.
    class ACountedMessage : public AIntMessage
    {
    public:
        // The counter is held by reference and must outlive every copy of the message's envelope.
        explicit ACountedMessage(std::atomic<int>& destroyed) : fDestroyed(destroyed) {}
        ~ACountedMessage() override { ++fDestroyed; }

    private:
        std::atomic<int>& fDestroyed;
    };
}

TEST(ABroadcaster, RegistrationsAndRemovals)
{
    std::vector<std::string> log;
    ARecorder first(&log, "first"), second(&log, "second"), third(&log, "third");
    // second is registered before first, so the expected order reflects registration, not
    // declaration.
    ABroadcaster::AddListenerForMessage(kIdA, &second);
    ABroadcaster::AddListenerForMessage(kIdA, &first);
    ABroadcaster::AddListenerForMessage(kIdA, &second);  // a second registration changes nothing
    ABroadcaster::AddListenerForMessage(kIdA, &third);
    ABroadcaster::AddListenerForMessage(kIdB, &first);

    Broadcast(kIdA, 7);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first", "third"}));  // registration order, once each
    Broadcast(kIdB, 8);
    EXPECT_EQ(first.fIds, (std::vector<BroadcastMessageId>{kIdA, kIdB}));
    EXPECT_EQ(first.fValues, (std::vector<int32_t>{7, 8}));

    // This removes first from kIdA only. It still hears kIdB, so it now shows up after the two
    // kIdA listeners.
    ABroadcaster::RemoveListenerForMessage(kIdA, &first);
    ABroadcaster::RemoveListenerForMessage(kIdC, &second);  // not registered: no effect
    log.clear();
    Broadcast(kIdA, 1);
    Broadcast(kIdB, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "third", "first"}));

    // RemoveListener takes a listener off every id it was registered for.
    ABroadcaster::RemoveListener(&second);
    {
        ARecorder temporary(&log, "temporary");
        ABroadcaster::AddListenerForMessage(kIdA, &temporary);
        ABroadcaster::AddListenerForMessage(kIdB, &temporary);
    }  // its destructor unregisters it
    log.clear();
    Broadcast(kIdA, 1);
    Broadcast(kIdB, 2);
    // Only third (on kIdA) and first (on kIdB) remain; second was removed, and temporary's
    // destructor unregistered it.
    EXPECT_EQ(log, (std::vector<std::string>{"third", "first"}));

    ABroadcaster::RemoveListener(&first);
    ABroadcaster::RemoveListener(&third);
}

TEST(ABroadcaster, CopyOfRegisteredListenerReceivesNothing)
{
    ARecorder original;
    ABroadcaster::AddListenerForMessage(kIdA, &original);
    // Copying a registered listener does not copy its registrations, so only the original hears
    // the broadcast.
    ARecorder copy(original);
    Broadcast(kIdA, 3);
    EXPECT_EQ(original.fIds.size(), 1u);
    EXPECT_TRUE(copy.fIds.empty());
}

TEST(ABroadcaster, PayloadLivesUntilLastEnvelopeGoes)
{
    std::atomic<int> destroyed{0};
    {
        AEnvelope envelope(new ACountedMessage(destroyed));
        // The broadcaster keeps no copy of the envelope, so the payload goes when the local
        // envelope goes.
        ABroadcaster::BroadcastMessage(kIdC, envelope);  // nobody listens
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);

    AEnvelope kept;
    ARecorder keeper;
    // The listener copies the envelope out, which keeps the payload alive after the broadcast
    // returns.
    keeper.fAction = [&kept](const AListener::MessageInfo& info) { kept = info.fEnvelope; };
    ABroadcaster::AddListenerForMessage(kIdA, &keeper);
    ABroadcaster::BroadcastMessage(kIdA, AEnvelope(new ACountedMessage(destroyed)));
    EXPECT_EQ(destroyed, 1);  // the listener's copy keeps it
    // Assigning an empty envelope drops the last reference, and the payload is destroyed.
    kept = AEnvelope();
    EXPECT_EQ(destroyed, 2);
}

TEST(ABroadcaster, ListenerRemovingItselfDuringBroadcast)
{
    std::vector<std::string> log;
    ARecorder first(&log, "first"), second(&log, "second"), third(&log, "third");
    // second removes itself during the first broadcast. third still gets that broadcast, and
    // second is absent from the next one.
    second.fAction = [&second](const AListener::MessageInfo&) { ABroadcaster::RemoveListener(&second); };
    for (ARecorder* listener : {&first, &second, &third})
        ABroadcaster::AddListenerForMessage(kIdA, listener);

    Broadcast(kIdA, 1);
    Broadcast(kIdA, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third", "first", "third"}));
}

TEST(ABroadcaster, ListenerRemovedOrDestroyedByEarlierListenerIsNotCalled)
{
    std::vector<std::string> log;
    ARecorder first(&log, "first"), second(&log, "second");
    auto doomed = std::make_unique<ARecorder>(&log, "doomed");
    // On kIdA, first removes second before second's turn. On kIdB, first destroys doomed, whose
    // destructor unregisters it, so it is never called.
    first.fAction = [&](const AListener::MessageInfo& info) {
        if (info.fId == kIdA)
            ABroadcaster::RemoveListenerForMessage(kIdA, &second);
        else
            doomed.reset();
    };
    for (BroadcastMessageId id : {kIdA, kIdB})
    {
        ABroadcaster::AddListenerForMessage(id, &first);
        ABroadcaster::AddListenerForMessage(id, &second);
        ABroadcaster::AddListenerForMessage(id, doomed.get());
    }

    Broadcast(kIdA, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "doomed"}));
    log.clear();
    Broadcast(kIdB, 2);  // first deletes doomed before its turn
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST(ABroadcaster, ListenerAddedDuringBroadcastWaitsForTheNextOne)
{
    std::vector<std::string> log;
    ARecorder first(&log, "first"), late(&log, "late");
    // late is registered while the first broadcast is under way, and it is first called by the
    // second broadcast.
    first.fAction = [&late](const AListener::MessageInfo&) { ABroadcaster::AddListenerForMessage(kIdA, &late); };
    ABroadcaster::AddListenerForMessage(kIdA, &first);

    Broadcast(kIdA, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    Broadcast(kIdA, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "late"}));
}

TEST(ABroadcaster, NestedBroadcastDeliversCompletelyFirst)
{
    std::vector<std::string> log;
    ARecorder outer1(&log, "outer1"), outer2(&log, "outer2"), inner(&log, "inner");
    // outer1 broadcasts kIdB from inside its call. That nested delivery, to inner and then outer2,
    // finishes before outer2 gets the outer kIdA message.
    outer1.fAction = [](const AListener::MessageInfo&) { Broadcast(kIdB, 99); };
    ABroadcaster::AddListenerForMessage(kIdA, &outer1);
    ABroadcaster::AddListenerForMessage(kIdA, &outer2);
    ABroadcaster::AddListenerForMessage(kIdB, &inner);
    ABroadcaster::AddListenerForMessage(kIdB, &outer2);

    Broadcast(kIdA, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"outer1", "inner", "outer2", "outer2"}));
    EXPECT_EQ(outer2.fIds, (std::vector<BroadcastMessageId>{kIdB, kIdA}));
    EXPECT_EQ(outer2.fValues, (std::vector<int32_t>{99, 5}));
}

TEST(ABroadcaster, ThrowingListenerEndsOnlyThatBroadcast)
{
    std::vector<std::string> log;
    ARecorder thrower(&log, "thrower"), after(&log, "after");
    bool shouldThrow = true;
    thrower.fAction = [&shouldThrow](const AListener::MessageInfo&) {
        if (shouldThrow)
            throw std::runtime_error("listener failed");
    };
    ABroadcaster::AddListenerForMessage(kIdA, &thrower);
    ABroadcaster::AddListenerForMessage(kIdA, &after);

    // The exception reaches the caller of BroadcastMessage, and the listener registered after the
    // thrower is not called.
    EXPECT_THROW(Broadcast(kIdA, 1), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"thrower"}));
    shouldThrow = false;
    Broadcast(kIdA, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"thrower", "thrower", "after"}));
    ABroadcaster::RemoveListener(&thrower);  // would wait forever if the failed call were still counted
}

namespace
{
    // Counts the broadcasts of the first id it receives, from any thread.
    class ACounter : public AListener
    {
    public:
        void ListenerMessage(const MessageInfo& info) override
        {
            // An fId of 0 means no id has been seen yet. The compare-exchange stores the first id
            // delivered, and any later delivery under another id counts as wrong.
            int32_t expected = 0;
            fId.compare_exchange_strong(expected, info.fId);
            if (fId.load() != info.fId)
                ++fWrongId;
            ++fCount;
        }

        std::atomic<int32_t> fId{0};
        std::atomic<int> fCount{0};
        std::atomic<int> fWrongId{0};
    };

    // A listener that notes any call that starts after its removal
    // and whether a call is still running when its removal returns.
    class AGuardedListener : public AListener
    {
    public:
        // Called from other threads, so it unregisters before its own parts go.
        ~AGuardedListener() override { ABroadcaster::RemoveListener(this); }

        // fRunning stays raised for the length of a call, and the yield widens the window in which
        // a concurrent removal could overlap it.
        void ListenerMessage(const MessageInfo&) override
        {
            if (fRemoved.load())
                ++fCallsAfterRemoval;
            ++fRunning;
            ++fCalls;
            std::this_thread::yield();
            --fRunning;
        }

        // Once RemoveListener returns, no call may still be running. fRemoved is set only
        // afterwards, so any call that starts later is counted as late.
        void Remove()
        {
            ABroadcaster::RemoveListener(this);
            if (fRunning.load() != 0)
                ++fStillRunningAfterRemoval;
            fRemoved = true;
        }

        std::atomic<bool> fRemoved{false};
        std::atomic<int> fRunning{0};
        std::atomic<int> fCalls{0};
        std::atomic<int> fCallsAfterRemoval{0};
        std::atomic<int> fStillRunningAfterRemoval{0};
    };
}

TEST(ABroadcaster, ConcurrentBroadcastsWhileListenersComeAndGo)
{
    // Four threads broadcast without pause, even-numbered ones on kIdA and odd ones on kIdB.
    // Meanwhile two threads each run 300 rounds of creating, registering and removing a listener.
    const int kBroadcasters = 4;
    const int kRounds = 300;
    std::atomic<bool> stop{false};
    std::atomic<int> violations{0};

    // A long-lived listener for each id, to check each thread's delivery.
    ACounter steadyA, steadyB;
    ABroadcaster::AddListenerForMessage(kIdA, &steadyA);
    ABroadcaster::AddListenerForMessage(kIdB, &steadyB);

    std::vector<std::thread> broadcasters;
    std::atomic<int> broadcastsA{0}, broadcastsB{0};
    for (int t = 0; t < kBroadcasters; ++t)
    {
        broadcasters.emplace_back([&, t] {
            const BroadcastMessageId id = t % 2 == 0 ? kIdA : kIdB;
            while (!stop.load())
            {
                Broadcast(id, t);
                ++(id == kIdA ? broadcastsA : broadcastsB);
            }
        });
    }

    std::vector<std::thread> churners;
    for (int c = 0; c < 2; ++c)
    {
        churners.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
            {
                auto listener = std::make_unique<AGuardedListener>();
                ABroadcaster::AddListenerForMessage(kIdA, listener.get());
                ABroadcaster::AddListenerForMessage(kIdB, listener.get());
                // Waiting for two calls makes sure the listener is actually being delivered to
                // when it is removed. Checking stop keeps the loop from spinning forever once
                // broadcasting has ended.
                while (listener->fCalls.load() < 2 && !stop.load())
                    std::this_thread::yield();
                if (round % 2 == 0)
                {
                    listener->Remove();
                    std::this_thread::yield();
                }
                // Odd rounds rely on the destructor.
                const int late = listener->fCallsAfterRemoval + listener->fStillRunningAfterRemoval;
                listener.reset();
                violations += late;
            }
        });
    }
    for (std::thread& churner : churners)
        churner.join();
    // Broadcasting stops only after every churner has finished, so all the churn happens under
    // load.
    stop = true;
    for (std::thread& broadcaster : broadcasters)
        broadcaster.join();

    EXPECT_EQ(violations, 0);
    // Each broadcast reached the steady listener of its own id exactly once.
    EXPECT_EQ(steadyA.fCount.load(), broadcastsA.load());
    EXPECT_EQ(steadyB.fCount.load(), broadcastsB.load());
    EXPECT_EQ(steadyA.fWrongId.load() + steadyB.fWrongId.load(), 0);
    ABroadcaster::RemoveListener(&steadyA);
    ABroadcaster::RemoveListener(&steadyB);
}

TEST(ABroadcaster, RemovalWaitsForCallOnAnotherThread)
{
    std::mutex lock;
    std::condition_variable changed;
    bool inCall = false, release = false;
    std::atomic<bool> removed{false};

    ARecorder blocker;
    // The action holds the broadcasting thread inside the listener until release is set.
    blocker.fAction = [&](const AListener::MessageInfo&) {
        std::unique_lock<std::mutex> guard(lock);
        inCall = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    };
    ABroadcaster::AddListenerForMessage(kIdA, &blocker);

    std::thread broadcaster([] { Broadcast(kIdA, 1); });
    {
        std::unique_lock<std::mutex> guard(lock);
        // The main thread waits until the call has started, so the removal below surely overlaps
        // it.
        changed.wait(guard, [&] { return inCall; });
    }
    std::thread remover([&] {
        ABroadcaster::RemoveListener(&blocker);
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A 50 ms pause gives RemoveListener time to return if it were going to. It must not, while
    // the call runs on the other thread.
    EXPECT_FALSE(removed.load());  // still inside the listener on the other thread
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    changed.notify_all();
    remover.join();
    broadcaster.join();
    EXPECT_TRUE(removed.load());
}

TEST(ABroadcaster, ListenersRemovingEachOtherOnTwoThreadsDoNotDeadlock)
{
    std::mutex lock;
    std::condition_variable changed;
    int inside = 0;
    ARecorder first, second;
    // Each listener, on its own thread, waits until both calls are in progress and then removes
    // the other. A removal that waited for every running call would wait in a cycle here, so the
    // test passes only if both removals return.
    auto meetThenRemove = [&](AListener* other) {
        {
            std::unique_lock<std::mutex> guard(lock);
            ++inside;
            changed.notify_all();
            changed.wait(guard, [&] { return inside == 2; });
        }
        ABroadcaster::RemoveListener(other);
    };
    first.fAction = [&](const AListener::MessageInfo&) { meetThenRemove(&second); };
    second.fAction = [&](const AListener::MessageInfo&) { meetThenRemove(&first); };
    ABroadcaster::AddListenerForMessage(kIdA, &first);
    ABroadcaster::AddListenerForMessage(kIdB, &second);

    std::thread one([] { Broadcast(kIdA, 1); });
    std::thread two([] { Broadcast(kIdB, 2); });
    one.join();
    two.join();
    // Each listener received exactly the one broadcast sent on its own id.
    EXPECT_EQ(first.fIds.size(), 1u);
    EXPECT_EQ(second.fIds.size(), 1u);
}
