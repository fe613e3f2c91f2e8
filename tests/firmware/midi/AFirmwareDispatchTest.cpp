// The firmware's event thread, dispatch and realtime path.

#include "firmware/core/firmware/AFirmware.h"

#include "EngineFixture.h"
#include "MessageCounter.h"

#include "engine/core/engine/Vozozuzu.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/core/events/AEventAction.h"
#include "base/files/AFileMessage.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AListener.h"
#include "firmware/core/framework/AModeController.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/screens/AScreen.h"
#include "firmware/modes/effects/AEffectsModeController.h"
#include "firmware/core/events/AFirmwareServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Upper bound on each wait for the event thread, so a hang fails the test instead of blocking
    // it.
    constexpr auto kPatience = std::chrono::seconds(10);

    // Counts SequencedMessage destructions; SetUp zeroes it and tests compare it with the payloads
    // they made.
    std::atomic<int> gDestroyed{0};

    // A ChangeFile payload that names its sender and place, and counts its destructions.
    class SequencedMessage : public AFileMessage
    {
    public:
        // Sender and sequence numbers let a mode check that each sender's messages arrive in
        // order.
        SequencedMessage(int sender, int sequence) : AFileMessage(AHardwareFile()), fSender(sender), fSequence(sequence) {}
        // Each destruction is counted, so a count equal to the payloads made shows every one was
        // freed.
        ~SequencedMessage() override { ++gDestroyed; }
        const int fSender;
        const int fSequence;
    };

    // Everything every test handler saw, in order: "<name>:<type>" (with "rt" for realtime).
    struct Log
    {
        // Handlers log from the event thread while the test reads, so every access takes this
        // mutex.
        std::mutex fMutex;
        std::vector<std::string> fEntries;
        void Add(const std::string& entry)
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            fEntries.push_back(entry);
        }
        std::vector<std::string> Entries()
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            // Returns a copy taken under the lock, so callers compare a stable snapshot.
            return fEntries;
        }
        void Clear()
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            fEntries.clear();
        }
    };

    // For example "top:Stop" for a queued event and "bottom:rt:PadPress" for a realtime one.
    std::string Entry(const std::string& name, const AFirmwareEvent& event, bool realtime = false)
    {
        return name + (realtime ? ":rt:" : ":") + event.TypeString();
    }

    // A screen that draws nothing, used only to give the stack its entries.
    class TestScreen : public AScreen
    {
    public:
        void Display(ADisplay&) override {}
    };

    // A mode that takes the event types it is given (and their payloads, which it frees).
    class TestMode : public AModeController
    {
    public:
        // Built as a Pattern mode; takes lists the queued types it accepts and takesRealtime the
        // realtime ones.
        TestMode(const std::string& name, Log& log, std::set<FirmwareEventType> takes = {},
                 std::set<FirmwareEventType> takesRealtime = {})
            : AModeController(Pattern, nullptr), fName(name), fLog(log), fTakes(std::move(takes)),
              fTakesRealtime(std::move(takesRealtime))
        {
        }
        // Logs every offer, runs the fOnEvent hook, then declines types not in fTakes so dispatch
        // offers the event further; taking an event means owning its payload, so the mode frees it
        // here.
        bool HandleEvent(const AFirmwareEvent& event) override
        {
            fLog.Add(Entry(fName, event));
            if (fOnEvent)
                fOnEvent(event);
            if (fTakes.count(event.Type()) == 0)
                return false;
            AFirmwareEvent::DeallocateData(event);
            return true;
        }
        // The realtime counterpart logs with "rt", runs no hook, and accepts only types in
        // fTakesRealtime, freeing their payload the same way.
        bool HandleRealtimeEvent(const AFirmwareEvent& event) override
        {
            fLog.Add(Entry(fName, event, true));
            if (fTakesRealtime.count(event.Type()) == 0)
                return false;
            AFirmwareEvent::DeallocateData(event);
            return true;
        }
        // Runs on the dispatching thread before the mode decides; tests use it to throw or to
        // check order.
        std::function<void(const AFirmwareEvent&)> fOnEvent;

        // The rest of the mode interface, stubbed; deactivation agrees at once.
        bool HandleDeactivate(bool) override { return true; }
        bool HandleEventImpl(const AFirmwareEvent&) override { return false; }
        void UpdateImpl(ADisplay&) override {}
        bool SelectPagePropertyAtIndex(int) override { return false; }
        int MinPropertyIndex() const override { return 0; }
        int SelectedPropertyIndex() const override { return 0; }
        bool SetSelectedProperty(const DataInfo*, bool, bool) override { return false; }

    private:
        std::string fName;
        Log& fLog;
        std::set<FirmwareEventType> fTakes;
        std::set<FirmwareEventType> fTakesRealtime;
    };

    // An action for one event type that logs what it is given and always reports it handled.
    class LoggingAction : public AEventAction
    {
    public:
        LoggingAction(FirmwareEventType type, Log& log) : AEventAction(type), fLog(log) {}

    protected:
        // Returning true takes the event; the ordering test shows the action is then gone from the
        // list.
        bool ExecuteImpl(const AFirmwareEvent& event) override
        {
            fLog.Add(Entry("action", event));
            return true;
        }

    private:
        Log& fLog;
    };

    using TestSupport::MessageCounter;

    // Builds a test event from a type, an optional payload and modifiers, with the two other
    // arguments fixed at 0 and nullptr.
    AFirmwareEvent EventOf(FirmwareEventType type, const void* data = nullptr, FirmwareEventModifiers modifiers = 0)
    {
        return AFirmwareEvent(type, data, 0, nullptr, modifiers);
    }

    // The firmware singleton with an empty screen stack; pushed entries are popped afterwards.
    class AFirmwareDispatchTest : public ::testing::Test
    {
    protected:
        // The firmware is one instance shared by all tests, so each must start with an empty
        // screen stack and a zeroed destruction count.
        void SetUp() override
        {
            ASSERT_EQ(0, Firmware().ScreenCount());
            gDestroyed = 0;
        }
        // Stops a running event thread, pops every screen and flushes pending actions, so the next
        // test's SetUp finds the stack empty.
        void TearDown() override
        {
            if (Firmware().EventThreadRunning())
            {
                Firmware().ExitEventHandlingThread();
                Firmware().WaitForEventThread();
            }
            while (Firmware().ScreenCount() > 0)
                Firmware().PopTopmostScreen();
            Firmware().EventActions().FlushActions();
        }

        static AFirmware& Firmware() { return *AFirmware::getInstance(); }
        // Fails the test if the push is refused; the handler may be nullptr, leaving that screen
        // without one.
        void Push(TestScreen& screen, AFirmwareEventHandler* handler) { ASSERT_TRUE(Firmware().PushScreen(&screen, handler)); }

        // Runs the event thread over what is queued, up to a Shutdown posted now.
        void RunQueuedEvents()
        {
            // The exit is queued before the thread starts, so it sits behind the events already
            // queued and the thread ends by itself on reaching it, which lets the wait return.
            Firmware().ExitEventHandlingThread();
            ASSERT_TRUE(Firmware().StartEventThread());
            ASSERT_TRUE(Firmware().WaitForEventThread());
        }

        Log fLog;
        // Members, so the screens outlive every push in a test and are still there for TearDown to
        // pop.
        TestScreen fBottomScreen;
        TestScreen fMiddleScreen;
        TestScreen fTopScreen;
    };
}

