/*
 * Checks how AVozozuzuEventBroadcaster empties the engine's EventQueue on each port-timer tick and
 * turns what it reads into broadcasts. Beat, note-played and process-overrun events become
 * kMsgEngineTick, kMsgEngineNotePlayed and kMsgEngineOverload, in the order they were pushed.
 * Error events open an AConfirmationScreen, and events lost to a full queue are reported on
 * stderr. EngineListener records each id it hears together with the int it carries. The fixture
 * drives PortTimerFired by hand with a fresh queue singleton each time, while the last test
 * installs a ManualPortTimer as sFirmwareTimer so that the broadcaster hooks itself to it.
 */
#include "firmware/core/firmware/AVozozuzuEventBroadcaster.h"

#include "ManualPortTimer.h"
#include "engine/core/engine/EventQueue.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AErrorMessage.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "base/messages/AFloatMessage.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"
#include "base/messages/AListener.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using D2Urod::EventQueue;

namespace
{
    // Records every broadcast of the engine messages, with the message carried.
    class EngineListener : public AListener
    {
    public:
        // Subscribes only to the three engine messages, so other broadcasts go unrecorded.
        EngineListener()
        {
            for (BroadcastMessageId id : {kMsgEngineTick, kMsgEngineNotePlayed, kMsgEngineOverload})
                ABroadcaster::AddListenerForMessage(id, this);
        }
        // Unsubscribes so that broadcasts made after the test do not reach this listener.
        ~EngineListener() override { ABroadcaster::RemoveListener(this); }

        void ListenerMessage(const MessageInfo& info) override
        {
            fIds.push_back(info.fId);
            AIntMessage message;
            // -1000 marks an envelope that held no AIntMessage.
            fValues.push_back(info.fEnvelope.GetMessage(message) ? message.IntValue() : -1000);
            // The id is recorded before the throw, so a test still sees the message it made fail;
            // the text thrown is what the draining test looks for on stderr.
            if (fThrowOn == info.fId)
                throw AImplementationException("Envelope did not contain requested type.");
        }

        std::vector<BroadcastMessageId> fIds;
        std::vector<int32_t> fValues;
        BroadcastMessageId fThrowOn = BroadcastMessageId(0);
    };

    class AVozozuzuEventBroadcasterTest : public ::testing::Test
    {
    protected:
        // Deleting the singleton gives every test an empty queue, and the next get_instance builds
        // a new one.
        void SetUp() override { EventQueue::delete_instance(); }
        void TearDown() override
        {
            EventQueue::delete_instance();
            // Close whatever boxes the test opened.
            while (auto* box = dynamic_cast<AConfirmationScreen*>(AScreenManager::Installed()->TopScreen()))
            {
                box->Remove();
                delete box;
            }
        }

        void Push(D2Urod::EventType type, AMessage* message)
        {
            EventQueue::get_instance()->push_event(type, AEnvelope(message));
        }

        EngineListener fListener;
        AVozozuzuEventBroadcaster fBroadcaster; // no firmware timer: drained by hand
    };
}

TEST_F(AVozozuzuEventBroadcasterTest, AnEmptyQueueBroadcastsNothing)
{
    // Both streams are captured to show that an empty drain prints nothing at all, not even a
    // notice.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    fBroadcaster.PortTimerFired(0);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(fListener.fIds.empty());
}

