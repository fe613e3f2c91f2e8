#include "firmware/core/events/APortTimer.h"

#include "ManualPortTimer.h"
#include "base/errors/AAllocationException.h"
#include "base/errors/AImplementationException.h"
#include "firmware/core/events/APortTimeClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// PortTime allocates the parameters of each timer thread it starts and never frees them; the
// leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:Pt_Start\n";
}

namespace
{
    // Generous: a wait that runs out means what it waits for never happened.
    constexpr auto kPatience = std::chrono::seconds(10);

    bool WaitUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Records the ticks it was called at; runs `fOnFire` inside its notification.
    class RecordingClient : public APortTimeClient
    {
    public:
        void PortTimerFired(int time) override
        {
            {
                const std::lock_guard<std::mutex> lock(fMutex);
                fTimes.push_back(time);
            }
            if (fOnFire)
                fOnFire();
        }
        size_t Count()
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            return fTimes.size();
        }
        std::vector<int> Times()
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            return fTimes;
        }
        std::function<void()> fOnFire;

    private:
        std::mutex fMutex;
        std::vector<int> fTimes;
    };

    // A recording client that says it has nothing to do while fIdle is set.
    class IdleClient : public RecordingClient
    {
    public:
        bool PortTimerIdle() const override { return fIdle.load(); }
        std::atomic<bool> fIdle{true};
    };

    // Runs the manual timer for ticks first..last.
    void Tick(APortTimer& timer, int first, int last)
    {
        for (int time = first; time <= last; ++time)
            timer.NotifyClients(time);
    }
}

TEST(APortTimerTest, PeriodsCountTicks)
{
    ManualPortTimer timer;
    RecordingClient everyTick;
    RecordingClient everyTwoThousand;
    timer.AddTimerClient(&everyTick, 1);
    timer.AddTimerClient(&everyTwoThousand, 2000);
    Tick(timer, 1, 4500);
    EXPECT_EQ(4500u, everyTick.Count());
    EXPECT_EQ(std::vector<int>({2000, 4000}), everyTwoThousand.Times());
    timer.RemoveTimerClient(&everyTick);
    timer.RemoveTimerClient(&everyTwoThousand);
}

TEST(APortTimerTest, ReRegisteringRestartsTheCount)
{
    ManualPortTimer timer;
    RecordingClient client;
    for (int time = 1; time <= 9000; ++time)
    {
        if ((time - 1) % 1500 == 0)
            timer.AddTimerClient(&client, 2000);
        timer.NotifyClients(time);
    }
    EXPECT_EQ(0u, client.Count());
    timer.RemoveTimerClient(&client);
}

TEST(APortTimerTest, TheFirstClientStartsAndTheLastStops)
{
    ManualPortTimer timer;
    RecordingClient a;
    RecordingClient b;
    EXPECT_FALSE(timer.Running());
    timer.AddTimerClient(&a, 1);
    EXPECT_TRUE(timer.Running());
    timer.AddTimerClient(&b, 1);
    timer.AddTimerClient(&a, 5); // already there: no second start
    EXPECT_EQ(1, timer.fStarts.load());
    timer.RemoveTimerClient(&a);
    EXPECT_TRUE(timer.Running());
    timer.RemoveTimerClient(&b);
    EXPECT_FALSE(timer.Running());
    EXPECT_EQ(1, timer.fStops.load());
    timer.RemoveTimerClient(&b); // not registered: nothing
    timer.AddTimerClient(&b, 1);
    EXPECT_TRUE(timer.Running());
    EXPECT_EQ(2, timer.fStarts.load());
    timer.RemoveTimerClient(&b);
}

TEST(APortTimerTest, APeriodOfZeroIsRefused)
{
    ManualPortTimer timer;
    RecordingClient client;
    EXPECT_THROW(timer.AddTimerClient(&client, 0), AImplementationException);
    EXPECT_FALSE(timer.HasTimerClient(&client));
    EXPECT_FALSE(timer.Running());
}