// Stop: top takes it, so bottom never sees it. Play: top declines, the middle screen has no
// handler and is skipped, bottom takes it. Record: both decline and the call reports false.
TEST_F(AFirmwareDispatchTest, TheStackIsOfferedTheEventFromTheTopDownUntilOneTakesIt)
{
    TestMode bottom("bottom", fLog, {Play, Stop});
    TestMode top("top", fLog, {Stop});
    Push(fBottomScreen, &bottom);
    Push(fMiddleScreen, nullptr);
    Push(fTopScreen, &top);

    EXPECT_TRUE(Firmware().DistributeEvent(EventOf(Stop)));
    EXPECT_TRUE(Firmware().DistributeEvent(EventOf(Play)));
    EXPECT_FALSE(Firmware().DistributeEvent(EventOf(Record)));
    EXPECT_EQ(std::vector<std::string>({"top:Stop", "top:Play", "bottom:Play", "top:Record", "bottom:Record"}),
              fLog.Entries());
}

// The Save action never runs because the mode takes Save first; the ModeDeactivate action runs
// once, after the mode declines, and is then gone.
TEST_F(AFirmwareDispatchTest, ActionsComeAfterTheStackAndFallbacksLast)
{
    TestMode mode("mode", fLog, {Save});
    Push(fBottomScreen, &mode);
    Firmware().EventActions().AddAction(new LoggingAction(Save, fLog));
    Firmware().EventActions().AddAction(new LoggingAction(ModeDeactivate, fLog));

    EXPECT_TRUE(Firmware().DistributeEvent(EventOf(Save)));            // the mode takes it
    EXPECT_TRUE(Firmware().DistributeEvent(EventOf(ModeDeactivate)));  // the mode declines, the action takes it
    EXPECT_FALSE(Firmware().DistributeEvent(EventOf(ModeDeactivate))); // the action is gone
    EXPECT_EQ(std::vector<std::string>({"mode:Save", "mode:ModeDeactivate", "action:ModeDeactivate", "mode:ModeDeactivate"}),
              fLog.Entries());
    EXPECT_EQ(1u, Firmware().EventActions().Count()); // the Save action still waits
}

