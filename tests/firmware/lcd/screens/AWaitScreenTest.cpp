/*
 * Tests the wait screen, which sits on the alert plane until a chosen firmware event arrives. A
 * fixture helper opens a wait through the static Wait call and returns the new top of the screen
 * stack. Each test then posts events through the dialog test support and checks which screen is on
 * top and how many events the mode screen recorded. The cases cover which events end a wait, pass
 * through it or are swallowed by it. They also cover two stacked waits, a wait under a
 * confirmation, a kept screen reused after it ended, and timed waits with their clamped length.
 */
#include <gtest/gtest.h>

#include <string>

#include "DialogTestSupport.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/screens/AWaitScreen.h"

using namespace ScreenTest;

namespace
{
    class AWaitScreenTest : public DialogTest
    {
    protected:
        // Returns the top screen, or null if it is not a wait screen. The EXPECT checks record a
        // failure without stopping, so a caller that dereferences the result asserts on it first.
        AWaitScreen* WaitFor(FirmwareEventType type, const std::string& message = "Loading samples...")
        {
            EXPECT_TRUE(AWaitScreen::Wait(message, type));
            AWaitScreen* screen = dynamic_cast<AWaitScreen*>(Top());
            EXPECT_NE(screen, nullptr);
            return screen;
        }
    };
}

TEST_F(AWaitScreenTest, WaitShowsTheMessageWithoutButtons)
{
    AWaitScreen* screen = WaitFor(KitDataLoadComplete);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->ZOrder(), AScreen::kAlertPlane);
    EXPECT_EQ(screen->Message(), "Loading samples...");
    EXPECT_EQ(screen->WaitEvent(), KitDataLoadComplete);
    // A screen made by Wait deletes itself when it ends, so the pointer must not be used after
    // End.
    EXPECT_TRUE(screen->DeletesOnEnd());
    // Indexes 0 to 3 cover the four soft keys; a wait screen labels none of them.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(screen->FButtonLabel(static_cast<AScreen::FButtonIndex>(i)), "");

    // A directly constructed screen has no event to wait for and does not delete itself.
    AWaitScreen fresh;
    EXPECT_EQ(fresh.WaitEvent(), NoEventType);
    EXPECT_FALSE(fresh.DeletesOnEnd());
    screen->End();
}