TEST(APortTimerTest, AClientRemovingItselfIsNotCalledAgainAndTheOthersAreServed)
{
    ManualPortTimer timer;
    std::vector<RecordingClient> clients(3);
    for (RecordingClient& client : clients)
        timer.AddTimerClient(&client, 1);
    // The first in address order removes itself on its first call.
    RecordingClient* first = &*std::min_element(clients.begin(), clients.end(),
                                                [](RecordingClient& a, RecordingClient& b) { return &a < &b; });
    first->fOnFire = [&] { timer.RemoveTimerClient(first); };
    Tick(timer, 1, 3);
    for (RecordingClient& client : clients)
        EXPECT_EQ(&client == first ? 1u : 3u, client.Count());
    for (RecordingClient& client : clients)
        timer.RemoveTimerClient(&client);
}

TEST(APortTimerTest, AClientMayDeleteItselfInItsNotification)
{
    ManualPortTimer timer;
    struct SelfDeleting : APortTimeClient
    {
        explicit SelfDeleting(APortTimer& timer, int& calls) : fTimer(timer), fCalls(calls) {}
        void PortTimerFired(int) override
        {
            ++fCalls;
            fTimer.RemoveTimerClient(this);
            delete this;
        }
        APortTimer& fTimer;
        int& fCalls;
    };
    int calls = 0;
    RecordingClient other;
    timer.AddTimerClient(new SelfDeleting(timer, calls), 1);
    timer.AddTimerClient(&other, 1);
    Tick(timer, 1, 3);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(3u, other.Count());
    timer.RemoveTimerClient(&other);
}

TEST(APortTimerTest, AClientRemovedDuringATickBeforeItsTurnIsSkipped)
{
    ManualPortTimer timer;
    std::vector<RecordingClient> clients(2);
    RecordingClient* low = &clients[0] < &clients[1] ? &clients[0] : &clients[1];
    RecordingClient* high = low == &clients[0] ? &clients[1] : &clients[0];
    timer.AddTimerClient(low, 1);
    timer.AddTimerClient(high, 1);
    // Another thread removes the later client while the earlier one is being notified.
    low->fOnFire = [&] { std::thread([&] { timer.RemoveTimerClient(high); }).join(); };
    Tick(timer, 1, 2);
    EXPECT_EQ(2u, low->Count());
    EXPECT_EQ(0u, high->Count());
    timer.RemoveTimerClient(low);
}

TEST(APortTimerTest, RemovalFromAnotherThreadWaitsForTheNotificationUnderWay)
{
    ManualPortTimer timer;
    RecordingClient client;
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool release = false;
    client.fOnFire = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        inside = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        inside = false;
    };
    timer.AddTimerClient(&client, 1);
    std::thread ticker([&] { timer.NotifyClients(1); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return inside; }));
    }
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        timer.RemoveTimerClient(&client);
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(removed.load()); // still inside the notification
    {
        const std::lock_guard<std::mutex> lock(mutex);
        release = true;
        changed.notify_all();
    }
    remover.join();
    ticker.join();
    EXPECT_TRUE(removed.load());
    EXPECT_FALSE(inside);
    timer.NotifyClients(2);
    EXPECT_EQ(1u, client.Count());
}

TEST(APortTimerTest, AFailingClientDoesNotStopTheTick)
{
    ManualPortTimer timer;
    std::vector<RecordingClient> clients(2);
    for (RecordingClient& client : clients)
    {
        client.fOnFire = [] { throw std::runtime_error("client broke"); };
        timer.AddTimerClient(&client, 1);
    }
    testing::internal::CaptureStderr();
    Tick(timer, 1, 2);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(2u, clients[0].Count());
    EXPECT_EQ(2u, clients[1].Count());
    EXPECT_NE(std::string::npos, errors.find("client broke"));
    for (RecordingClient& client : clients)
        timer.RemoveTimerClient(&client);
}