// With the stack empty, track 10 is taken by the firmware itself and flips external input on each
// press.
TEST_F(AFirmwareDispatchTest, TheThruKeyTogglesTheExternalInput)
{
    const bool before = Firmware().ExternalInputEnabled();
    EXPECT_TRUE(Firmware().DistributeEvent(EventOf(Track, AFirmwareEvent::IntData(10))));
    EXPECT_NE(before, Firmware().ExternalInputEnabled());
    EXPECT_TRUE(Firmware().DistributeEvent(EventOf(Track, AFirmwareEvent::IntData(10))));
    EXPECT_EQ(before, Firmware().ExternalInputEnabled());
    // Any other track nobody takes is dropped.
    EXPECT_FALSE(Firmware().DistributeEvent(EventOf(Track, AFirmwareEvent::IntData(3))));
    EXPECT_EQ(before, Firmware().ExternalInputEnabled());
}

TEST_F(AFirmwareDispatchTest, AnUntakenEffectKeyTogglesItsBusOnlyWithoutModifiers)
{
    // The bus's on/off state is its effect's, on the engine's buses.
    EngineTest::UseDriver("APluginDriver");
    // The bus state is read from the engine, so one is created for this test only.
    D2Urod::Vozozuzu::get_instance();
    struct EngineGone
    {
        // Deletes the engine when the test's scope ends, whatever the expectations found.
        ~EngineGone() { D2Urod::Vozozuzu::delete_instance(); }
    } engineGone;
    // Static, so the payload pointer stays valid through each dispatch.
    static const char kBus[] = "reverb";
    const bool before = AEffectsModeController::IsBusEnabled(kBus);
    // With edit held the key is not taken and the bus stays as it was; without modifiers it
    // toggles, and a second press toggles it back.
    EXPECT_FALSE(Firmware().DistributeEvent(EventOf(EffectMode, kBus, kEditButtonPressed)));
    EXPECT_EQ(before, AEffectsModeController::IsBusEnabled(kBus));
    EXPECT_TRUE(Firmware().DistributeEvent(EventOf(EffectMode, kBus)));
    EXPECT_NE(before, AEffectsModeController::IsBusEnabled(kBus));
    EXPECT_TRUE(Firmware().DistributeEvent(EventOf(EffectMode, kBus)));
    EXPECT_EQ(before, AEffectsModeController::IsBusEnabled(kBus));
}

