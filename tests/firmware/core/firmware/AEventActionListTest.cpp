/*
 * Tests for AEventActionList, a list that owns heap-allocated actions and offers each incoming
 * event to the waiting actions of that event's type. TestAction records the order in which actions
 * run in a log that the fixture shares with them, and counts its own destructions so tests can
 * check that the list deletes what it removes or flushes. It can also refuse to run, throw, return
 * whether it takes the event, or run a callback against the list mid-execution. TestController
 * stubs every abstract hook and only records Deactivate calls, so the last three tests can check
 * ADeleteChildOnDeactivateEventAction and the parent and child links of AModeController.
 */
#include "firmware/core/framework/ADeleteChildOnDeactivateEventAction.h"
#include "firmware/core/events/AEventAction.h"
#include "firmware/core/events/AEventActionList.h"
#include "firmware/core/framework/AModeController.h"
#include "base/errors/AImplementationException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{
    // Records its runs in a shared log; ShouldExecute and ExecuteImpl answer as configured.
    class TestAction : public AEventAction
    {
    public:
        // takes becomes ExecuteImpl's return value; true takes the event, so later waiting actions
        // of the same type stay unrun for that event.
        TestAction(FirmwareEventType type, int id, std::vector<int>& log, bool takes = true)
            : AEventAction(type), fId(id), fLog(log), fTakes(takes)
        {
        }
        // sDestroyed is static so it spans every instance. It is atomic because one test builds
        // actions on a second thread.
        ~TestAction() override { ++sDestroyed; }

        // Feeds ShouldExecute; false makes the list leave the action unrun and still waiting.
        bool fAllow = true;
        // Throwing happens before the log entry, so a failed run leaves no trace in fLog.
        bool fThrow = false;
        // Runs inside ExecuteImpl after logging, which lets a test call into the list while that
        // list is still handling the event.
        std::function<void()> fDuring;
        static std::atomic<int> sDestroyed;

    protected:
        bool ShouldExecute(const AFirmwareEvent&) override { return fAllow; }
        bool ExecuteImpl(const AFirmwareEvent&) override
        {
            if (fThrow)
                throw AImplementationException("action failed");
            fLog.push_back(fId);
            if (fDuring)
                fDuring();
            return fTakes;
        }

    private:
        int fId;
        std::vector<int>& fLog;
        bool fTakes;
    };
    // Reset in each fixture's SetUp, since the count would otherwise carry over between tests.
    std::atomic<int> TestAction::sDestroyed{0};

    // The arguments follow the order type, data, time, extra, modifiers, so this event carries
    // only its type.
    AFirmwareEvent EventOf(FirmwareEventType type)
    {
        return AFirmwareEvent(type, nullptr, 0, nullptr, 0);
    }

    class TestController : public AModeController
    {
    public:
        explicit TestController(AModeController* parent = nullptr) : AModeController(Pattern, parent) {}
        bool HandleEvent(const AFirmwareEvent&) override { return false; }
        // Records the force flag before delegating, so a test can see whether and how a child was
        // closed.
        bool Deactivate(bool force) override
        {
            fDeactivations.push_back(force);
            return AModeController::Deactivate(force);
        }
        // Sets the parent's child slot through SetChildController; the deactivate tests need this
        // before the action has a child to close.
        void Adopt(TestController* child) { SetChildController(child); }
        bool HandleDeactivate(bool) override { return true; }
        bool HandleEventImpl(const AFirmwareEvent&) override { return false; }
        void UpdateImpl(ADisplay&) override {}
        bool SelectPagePropertyAtIndex(int) override { return false; }
        int MinPropertyIndex() const override { return 0; }
        int SelectedPropertyIndex() const override { return 0; }
        bool SetSelectedProperty(const DataInfo*, bool, bool) override { return false; }
        std::vector<bool> fDeactivations;
    };

    class AEventActionListTest : public ::testing::Test
    {
    protected:
        void SetUp() override { TestAction::sDestroyed = 0; }
        std::vector<int> fLog;
        // Declared after fLog, so fList is destroyed first, while the log that any leftover
        // actions hold a reference to still exists.
        AEventActionList fList;
    };
}