TEST(APortTimerTest, TheLastClientLeavingInsideATickStopsTheTimerWhenTheTickEnds)
{
    ManualPortTimer timer;
    RecordingClient client;
    int stopsDuringCall = -1;
    client.fOnFire = [&] {
        timer.RemoveTimerClient(&client);
        stopsDuringCall = timer.fStops.load();
    };
    timer.AddTimerClient(&client, 1);
    timer.NotifyClients(1);
    EXPECT_EQ(0, stopsDuringCall);
    EXPECT_FALSE(timer.Running());
    // The timer thread cannot end itself: PortTime is ended by the next stop from elsewhere.
    EXPECT_EQ(0, timer.fStops.load());
    timer.Stop();
    EXPECT_EQ(1, timer.fStops.load());

    // Leaving and coming back inside the same call keeps the timer running.
    client.fOnFire = [&] {
        timer.RemoveTimerClient(&client);
        timer.AddTimerClient(&client, 1);
    };
    timer.AddTimerClient(&client, 1);
    timer.NotifyClients(1);
    EXPECT_TRUE(timer.Running());
    client.fOnFire = nullptr;
    timer.RemoveTimerClient(&client);
}

TEST(APortTimerTest, PortTimeErrorTexts)
{
    EXPECT_EQ("Porttime host error", APortTimer::PortTimeErrorToString(ptHostError));
    EXPECT_EQ("Porttime already started", APortTimer::PortTimeErrorToString(ptAlreadyStarted));
    EXPECT_EQ("Porttime already stopped", APortTimer::PortTimeErrorToString(ptAlreadyStopped));
    EXPECT_EQ("Porttime insufficient memory", APortTimer::PortTimeErrorToString(ptInsufficientMemory));
    EXPECT_EQ("Unknown porttime error.", APortTimer::PortTimeErrorToString(static_cast<PtError>(1)));
}

TEST(APortTimerTest, TheClientDestructorLeavesTheFirmwareTimer)
{
    ManualPortTimer timer;
    APortTimer::sFirmwareTimer = &timer;
    {
        RecordingClient client;
        timer.AddTimerClient(&client, 1);
        EXPECT_TRUE(timer.HasTimerClient(&client));
    }
    EXPECT_FALSE(timer.Running());
    APortTimer::sFirmwareTimer = nullptr;
}

// The real PortTime thread. Only what happens is checked, never how fast.
TEST(APortTimerTest, RunsOnPortTimesThread)
{
    RecordingClient client;
    std::atomic<std::thread::id> timerThread{std::thread::id()};
    client.fOnFire = [&] { timerThread = std::this_thread::get_id(); };
    {
        APortTimer timer;
        timer.AddTimerClient(&client, 1);
        EXPECT_TRUE(Pt_Started());
        timer.Start(); // running already for this timer: fine
        ASSERT_TRUE(WaitUntil([&] { return client.Count() >= 200; }));
        timer.RemoveTimerClient(&client);
        EXPECT_FALSE(Pt_Started());
        const std::vector<int> first = client.Times();
        EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
        EXPECT_NE(std::this_thread::get_id(), timerThread.load());

        // Started again, the clock starts again.
        RecordingClient again;
        timer.AddTimerClient(&again, 1);
        ASSERT_TRUE(WaitUntil([&] { return again.Count() >= 1; }));
        EXPECT_LT(again.Times().front(), first.back());

        // PortTime is one timer per process: a second timer cannot take it over.
        APortTimer other;
        RecordingClient stranger;
        EXPECT_THROW(other.AddTimerClient(&stranger, 1), AAllocationException);
        other.RemoveTimerClient(&stranger);
        timer.RemoveTimerClient(&again);
    }
    EXPECT_FALSE(Pt_Started());
}