TEST_F(AFirmwareDispatchTest, FallbacksForVolumeAndRestoreState)
{
    // One kMsgUnhandledEvent91 broadcast is expected across the two events below.
    MessageCounter unhandled(kMsgUnhandledEvent91);
    // The float is freed once (the sanitizer build checks).
    EXPECT_TRUE(Firmware().DistributeEvent(EventOf(MasterVolume, new float(0.8f))));
    // Nothing handles RestoreState, so the call reports false.
    EXPECT_FALSE(Firmware().DistributeEvent(EventOf(RestoreState)));
    EXPECT_EQ(1, unhandled.fCount.load());
}

TEST_F(AFirmwareDispatchTest, PayloadsNobodyTakesAreFreed)
{
    TestMode mode("mode", fLog);
    Push(fBottomScreen, &mode);
    // The mode declines ChangeFile, so dispatch frees the payload, as the destruction count of 1
    // shows.
    EXPECT_FALSE(Firmware().DistributeEvent(EventOf(ChangeFile, new SequencedMessage(0, 0))));
    EXPECT_EQ(1, gDestroyed.load());
    EXPECT_FALSE(Firmware().DistributeEvent(EventOf(PadPress, new PadInfo{2, 100})));
}

TEST_F(AFirmwareDispatchTest, FirstHandlerOfTypeSkipsDialogs)
{
    // An empty stack has no handler of any type.
    EXPECT_EQ(nullptr, Firmware().FirstHandlerOfType<AModeController>());
    TestMode mode("mode", fLog);
    Push(fBottomScreen, &mode);
    // Confirm pushes a dialog screen above the mode that is its own handler.
    AConfirmationScreen::Confirm("Sure?", "No", "Yes", nullptr, nullptr, nullptr);
    auto* box = dynamic_cast<AConfirmationScreen*>(Firmware().TopScreen());
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(box, dynamic_cast<AConfirmationScreen*>(Firmware().FirstHandler()));
    // The search by type passes over the dialog to the mode beneath it.
    EXPECT_EQ(&mode, Firmware().FirstHandlerOfType<AModeController>());
    // The dialog was never answered, so the test removes and deletes it.
    box->Remove();
    delete box;
}

TEST_F(AFirmwareDispatchTest, ADialogOnTopSwallowsKeysButLetsBusKeysAndLoadNoticesThrough)
{
    TestMode mode("mode", fLog, {EffectMode, KitDataLoadComplete});
    Push(fBottomScreen, &mode);
    AConfirmationScreen::Confirm("Sure?", "No", "Yes", nullptr, nullptr, nullptr);
    auto* box = dynamic_cast<AConfirmationScreen*>(Firmware().TopScreen());
    ASSERT_NE(nullptr, box);
    static const char kBus[] = "delay";
    // The dialog takes Play itself, so the mode never logs it; EffectMode, even with a modifier,
    // and KitDataLoadComplete pass through to the mode.
    EXPECT_TRUE(Firmware().DistributeEvent(EventOf(Play)));
    EXPECT_TRUE(Firmware().DistributeEvent(EventOf(EffectMode, kBus, kEditButtonPressed)));
    EXPECT_TRUE(Firmware().DistributeEvent(EventOf(KitDataLoadComplete)));
    EXPECT_EQ(std::vector<std::string>({"mode:EffectMode", "mode:KitDataLoadComplete"}), fLog.Entries());

    // Realtime pads stop at the dialog, which frees their payload.
    Firmware().HandleRealtimeEvent(EventOf(PadPress, new PadInfo{1, 90}));
    // The log is still at two entries: the pad never reached the mode.
    EXPECT_EQ(2u, fLog.Entries().size());

    // The exit key answers the box, which removes and deletes itself.
    EXPECT_TRUE(Firmware().DistributeEvent(EventOf(Exit)));
    // Only the bottom screen remains, so TearDown has just that one to pop.
    EXPECT_EQ(&fBottomScreen, Firmware().TopScreen());
}

