/*
 * Tests for the screen stack on its own, with a fixture that owns one AScreenManager and counts
 * forced redraws. Entries must stay ordered by plane, with push order breaking ties, and the tests
 * check which screen is redrawn on each push and pop. Other cases cover handler lookups and the
 * top-down walk that offers an event until a handler takes it. The threaded cases check that
 * removing an entry waits for a call already running in its handler on another thread, using Gate
 * to hold that call. Order drains the stack to read it, so it can only be the last check in a
 * test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ScreenTestSupport.h"
#include "firmware/lcd/screens/AScreenManager.h"

using ScreenTest::Event;
using ScreenTest::ForceRedrawCounter;
using ScreenTest::RecordingHandler;
using ScreenTest::TestScreen;

namespace
{
    class AScreenManagerTest : public testing::Test
    {
    protected:
        // Reads the stack bottom to top by popping the top repeatedly and inserting each screen at
        // the front. The stack is empty afterwards.
        std::vector<AScreen*> Order()
        {
            std::vector<AScreen*> order;
            while (stack.TopScreen() != nullptr)
            {
                order.insert(order.begin(), stack.TopScreen());
                stack.PopTopmostScreen();
            }
            return order;
        }

        AScreenManager stack;
        ForceRedrawCounter forced;
    };

    // A handler of another kind, for FirstHandlerOfType.
    class OtherHandler : public RecordingHandler
    {
    };

    // Lets a test hold a handler inside its call until released.
    class Gate
    {
    public:
        // Runs on the handler's thread. It marks the gate entered, wakes WaitUntilEntered, then
        // blocks until Open is called.
        void Enter()
        {
            std::unique_lock<std::mutex> lock(fMutex);
            fEntered = true;
            fCondition.notify_all();
            fCondition.wait(lock, [this] { return fOpen; });
        }
        // Returns once Enter has been reached, so the test knows the handler is inside its call.
        void WaitUntilEntered()
        {
            std::unique_lock<std::mutex> lock(fMutex);
            fCondition.wait(lock, [this] { return fEntered; });
        }
        // Releases every thread waiting in Enter. The flag stays set, so a later Enter passes at
        // once.
        void Open()
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fOpen = true;
            fCondition.notify_all();
        }

    private:
        std::mutex fMutex;
        std::condition_variable fCondition;
        bool fEntered = false;
        bool fOpen = false;
    };
}

TEST_F(AScreenManagerTest, EntriesStaySortedByPlaneWithPushOrderAsTieBreak)
{
    // Two screen-plane screens, one modal and one alert. Pushed in the order a, b, c, d, they must
    // read a, c, d, b from bottom to top.
    TestScreen a(AScreen::kScreenPlane), b(AScreen::kAlertPlane), c(AScreen::kScreenPlane), d(AScreen::kModalPlane);
    RecordingHandler h;

    EXPECT_TRUE(stack.PushScreen(&a, &h));
    EXPECT_TRUE(stack.PushScreen(&b, &h));
    a.ClearDirty();
    b.ClearDirty();
    c.ClearDirty();
    // The dirty flags are cleared first so that the redraw caused by the push can be seen. The
    // test expects exactly one forced redraw, with b's F1 key marked dirty as well.
    const int forcedBefore = forced.fCount;
    EXPECT_TRUE(stack.PushScreen(&c, &h));
    // The alert stays on top and is the one redrawn.
    EXPECT_EQ(stack.TopScreen(), &b);
    EXPECT_TRUE(b.IsDirty());
    EXPECT_FALSE(c.IsDirty());
    EXPECT_TRUE(b.FButton(AScreen::kFButton1)->IsDirty());
    EXPECT_EQ(forced.fCount, forcedBefore + 1);

    EXPECT_TRUE(stack.PushScreen(&d, &h));
    EXPECT_EQ(stack.ScreenCount(), 4);
    // Order empties the stack, so it comes last.
    EXPECT_EQ(Order(), (std::vector<AScreen*>{&a, &c, &d, &b}));
}

TEST_F(AScreenManagerTest, PushRefusesANullScreen)
{
    RecordingHandler h;
    const int forcedBefore = forced.fCount;
    // A null screen is refused with no entry added and no forced redraw.
    EXPECT_FALSE(stack.PushScreen(nullptr, &h));
    EXPECT_EQ(stack.ScreenCount(), 0);
    EXPECT_EQ(forced.fCount, forcedBefore);
}

TEST_F(AScreenManagerTest, EmptyStack)
{
    // On an empty stack every query and walk returns false or null.
    EXPECT_FALSE(stack.PopTopmostScreen());
    EXPECT_EQ(stack.TopScreen(), nullptr);
    EXPECT_EQ(stack.FirstHandler(), nullptr);
    EXPECT_FALSE(stack.IsTopmostScreenModal());
    EXPECT_EQ(stack.FirstHandlerOfType<RecordingHandler>(), nullptr);
    EXPECT_FALSE(stack.OfferEvent(Event(Play)));
    EXPECT_FALSE(stack.OfferRealtimeEvent(Event(Play)));
    TestScreen s;
    EXPECT_FALSE(stack.PopScreen(&s));
    EXPECT_FALSE(stack.MakeScreenTopmost(nullptr, nullptr));
}

TEST_F(AScreenManagerTest, PopScreenBelowTheTopRedrawsNothing)
{
    TestScreen a(AScreen::kScreenPlane), b(AScreen::kModalPlane);
    RecordingHandler ha, hb;
    stack.PushScreen(&a, &ha);
    stack.PushScreen(&b, &hb);
    a.ClearDirty();
    b.ClearDirty();
    const int forcedBefore = forced.fCount;

    // Removing an entry below the top changes nothing on the display, so neither screen is marked
    // dirty and no redraw is forced. A second pop of the same screen finds nothing and returns
    // false.
    EXPECT_TRUE(stack.PopScreen(&a));
    EXPECT_EQ(stack.TopScreen(), &b);
    EXPECT_EQ(stack.ScreenCount(), 1);
    EXPECT_FALSE(a.IsDirty());
    EXPECT_FALSE(b.IsDirty());
    EXPECT_EQ(forced.fCount, forcedBefore);
    EXPECT_FALSE(stack.PopScreen(&a));
}

TEST_F(AScreenManagerTest, PopScreenOfTheTopRedrawsTheNewTopWithoutForcing)
{
    TestScreen a(AScreen::kScreenPlane), b(AScreen::kModalPlane);
    RecordingHandler ha, hb;
    stack.PushScreen(&a, &ha);
    stack.PushScreen(&b, &hb);
    a.ClearDirty();
    int forcedBefore = forced.fCount;

    // PopScreen of the top marks the new top dirty but does not force a redraw. PopTopmostScreen
    // below does both.
    EXPECT_TRUE(stack.PopScreen(&b));
    EXPECT_EQ(stack.TopScreen(), &a);
    EXPECT_EQ(stack.FirstHandler(), &ha);
    EXPECT_TRUE(a.IsDirty());
    EXPECT_EQ(forced.fCount, forcedBefore);

    // The same with PopTopmostScreen also forces a redraw.
    stack.PushScreen(&b, &hb);
    a.ClearDirty();
    forcedBefore = forced.fCount;
    EXPECT_TRUE(stack.PopTopmostScreen());
    EXPECT_TRUE(a.IsDirty());
    EXPECT_EQ(forced.fCount, forcedBefore + 1);
}

TEST_F(AScreenManagerTest, AScreenPushedTwice)
{
    TestScreen a, s;
    RecordingHandler h;
    stack.PushScreen(&s, &h);
    stack.PushScreen(&a, &h);
    stack.PushScreen(&s, &h);
    // On top: only the top entry goes.
    EXPECT_TRUE(stack.PopScreen(&s));
    EXPECT_EQ(stack.ScreenCount(), 2);
    EXPECT_EQ(stack.TopScreen(), &a);

    stack.PushScreen(&s, &h);
    stack.PushScreen(&a, &h);
    // Not on top: every entry of it goes.
    EXPECT_TRUE(stack.PopScreen(&s));
    EXPECT_EQ(stack.ScreenCount(), 2);
    EXPECT_FALSE(stack.HasScreen(&s));
}

TEST_F(AScreenManagerTest, TopmostModal)
{
    TestScreen mode(AScreen::kScreenPlane), modal(AScreen::kModalPlane), alert(AScreen::kAlertPlane);
    // Null handlers are accepted. Only a modal-plane screen on top counts as modal, so the alert
    // pushed above it makes the answer false.
    stack.PushScreen(&mode, nullptr);
    EXPECT_FALSE(stack.IsTopmostScreenModal());
    stack.PushScreen(&modal, nullptr);
    EXPECT_TRUE(stack.IsTopmostScreenModal());
    stack.PushScreen(&alert, nullptr);
    EXPECT_FALSE(stack.IsTopmostScreenModal());
}

TEST_F(AScreenManagerTest, MakeScreenTopmost)
{
    TestScreen a, s;
    RecordingHandler h1, h2;
    stack.PushScreen(&s, &h1);
    stack.PushScreen(&a, &h1);

    // An existing entry moves to the top and gets the new handler, and the count stays the same.
    EXPECT_TRUE(stack.MakeScreenTopmost(&s, &h2));
    EXPECT_EQ(stack.TopScreen(), &s);
    EXPECT_EQ(stack.FirstHandler(), &h2);
    EXPECT_EQ(stack.ScreenCount(), 2);

    // With a null handler the screen is removed instead.
    EXPECT_TRUE(stack.MakeScreenTopmost(&s, nullptr));
    EXPECT_FALSE(stack.HasScreen(&s));
    EXPECT_EQ(stack.ScreenCount(), 1);

    // For a screen that is not on the stack the call returns false, yet the test expects s on top
    // afterwards.
    EXPECT_FALSE(stack.MakeScreenTopmost(&s, &h1));
    EXPECT_EQ(stack.TopScreen(), &s);
}

TEST_F(AScreenManagerTest, FirstHandlerOfTypeSkipsOtherHandlers)
{
    TestScreen mode, dialog(AScreen::kModalPlane), bare(AScreen::kAlertPlane);
    RecordingHandler modeHandler;
    OtherHandler dialogHandler;
    stack.PushScreen(&mode, &modeHandler);
    stack.PushScreen(&dialog, &dialogHandler);
    stack.PushScreen(&bare, nullptr);

    // FirstHandler looks only at the top entry, which has no handler here. FirstHandlerOfType
    // searches downward past entries with no handler or a handler of another type.
    EXPECT_EQ(stack.FirstHandler(), nullptr);
    EXPECT_EQ(stack.FirstHandlerOfType<OtherHandler>(), &dialogHandler);
    // An OtherHandler is a RecordingHandler too.
    EXPECT_EQ(stack.FirstHandlerOfType<RecordingHandler>(), &dialogHandler);
    stack.PopScreen(&dialog);
    EXPECT_EQ(stack.FirstHandlerOfType<OtherHandler>(), nullptr);
    EXPECT_EQ(stack.FirstHandlerOfType<RecordingHandler>(), &modeHandler);
}

TEST_F(AScreenManagerTest, WalksOfferTopDownUntilOneTakes)
{
    TestScreen bottom, middle, bare, top;
    // hBottom takes events, the others decline, and the bare screen has no handler.
    RecordingHandler hBottom(true), hMiddle(false), hTop(false);
    stack.PushScreen(&bottom, &hBottom);
    stack.PushScreen(&middle, &hMiddle);
    stack.PushScreen(&bare, nullptr);
    stack.PushScreen(&top, &hTop);

    // Both walks pass each declining handler from the top down and skip the entry without a
    // handler. They reach hBottom, which takes the event, so both return true.
    EXPECT_TRUE(stack.OfferEvent(Event(Stop)));
    EXPECT_TRUE(stack.OfferRealtimeEvent(Event(PadPress)));
    for (RecordingHandler* h : {&hTop, &hMiddle, &hBottom})
    {
        EXPECT_EQ(h->Events(), std::vector<FirmwareEventType>{Stop});
        EXPECT_EQ(h->RealtimeEvents(), std::vector<FirmwareEventType>{PadPress});
    }

    // Once hMiddle takes, the walk stops there, so hBottom's count stays at one.
    hMiddle.fTakes = true;
    EXPECT_TRUE(stack.OfferEvent(Event(Play)));
    EXPECT_EQ(hBottom.Events().size(), 1u);

    hMiddle.fTakes = false;
    hBottom.fTakes = false;
    // With no handler taking the event, the offer returns false.
    EXPECT_FALSE(stack.OfferEvent(Event(Record)));
}

TEST_F(AScreenManagerTest, AHandlerThatRemovesEntriesDuringTheWalk)
{
    TestScreen bottom, below, top;
    RecordingHandler hBottom(true), hBelow(false), hTop(false);
    stack.PushScreen(&bottom, &hBottom);
    stack.PushScreen(&below, &hBelow);
    stack.PushScreen(&top, &hTop);

    // The top handler takes itself and the entry below it off the stack, then declines.
    hTop.fOnEvent = [&](const AFirmwareEvent&) {
        stack.PopScreen(&top);
        stack.PopScreen(&below);
    };
    // The walk carries on with the entries still on the stack. below is gone, so bottom is the
    // next handler reached, and it takes the event.
    EXPECT_TRUE(stack.OfferEvent(Event(Stop)));
    EXPECT_TRUE(hBelow.Events().empty());
    EXPECT_EQ(hBottom.Events().size(), 1u);

    stack.PushScreen(&below, &hBelow);
    stack.PushScreen(&top, &hTop);
    // The realtime walk skips removed entries in the same way.
    EXPECT_TRUE(stack.OfferRealtimeEvent(Event(PadPress)));
    EXPECT_TRUE(hBelow.RealtimeEvents().empty());
    EXPECT_EQ(hBottom.RealtimeEvents().size(), 1u);
}

TEST_F(AScreenManagerTest, ATopScreenRunsUnderTheLock)
{
    TestScreen a;
    stack.PushScreen(&a, nullptr);
    // WithTopScreen calls the function with the top screen under the stack's lock and returns the
    // function's result. On an empty stack the result is null.
    EXPECT_EQ(stack.WithTopScreen([](AScreen* s) { return s; }), &a);
    stack.PopTopmostScreen();
    EXPECT_EQ(stack.WithTopScreen([](AScreen* s) { return s; }), nullptr);
}

// Removing a handler's last entry waits for a call of the firmware thread's walk into it on
// another thread, so the handler can be deleted at once.
TEST_F(AScreenManagerTest, PopWaitsForAQueuedCallOnAnotherThread)
{
    TestScreen screen;
    auto handler = std::make_unique<RecordingHandler>(true);
    Gate gate;
    std::atomic<bool> callFinished{false};
    // The handler blocks at the gate, then pushes and pops another screen. The stack must
    // therefore stay usable by this call while the remover waits on it.
    handler->fOnEvent = [&](const AFirmwareEvent&) {
        gate.Enter();
        // The handler still needs the stack while the remover waits.
        TestScreen extra;
        stack.PushScreen(&extra, nullptr);
        stack.PopScreen(&extra);
        callFinished = true;
    };
    stack.PushScreen(&screen, handler.get());

    // The walk runs on its own thread, and the test waits until it is inside the handler.
    std::thread walker([&] { stack.OfferEvent(Event(Stop)); });
    gate.WaitUntilEntered();

    std::atomic<bool> popped{false};
    bool finishedWhenPopped = false;
    // The remover deletes the handler as soon as PopScreen returns. finishedWhenPopped shows
    // whether that return came only after the handler's call had finished.
    std::thread remover([&] {
        stack.PopScreen(&screen);
        finishedWhenPopped = callFinished;
        handler.reset();
        popped = true;
    });
    // The sleep gives the remover time to reach PopScreen before the gate opens.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Open();
    walker.join();
    remover.join();
    EXPECT_TRUE(popped);
    EXPECT_TRUE(finishedWhenPopped);
}

TEST_F(AScreenManagerTest, AHandlerThatThrowsDoesNotBlockItsRemoval)
{
    TestScreen screen;
    RecordingHandler handler(true);
    // The exception passes out of OfferEvent. The pop on another thread must still return and not
    // wait for the failed call.
    handler.fOnEvent = [](const AFirmwareEvent&) { throw std::runtime_error("boom"); };
    stack.PushScreen(&screen, &handler);
    EXPECT_THROW(stack.OfferEvent(Event(Stop)), std::runtime_error);

    std::thread remover([&] { EXPECT_TRUE(stack.PopScreen(&screen)); });
    remover.join();
}

// A realtime walk holds the lock, so a pop on the firmware thread waits for it.
TEST_F(AScreenManagerTest, PopWaitsForARealtimeCall)
{
    TestScreen screen;
    auto handler = std::make_unique<RecordingHandler>(true);
    Gate gate;
    std::atomic<bool> callFinished{false};
    // As in the queued case, but here the realtime walk holds the lock for the whole call, so the
    // remover blocks in PopScreen until the gate opens.
    handler->fOnEvent = [&](const AFirmwareEvent&) {
        gate.Enter();
        callFinished = true;
    };
    stack.PushScreen(&screen, handler.get());

    std::thread walker([&] { stack.OfferRealtimeEvent(Event(PadPress)); });
    gate.WaitUntilEntered();
    bool finishedWhenPopped = false;
    std::thread remover([&] {
        stack.PopScreen(&screen);
        finishedWhenPopped = callFinished;
        handler.reset();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Open();
    walker.join();
    remover.join();
    EXPECT_TRUE(finishedWhenPopped);
}

// Handlers are pushed, popped and deleted on one thread while others walk the stack and paint
// its top screen: no walk ever reaches a deleted handler or screen (run under the sanitizers).
TEST_F(AScreenManagerTest, WalksAndPaintingRaceWithPushPopAndDelete)
{
    TestScreen base;
    RecordingHandler baseHandler(false);
    stack.PushScreen(&base, &baseHandler);

    std::atomic<bool> stop{false};
    std::atomic<int> offers{0};
    std::vector<std::thread> threads;
    // Three threads run until stop is set: one makes realtime offers, one makes queued offers, and
    // one paints the top screen under ScopedLock.
    threads.emplace_back([&] {
        while (!stop)
        {
            stack.OfferRealtimeEvent(Event(PadPress));
            ++offers;
        }
    });
    threads.emplace_back([&] {
        while (!stop)
        {
            stack.OfferEvent(Event(Stop));
            ++offers;
        }
    });
    threads.emplace_back([&] {
        ADisplay display;
        while (!stop)
        {
            AScreenManager::ScopedLock lock(stack);
            if (AScreen* top = stack.TopScreen())
                top->Display(display);
        }
    });

    for (int i = 0; i < 300; ++i)
    {
        // The plane value cycles with i % 3, and handlers alternate between taking and declining.
        // Every fourth round pops the topmost screen, and the others pop this screen by pointer.
        auto screen = std::make_unique<TestScreen>(static_cast<AScreen::ZPlane>(i % 3));
        auto handler = std::make_unique<RecordingHandler>(i % 2 == 0);
        stack.PushScreen(screen.get(), handler.get());
        if (i % 4 == 0)
            stack.PopTopmostScreen();
        else
            stack.PopScreen(screen.get());
        // Nothing may use them once their entry is gone.
    }
    // The test expects only base to remain, since each round removes an entry right after pushing
    // it.
    stop = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_GT(offers.load(), 0);
    EXPECT_EQ(stack.TopScreen(), &base);
}