TEST_F(AEventActionListTest, OneEventRunsOnlyTheFirstWaitingActionOfItsType)
{
    fList.AddAction(new TestAction(ModeDeactivate, 1, fLog));
    fList.AddAction(new TestAction(ModeDeactivate, 2, fLog));
    // One event runs only action 1 and returns true; the second event then reaches action 2. By
    // the end both have run and been deleted, which is why the destroyed count is 2.
    EXPECT_TRUE(fList.HandleEvent(EventOf(ModeDeactivate)));
    EXPECT_EQ(std::vector<int>({1}), fLog);
    EXPECT_EQ(1u, fList.Count());
    EXPECT_TRUE(fList.HandleEvent(EventOf(ModeDeactivate)));
    EXPECT_EQ(std::vector<int>({1, 2}), fLog);
    EXPECT_EQ(0u, fList.Count());
    EXPECT_EQ(2, TestAction::sDestroyed.load());
}

TEST_F(AEventActionListTest, AnActionThatRanWithoutTakingIsStillRemoved)
{
    // Action 1 returns false and action 2 returns true.
    fList.AddAction(new TestAction(Exit, 1, fLog, false));
    fList.AddAction(new TestAction(Exit, 2, fLog, true));
    // The first runs but does not take the event, so the second runs too.
    EXPECT_TRUE(fList.HandleEvent(EventOf(Exit)));
    EXPECT_EQ(std::vector<int>({1, 2}), fLog);
    EXPECT_EQ(0u, fList.Count());
}

TEST_F(AEventActionListTest, RefusedAndOtherTypesStayWaiting)
{
    auto* refusing = new TestAction(ModeDeactivate, 1, fLog);
    refusing->fAllow = false;
    fList.AddAction(refusing);
    fList.AddAction(new TestAction(Save, 2, fLog));
    // A refusal makes HandleEvent return false. Play has no waiting action at all, so it also
    // returns false, and the Save action is never offered either event.
    EXPECT_FALSE(fList.HandleEvent(EventOf(ModeDeactivate)));
    EXPECT_FALSE(fList.HandleEvent(EventOf(Play)));
    EXPECT_TRUE(fLog.empty());
    EXPECT_EQ(2u, fList.Count());
    // The pointer is still valid here because a refused action stays owned by the list.
    EXPECT_FALSE(refusing->HasExecuted());
}

TEST_F(AEventActionListTest, NullIsIgnoredAndFlushEmptiesForReuse)
{
    fList.AddAction(nullptr);
    EXPECT_EQ(0u, fList.Count());
    fList.AddAction(new TestAction(Exit, 1, fLog));
    fList.AddAction(new TestAction(Save, 2, fLog));
    // Flushing deletes both actions without running them, and the list then accepts and runs new
    // actions.
    fList.FlushActions();
    EXPECT_EQ(0u, fList.Count());
    EXPECT_EQ(2, TestAction::sDestroyed.load());
    fList.AddAction(new TestAction(Exit, 3, fLog));
    EXPECT_TRUE(fList.HandleEvent(EventOf(Exit)));
    EXPECT_EQ(std::vector<int>({3}), fLog);
}

TEST_F(AEventActionListTest, AThrowingActionStaysWaiting)
{
    auto* failing = new TestAction(Exit, 1, fLog);
    failing->fThrow = true;
    fList.AddAction(failing);
    // The exception propagates out of HandleEvent, yet the action stays in the list. The same
    // pointer then runs normally once fThrow is cleared and is removed.
    EXPECT_THROW(fList.HandleEvent(EventOf(Exit)), AImplementationException);
    EXPECT_EQ(1u, fList.Count());
    failing->fThrow = false;
    EXPECT_TRUE(fList.HandleEvent(EventOf(Exit)));
    EXPECT_EQ(0u, fList.Count());
}