TEST_F(AVozozuzuEventBroadcasterTest, AQuietTickLeavesTheQueuesMutexAlone)
{
    // Another thread holds the queue: a tick with nothing to read neither waits for it nor
    // broadcasts; the event posted meanwhile is read once the queue is free again.
    EventQueue* queue = EventQueue::get_instance();
    // This thread holds the queue lock while the timer thread ticks; the loop below waits for it
    // up to 500 times 10 ms.
    queue->Lock();
    std::atomic<bool> ticked{false};
    std::thread timer([&] {
        fBroadcaster.PortTimerFired(0);
        ticked = true;
    });
    for (int i = 0; i < 500 && !ticked; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Sampled before Unlock: had PortTimerFired waited on the mutex, ticked would still be false
    // here.
    const bool tickedWhileHeld = ticked;
    queue->Unlock();
    timer.join();
    EXPECT_TRUE(tickedWhileHeld);
    EXPECT_TRUE(fListener.fIds.empty());
    // Once the lock is free, the next tick reads what was posted.
    Push(D2Urod::kEventBeat, new AIntMessage(5));
    fBroadcaster.PortTimerFired(1);
    EXPECT_EQ(std::vector<BroadcastMessageId>({kMsgEngineTick}), fListener.fIds);
}

TEST_F(AVozozuzuEventBroadcasterTest, EventsBecomeBroadcastsInOrderInOneTick)
{
    Push(D2Urod::kEventBeat, new AIntMessage(1));
    Push(D2Urod::kEventNotePlayed, new AIntMessage(60));
    Push(D2Urod::kEventProcessOverrun, new AIntMessage(-1));
    // Types 1 to 6 sit between the events and add nothing to the four ids expected, nor do they
    // upset their order.
    for (int type = 1; type <= 6; ++type)
        Push(static_cast<D2Urod::EventType>(type), new AIntMessage(-1));
    Push(D2Urod::kEventBeat, new AIntMessage(2));
    fBroadcaster.PortTimerFired(0);
    EXPECT_EQ(std::vector<BroadcastMessageId>({kMsgEngineTick, kMsgEngineNotePlayed, kMsgEngineOverload, kMsgEngineTick}),
              fListener.fIds);
    EXPECT_EQ(std::vector<int32_t>({1, 60, -1, 2}), fListener.fValues);
    // All nine entries, the unrouted ones included, are drained in a single tick.
    EXPECT_EQ(0, EventQueue::get_instance()->pending_count());
}

TEST_F(AVozozuzuEventBroadcasterTest, AFailingListenerDoesNotStopTheDraining)
{
    fListener.fThrowOn = kMsgEngineTick;
    Push(D2Urod::kEventBeat, new AIntMessage(1));
    Push(D2Urod::kEventNotePlayed, new AIntMessage(60));
    testing::internal::CaptureStderr();
    fBroadcaster.PortTimerFired(0);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The exception text reaches stderr instead of leaving PortTimerFired.
    EXPECT_NE(std::string::npos, errors.find("Envelope did not contain requested type."));
    // The note-played event after the failing one is still broadcast.
    EXPECT_EQ(std::vector<BroadcastMessageId>({kMsgEngineTick, kMsgEngineNotePlayed}), fListener.fIds);
}

TEST_F(AVozozuzuEventBroadcasterTest, AnEngineErrorOpensAMessageBox)
{
    Push(D2Urod::kEventError, new AErrorMessage("The sample could not be read."));
    fBroadcaster.PortTimerFired(0);
    auto* box = dynamic_cast<AConfirmationScreen*>(AScreenManager::Installed()->TopScreen());
    ASSERT_NE(nullptr, box);
    // The error text follows a fixed heading and a blank line, and ends with a newline.
    EXPECT_EQ("An error has occured.\n\nThe sample could not be read.\n", box->Message());
    // Only the fourth function button is labelled, with OK; the third is empty.
    EXPECT_EQ("OK", box->FButtonLabel(AScreen::kFButton4));
    EXPECT_EQ("", box->FButtonLabel(AScreen::kFButton3));
}

TEST_F(AVozozuzuEventBroadcasterTest, AnEngineErrorCodeIsShownAsText)
{
    // An int payload is taken as an error code; code 1 gives the text checked below.
    Push(D2Urod::kEventError, new AIntMessage(1));
    fBroadcaster.PortTimerFired(0);
    auto* box = dynamic_cast<AConfirmationScreen*>(AScreenManager::Installed()->TopScreen());
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("An error has occured.\n\nThe audio driver could not be started. Sound is off.\n", box->Message());
}

TEST_F(AVozozuzuEventBroadcasterTest, AnErrorOfAnotherKindOpensNoBoxAndDrainingGoesOn)
{
    Push(D2Urod::kEventError, new AFloatMessage(1.0f));
    Push(D2Urod::kEventBeat, new AIntMessage(3));
    testing::internal::CaptureStdout();
    fBroadcaster.PortTimerFired(0);
    // A float payload is neither text nor code: stdout gets a failure line and no box opens.
    EXPECT_EQ("Failed to open confirmation screen.\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(nullptr, dynamic_cast<AConfirmationScreen*>(AScreenManager::Installed()->TopScreen()));
    // The beat pushed after the bad error is still broadcast.
    EXPECT_EQ(std::vector<BroadcastMessageId>({kMsgEngineTick}), fListener.fIds);
}

TEST_F(AVozozuzuEventBroadcasterTest, LostEventsAreReportedOnce)
{
    // Two more pushes than the queue has slots, so two events are lost.
    for (int i = 0; i < EventQueue::kSlotCount + 2; ++i)
        Push(D2Urod::kEventBeat, new AIntMessage(i));
    testing::internal::CaptureStderr();
    fBroadcaster.PortTimerFired(0);
    // A second tick adds no second report, which shows the loss is told only once.
    fBroadcaster.PortTimerFired(1);
    EXPECT_EQ("Engine event queue overrun: 2 event(s) lost.\n", testing::internal::GetCapturedStderr());
    ASSERT_EQ(static_cast<size_t>(EventQueue::kSlotCount), fListener.fValues.size());
    // The first value heard is 2, so events 0 and 1 were dropped and the newest kSlotCount kept.
    EXPECT_EQ(2, fListener.fValues.front());
}

TEST(AVozozuzuEventBroadcasterTimerTest, PollsOnEveryTickOfTheFirmwareTimer)
{
    EventQueue::delete_instance();
    ManualPortTimer timer;
    // sFirmwareTimer must be set before the broadcaster is constructed, since it hooks itself to
    // it, as the next check shows.
    APortTimer::sFirmwareTimer = &timer;
    {
        EngineListener listener;
        AVozozuzuEventBroadcaster broadcaster;
        EXPECT_TRUE(timer.HasTimerClient(&broadcaster));
        EventQueue::get_instance()->push_event(D2Urod::kEventBeat, AEnvelope(new AIntMessage(1)));
        timer.NotifyClients(1);
        EventQueue::get_instance()->push_event(D2Urod::kEventBeat, AEnvelope(new AIntMessage(2)));
        // Each NotifyClients drains what was pushed before it, so 1 and 2 arrive on their own
        // ticks.
        timer.NotifyClients(2);
        EXPECT_EQ(std::vector<int32_t>({1, 2}), listener.fValues);
        // Unhooked while the broadcaster still exists, and the static cleared below, so that later
        // tests never reach this stack timer.
        broadcaster.UnhookTimer();
        EXPECT_FALSE(timer.HasTimerClient(&broadcaster));
    }
    APortTimer::sFirmwareTimer = nullptr;
}
