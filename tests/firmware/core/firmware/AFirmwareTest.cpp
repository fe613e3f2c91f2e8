/*
 * Checks the firmware singleton directly. It covers getInstance returning one object that also
 * serves as the screen stack, redraw requests reaching listeners as broadcasts, and a shutdown
 * refused by a mode leaving one pending action instead of posting an event.
 */
#include "firmware/core/firmware/AFirmware.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AIntMessage.h"
#include "base/messages/AListener.h"
#include "firmware/core/framework/AModeController.h"
#include "firmware/lcd/screens/AScreen.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    class Recorder : public AListener
    {
    public:
        explicit Recorder(BroadcastMessageId id) { ABroadcaster::AddListenerForMessage(id, this); }
        ~Recorder() override { ABroadcaster::RemoveListener(this); }
        // Records only the id of each message's envelope, in arrival order.
        void ListenerMessage(const MessageInfo& info) override { fKinds.push_back(info.fEnvelope.MessageId()); }
        std::vector<int> fKinds;
    };

    class TestScreen : public AScreen
    {
    public:
        void Display(ADisplay&) override {}
    };

    // A mode that refuses to leave.
    class StubbornMode : public AModeController
    {
    public:
        StubbornMode() : AModeController(Kit, nullptr) {}
        bool HandleEvent(const AFirmwareEvent&) override { return false; }
        // Overrides Deactivate itself, counting each request and always refusing, so a shutdown
        // cannot go past this mode.
        bool Deactivate(bool) override
        {
            ++fAsked;
            return false;
        }
        bool HandleDeactivate(bool) override { return true; }
        bool HandleEventImpl(const AFirmwareEvent&) override { return false; }
        void UpdateImpl(ADisplay&) override {}
        bool SelectPagePropertyAtIndex(int) override { return false; }
        int MinPropertyIndex() const override { return 0; }
        int SelectedPropertyIndex() const override { return 0; }
        bool SetSelectedProperty(const DataInfo*, bool, bool) override { return false; }
        int fAsked = 0;
    };
}

TEST(AFirmwareTest, IsOneObjectForTheWholeRun)
{
    EXPECT_NE(nullptr, AFirmware::getInstance());
    // After deleteInstance, getInstance still yields one object, the same on every call.
    AFirmware::deleteInstance();
    EXPECT_EQ(AFirmware::getInstance(), AFirmware::getInstance());
    AScreenManager* stack = AFirmware::getInstance();
    EXPECT_NE(nullptr, stack);
}

TEST(AFirmwareTest, RedrawRequestsAreBroadcast)
{
    Recorder refresh(kMsgRefreshDisplay);
    Recorder force(kMsgForceRedraw);
    AFirmware::getInstance()->RefreshDisplay();
    AFirmware::getInstance()->ForceRedraw(true);
    EXPECT_EQ(std::vector<int>({1}), refresh.fKinds); // an empty envelope
    EXPECT_EQ(std::vector<int>({5}), force.fKinds);   // an AIntMessage
}

TEST(AFirmwareTest, AShutdownThatAModeRefusesWaitsForItsNextModeDeactivate)
{
    AFirmware& firmware = *AFirmware::getInstance();
    StubbornMode mode;
    mode.Activate();
    TestScreen screen;
    firmware.PushScreen(&screen, &mode);
    // Taken before the shutdown, so the check below compares against events already queued.
    const size_t queued = firmware.PendingEventCount();
    firmware.Shutdown(false, 1);
    EXPECT_EQ(1, mode.fAsked);
    // The refusal leaves one action waiting for the mode's next deactivate.
    EXPECT_EQ(1u, firmware.EventActions().Count());
    // Nothing was posted: the event thread is to go on.
    EXPECT_EQ(queued, firmware.PendingEventCount());
    // Pops the screen and flushes the pending action so neither stays on the shared singleton for
    // later tests.
    firmware.PopScreen(&screen);
    firmware.EventActions().FlushActions();
}