TEST_F(AEventActionListTest, AnActionMayAddActionsToItsOwnList)
{
    auto* first = new TestAction(ModeDeactivate, 1, fLog);
    // Adds an action of the same type from inside the running action.
    first->fDuring = [this] { fList.AddAction(new TestAction(ModeDeactivate, 2, fLog)); };
    fList.AddAction(first);
    EXPECT_TRUE(fList.HandleEvent(EventOf(ModeDeactivate)));
    // The new one waits for the next event.
    EXPECT_EQ(std::vector<int>({1}), fLog);
    EXPECT_EQ(1u, fList.Count());
    EXPECT_TRUE(fList.HandleEvent(EventOf(ModeDeactivate)));
    EXPECT_EQ(std::vector<int>({1, 2}), fLog);
}

TEST_F(AEventActionListTest, ActionsAddedFromAnotherThreadWhileEventsAreHandled)
{
    constexpr int kCount = 500;
    std::thread adder([this] {
        std::vector<int> unused;
        for (int i = 0; i < kCount; ++i)
            fList.AddAction(new TestAction(Undo, i, fLog));
    });
    int taken = 0;
    // HandleEvent returns false whenever the adder has not yet added an action, so the loop yields
    // until all 500 have been taken.
    while (taken < kCount)
    {
        if (fList.HandleEvent(EventOf(Undo)))
            ++taken;
        else
            std::this_thread::yield();
    }
    adder.join();
    ASSERT_EQ(static_cast<size_t>(kCount), fLog.size());
    // The log matches the order of adding, so each event took the oldest waiting action.
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(i, fLog[i]);
    EXPECT_EQ(kCount, TestAction::sDestroyed.load());
}

TEST(ADeleteChildOnDeactivateEventActionTest, ClosesTheChildOnModeDeactivate)
{
    TestController parent;
    TestController child(&parent);
    parent.Adopt(&child);

    AEventActionList list;
    list.AddAction(new ADeleteChildOnDeactivateEventAction(&parent));
    // The action ignores Exit: HandleEvent returns false and the child stays linked.
    EXPECT_FALSE(list.HandleEvent(EventOf(Exit)));
    EXPECT_EQ(&child, parent.GetChildController());
    EXPECT_TRUE(list.HandleEvent(EventOf(ModeDeactivate)));
    EXPECT_EQ(nullptr, parent.GetChildController());
    // The child was deactivated exactly once with force false, and the action was removed after
    // taking ModeDeactivate.
    EXPECT_EQ(std::vector<bool>({false}), child.fDeactivations);
    EXPECT_EQ(0u, list.Count());
}

TEST(ADeleteChildOnDeactivateEventActionTest, WithoutControllerItStillTakesTheEvent)
{
    AEventActionList list;
    list.AddAction(new ADeleteChildOnDeactivateEventAction(nullptr));
    // Even with a null controller the action takes ModeDeactivate and leaves the list.
    EXPECT_TRUE(list.HandleEvent(EventOf(ModeDeactivate)));
    EXPECT_EQ(0u, list.Count());
}

TEST(AModeControllerLinksTest, EldestParentAndControllerActions)
{
    TestController main;
    TestController child(&main);
    TestController grandchild(&child);
    // The eldest parent is found by climbing the parent links; a controller with no parent returns
    // itself.
    EXPECT_EQ(&main, grandchild.GetEldestParentController());
    EXPECT_EQ(&main, main.GetEldestParentController());
    EXPECT_TRUE(child.IsChildController());
    EXPECT_FALSE(main.IsChildController());
    main.DeleteChildController(); // no child: nothing
    EXPECT_TRUE(main.fDeactivations.empty());
}