// What a wait screen takes, swallows or lets pass while it is on top.
TEST_F(AWaitScreenTest, EventsWhileWaiting)
{
    // Each case gives the awaited event, the posted event and its data, whether the wait ends, and
    // whether the mode screen beneath receives the event.
    struct Case
    {
        const char* name;
        FirmwareEventType waitFor;
        FirmwareEventType type;
        intptr_t data;
        bool ends;
        bool modeSees;
    };
    // For example, the soft key case posts FunctionButton with data 3 while waiting for the kit.
    // The wait stays and the mode count is unchanged, so the key is swallowed. A kit event while
    // waiting for an export reaches the mode and leaves the wait in place.
    const Case cases[] = {
        {"its event", ExportComplete, ExportComplete, 0, true, false},
        {"kit loaded, waiting for the export", ExportComplete, KitDataLoadComplete, 0, false, true},
        {"kit loaded, waiting for it", KitDataLoadComplete, KitDataLoadComplete, 0, true, false},
        {"soft key", KitDataLoadComplete, FunctionButton, 3, false, false},
        {"click on F4", KitDataLoadComplete, MouseDown, 3, false, false},
        {"data button", KitDataLoadComplete, DataButton, 0, false, false},
        {"effect bus", KitDataLoadComplete, EffectMode, 0, false, true},
        // A wait whose event never comes can still be left.
        {"exit", KitDataLoadComplete, Exit, 0, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AWaitScreen* screen = WaitFor(c.waitFor);
        // The mode count is taken before posting so only this post's effect is compared.
        const size_t modeBefore = mode.Events().size();
        Post(c.type, c.data);
        EXPECT_EQ(mode.Events().size(), modeBefore + (c.modeSees ? 1 : 0));
        if (c.ends)
        {
            EXPECT_EQ(Top(), &modeScreen);
        }
        else
        {
            EXPECT_EQ(Top(), screen);
            // A wait still open is ended here, so the next case starts with only the mode screen
            // below.
            screen->End();
        }
    }
}

TEST_F(AWaitScreenTest, TheLaterOfTwoWaitsIsOnTop)
{
    // The first wait is for the kit and the second for the export, so each event belongs to a
    // different screen.
    AWaitScreen* first = WaitFor(KitDataLoadComplete, "Changing Mode...");
    AWaitScreen* second = WaitFor(ExportComplete, "Finishing export.");
    EXPECT_EQ(Top(), second);
    // The kit event passes the later wait and ends the first one below it.
    Post(KitDataLoadComplete);
    EXPECT_EQ(Top(), second);
    EXPECT_FALSE(FirmwareStack().HasScreen(first));
    Post(ExportComplete);
    EXPECT_EQ(Top(), &modeScreen);
}

TEST_F(AWaitScreenTest, KitEventUnderAConfirmationEndsTheWaitAndKeepsTheConfirmation)
{
    // The confirmation opened next lies above the wait.
    AWaitScreen* wait = WaitFor(KitDataLoadComplete);
    Answer answer;
    AConfirmationScreen::Confirm("Save?", "No", "Yes", &RecordBool, &answer, nullptr);
    AScreen* confirmation = Top();
    ASSERT_NE(confirmation, wait);

    // The kit event goes past the confirmation to end the wait, without calling the confirmation's
    // callback.
    Post(KitDataLoadComplete);
    EXPECT_EQ(Top(), confirmation);
    EXPECT_FALSE(FirmwareStack().HasScreen(wait));
    EXPECT_EQ(answer.fCalls, 0);
    // The soft key with data 3 answers the confirmation, which calls its callback once and leaves
    // only the mode screen.
    Post(FunctionButton, 3);
    EXPECT_EQ(answer.fCalls, 1);
    EXPECT_EQ(Top(), &modeScreen);
}

TEST_F(AWaitScreenTest, AKeptWaitScreenIsPreparedAgain)
{
    // The screen lives on the stack here and is not made by Wait, so its end does not delete it;
    // Prepare sets the message and event and clears Done for reuse.
    AWaitScreen kept;
    Answer answer;
    kept.SetCallback(&RecordBool, &answer, nullptr);
    kept.Prepare("Loading samples...", KitDataLoadComplete);
    kept.Show();
    Post(KitDataLoadComplete);
    EXPECT_TRUE(kept.Done());
    EXPECT_EQ(answer.fCalls, 1);
    // Ending on its event reports 0 to the callback.
    EXPECT_EQ(answer.fValue, 0);
    EXPECT_EQ(Top(), &modeScreen);

    kept.Prepare("Loading samples again...", KitDataLoadComplete);
    EXPECT_FALSE(kept.Done());
    EXPECT_EQ(kept.Message(), "Loading samples again...");
    kept.Show();
    // Left with Exit, it is still kept alive for its owner.
    Post(Exit);
    EXPECT_TRUE(kept.Done());
    EXPECT_EQ(Top(), &modeScreen);
    // The callback was cleared by the first end.
    EXPECT_EQ(answer.fCalls, 1);
}

// The wait blocks the calling thread, then queues TimedWaitComplete for the firmware thread,
// whose dispatch ends the screen.
TEST_F(AWaitScreenTest, TimedWaitPostsItsEndAfterTheTime)
{
    // The queue length is recorded first so the single event the timed wait adds can be counted.
    const size_t queued = AFirmware::getInstance()->PendingEventCount();
    // WaitTimed returns after the time has passed with one event queued; the screen stays on top
    // until that event is dispatched.
    EXPECT_TRUE(AWaitScreen::WaitTimed("Pattern saved successfully.", 0));
    EXPECT_EQ(AFirmware::getInstance()->PendingEventCount(), queued + 1);
    AWaitScreen* screen = dynamic_cast<AWaitScreen*>(Top());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Message(), "Pattern saved successfully.");
    EXPECT_EQ(screen->WaitEvent(), TimedWaitComplete);
    // Posting TimedWaitComplete here stands for the firmware thread's dispatch of the queued
    // event.
    Post(TimedWaitComplete);
    EXPECT_EQ(Top(), &modeScreen);
}

TEST(AWaitScreen, TimedWaitsLastOneToTenSeconds)
{
    // Each pair is the requested seconds and the result: 0 rises to 1, 11 and 60 fall to 10, and 1
    // to 10 are kept.
    const unsigned long cases[][2] = {{0, 1}, {1, 1}, {5, 5}, {10, 10}, {11, 10}, {60, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(AWaitScreen::LimitSeconds(c[0]), c[1]) << c[0];
}