// The real thread rests while nothing is due and wakes on the tick a busy client is due at;
// a client armed during a rest is counted from its arming on the tick grid. Only what happens
// and in which tick is checked, never how fast.
TEST(APortTimerTest, RestsWhileNothingIsDueAndWakesOnTheDueTick)
{
    IdleClient watcher;
    RecordingClient slow;
    APortTimer timer;
    timer.AddTimerClient(&watcher, 1);
    timer.AddTimerClient(&slow, 30);
    // Due every 30 ticks: the rests in between end on its tick.
    ASSERT_TRUE(WaitUntil([&] { return slow.Count() >= 3; }));
    ASSERT_TRUE(WaitUntil([&] { return timer.Resting(); }));
    timer.RemoveTimerClient(&slow);
    timer.RemoveTimerClient(&watcher);
    EXPECT_FALSE(Pt_Started());
}

TEST(APortTimerTest, AClientArmedWhileTheTimerRestsCountsFromItsArming)
{
    // In one array so that the table order (by address) is known: the watcher first.
    IdleClient clients[2];
    IdleClient& watcher = clients[0];
    IdleClient& armed = clients[1];
    armed.fIdle = false;
    {
        APortTimer timer;
        timer.AddTimerClient(&watcher, 1);
        // Only an idle client: after its first tick the thread rests for good, calling nobody.
        // The add's own wake can reach the thread after it first rested (one more tick): the
        // rest counts from when the calls hold still.
        size_t restingCalls = 0;
        ASSERT_TRUE(WaitUntil([&] {
            const size_t calls = watcher.Count();
            if (!timer.Resting())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            restingCalls = watcher.Count();
            return calls == restingCalls && timer.Resting();
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_TRUE(timer.Resting());
        EXPECT_EQ(restingCalls, watcher.Count());

        // Armed while resting, with the watcher busy from the same moment: the armed client
        // fires on the watcher's 5th and 10th tick after the arming.
        std::vector<size_t> watcherCallsAtFire;
        std::mutex fireMutex;
        armed.fOnFire = [&] {
            const std::lock_guard<std::mutex> lock(fireMutex);
            watcherCallsAtFire.push_back(watcher.Count() - restingCalls);
        };
        watcher.fIdle = false;
        timer.AddTimerClient(&armed, 5);
        ASSERT_TRUE(WaitUntil([&] { return armed.Count() >= 2; }));
        timer.RemoveTimerClient(&armed);
        timer.RemoveTimerClient(&watcher);
        const std::lock_guard<std::mutex> lock(fireMutex);
        ASSERT_GE(watcherCallsAtFire.size(), 2u);
        EXPECT_EQ(5u, watcherCallsAtFire[0]);
        EXPECT_EQ(10u, watcherCallsAtFire[1]);
    }
    EXPECT_FALSE(Pt_Started());
}

// Removal during a rest: the client removed is never called, and the last one stops the timer.
TEST(APortTimerTest, AClientRemovedWhileTheTimerRestsIsNeverCalled)
{
    IdleClient idle;
    RecordingClient late;
    APortTimer timer;
    timer.AddTimerClient(&idle, 1);
    timer.AddTimerClient(&late, 60000);
    ASSERT_TRUE(WaitUntil([&] { return timer.Resting(); }));
    timer.RemoveTimerClient(&late);
    EXPECT_EQ(0u, late.Count());
    EXPECT_TRUE(timer.Running());
    timer.RemoveTimerClient(&idle);
    EXPECT_FALSE(timer.Running());
    EXPECT_FALSE(Pt_Started());
    EXPECT_EQ(0u, late.Count());

    // Started again, it ticks and rests as before.
    idle.fIdle = false;
    timer.AddTimerClient(&idle, 1);
    ASSERT_TRUE(WaitUntil([&] { return idle.Count() >= 3; }));
    idle.fIdle = true;
    ASSERT_TRUE(WaitUntil([&] { return timer.Resting(); }));
    timer.RemoveTimerClient(&idle);
    EXPECT_FALSE(Pt_Started());
}