TEST_F(AFirmwareDispatchTest, TheRealtimePathWalksTheStackOnly)
{
    // An empty stack: nothing happens; the payload nobody took is freed.
    Firmware().HandleRealtimeEvent(EventOf(PitchBend, new float(0.25f)));

    // Bottom takes PadPress on the realtime path only and top on the queued path only, so the
    // realtime offer runs top then bottom and stops there.
    TestMode bottom("bottom", fLog, {}, {PadPress});
    TestMode top("top", fLog, {PadPress}, {});
    Push(fBottomScreen, &bottom);
    Push(fTopScreen, &top);
    // The realtime path runs no actions: this PadPress action is never logged and is still pending
    // afterwards.
    Firmware().EventActions().AddAction(new LoggingAction(PadPress, fLog));
    Firmware().HandleRealtimeEvent(EventOf(PadPress, new PadInfo{0, 127}));
    // Neither mode takes SeekToTick, so the realtime path frees its payload.
    Firmware().HandleRealtimeEvent(EventOf(SeekToTick, new SequencedMessage(0, 0)));
    EXPECT_EQ(std::vector<std::string>({"top:rt:PadPress", "bottom:rt:PadPress", "top:rt:SeekToTick", "bottom:rt:SeekToTick"}),
              fLog.Entries());
    EXPECT_EQ(1, gDestroyed.load()); // the untaken SeekToTick message
    EXPECT_EQ(1u, Firmware().EventActions().Count());
}

TEST_F(AFirmwareDispatchTest, AThrowingHandlerIsReportedAndTheLoopGoesOn)
{
    TestMode mode("mode", fLog, {Play});
    // Stop throws before the mode decides; the loop reports it and goes on to Play.
    mode.fOnEvent = [](const AFirmwareEvent& event) {
        if (event.Type() == Stop)
            throw AImplementationException("the mode broke");
    };
    Push(fBottomScreen, &mode);
    Firmware().AddEvent(EventOf(Stop));
    Firmware().AddEvent(EventOf(Play));
    testing::internal::CaptureStdout();
    RunQueuedEvents();
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string text = AImplementationException("the mode broke").what();
    // The counter in the text differs; the two lines are what matter.
    EXPECT_EQ(0u, output.find("Firmware::HandleNextEvent caught exception: \n\t"));
    EXPECT_NE(std::string::npos, output.find("the mode broke\n"));
    EXPECT_EQ(std::vector<std::string>({"mode:Stop", "mode:Play"}), fLog.Entries());
}

TEST_F(AFirmwareDispatchTest, ShutdownEndsTheLoopAndFreesWhatIsBehindIt)
{
    TestMode mode("mode", fLog, {Play, Stop, Record});
    Push(fBottomScreen, &mode);
    Firmware().AddEvent(EventOf(Play));
    Firmware().AddEvent(EventOf(Stop));
    Firmware().AddEvent(EventOf(Record));
    // Queued behind Play, Stop and Record, so those three run first.
    Firmware().ExitEventHandlingThread();
    Firmware().AddEvent(EventOf(Undo));
    // Events queued after the exit are never dispatched; they are dropped with the queue, and this
    // payload is freed.
    Firmware().AddEvent(EventOf(ChangeFile, new SequencedMessage(0, 0)));
    ASSERT_TRUE(Firmware().StartEventThread());
    ASSERT_TRUE(Firmware().WaitForEventThread());
    EXPECT_FALSE(Firmware().EventThreadRunning());
    EXPECT_EQ(std::vector<std::string>({"mode:Play", "mode:Stop", "mode:Record"}), fLog.Entries());
    EXPECT_EQ(0u, Firmware().PendingEventCount());
    EXPECT_EQ(1, gDestroyed.load());
}

TEST_F(AFirmwareDispatchTest, TheDisplayIsRefreshedWhenTheQueueRunsEmpty)
{
    MessageCounter refreshes(kMsgRefreshDisplay);
    TestMode mode("mode", fLog);
    Push(fBottomScreen, &mode);
    for (int i = 0; i < 3; ++i)
        Firmware().AddEvent(EventOf(Play));
    ASSERT_TRUE(Firmware().StartEventThread());
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Polls until the first refresh arrives or patience runs out.
    while (refreshes.fCount.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Once for the burst, after its last event.
    EXPECT_EQ(3u, fLog.Entries().size());
    Firmware().ExitEventHandlingThread();
    ASSERT_TRUE(Firmware().WaitForEventThread());
    // Still one refresh after the shutdown: the three events made a single burst.
    EXPECT_EQ(1, refreshes.fCount.load());
}

TEST_F(AFirmwareDispatchTest, ManyPostersLoseNothingAndEachPayloadIsFreedOnce)
{
    // Four threads post 1000 payloads each at once while the event thread runs.
    constexpr int kPosters = 4;
    constexpr int kEach = 1000;
    std::mutex mutex;
    std::vector<int> next(kPosters, 0);
    bool inOrder = true;
    int seen = 0;
    TestMode mode("mode", fLog);
    // Checks each message against the next sequence expected from its sender; one gap or
    // reordering turns inOrder false for good, while senders may interleave freely.
    mode.fOnEvent = [&](const AFirmwareEvent& event) {
        const auto* message = static_cast<const SequencedMessage*>(event.Data());
        const std::lock_guard<std::mutex> lock(mutex);
        inOrder = inOrder && message->fSequence == next[message->fSender];
        next[message->fSender] = message->fSequence + 1;
        ++seen;
    };
    Push(fBottomScreen, &mode);
    ASSERT_TRUE(Firmware().StartEventThread());
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([p] {
            for (int i = 0; i < kEach; ++i)
                AFirmwareServices::Post(EventOf(ChangeFile, new SequencedMessage(p, i)));
        });
    for (std::thread& poster : posters)
        poster.join();
    Firmware().ExitEventHandlingThread();
    ASSERT_TRUE(Firmware().WaitForEventThread());
    // The mode declined each one, so dispatch freed each payload.
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(kPosters * kEach, seen);
    EXPECT_EQ(kPosters * kEach, gDestroyed.load());
}

TEST_F(AFirmwareDispatchTest, AShutdownWaitsForAModeThatIsStillLeaving)
{
    // A mode that agrees to leave but stays up (its prompt, say) until its ModeDeactivate.
    class LeavingMode : public TestMode
    {
    public:
        using TestMode::TestMode;
        // Counts each call, then lets the base class deactivate as usual.
        bool Deactivate(bool force) override
        {
            ++fDeactivations;
            return TestMode::Deactivate(force);
        }
        std::atomic<int> fDeactivations{0};
    };
    LeavingMode mode("mode", fLog);
    // Activated before it is pushed; the shutdown below calls its Deactivate once.
    mode.Activate();
    Push(fBottomScreen, &mode);
    ASSERT_TRUE(Firmware().StartEventThread());
    // Asked on this thread, the shutdown runs on the event thread.
    Firmware().Shutdown(false, 1);
    const auto asked = std::chrono::steady_clock::now() + kPatience;
    // The pending action shows the shutdown is waiting on the mode, while the event thread keeps
    // running.
    while (Firmware().EventActions().Count() == 0 && std::chrono::steady_clock::now() < asked)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(Firmware().EventThreadRunning());
    EXPECT_EQ(1u, Firmware().EventActions().Count());
    EXPECT_EQ(1, mode.fDeactivations.load());

    // The mode finishes leaving: its screen goes, and its notice resumes the shutdown on the
    // event thread, which then ends.
    Firmware().PopScreen(&fBottomScreen);
    // With the screen gone, this event lets the pending action run and the thread end.
    Firmware().AddEvent(EventOf(ModeDeactivate));
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (Firmware().EventThreadRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(Firmware().EventThreadRunning());
    EXPECT_TRUE(Firmware().WaitForEventThread());
    // The waiting action ran and was removed.
    EXPECT_EQ(0u, Firmware().EventActions().Count());
}
