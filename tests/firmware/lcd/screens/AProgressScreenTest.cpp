/*
 * Tests for the progress screen on the shared dialog fixture. Show opens a screen through the
 * static Progress call and fetches it from the top of the stack. Send broadcasts float fractions
 * on a message id, and RecordEnd records how and how often the end callback runs. The cases cover
 * the layout, bar updates from broadcasts, which buttons cancel, switching the listened id, the
 * drawn bar, and a race between a work thread's last progress and an F4 press.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "DialogTestSupport.h"
#include "WidgetTestSupport.h"
#include "base/messages/AFloatMessage.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"
#include "firmware/lcd/screens/AProgressScreen.h"

using namespace ScreenTest;
using WidgetTest::AllOf;
using WidgetTest::IsColour;

namespace
{
    // The race test shares this record with its work thread, so the call count and the cancel flag
    // are atomics. cancelled stays -1 until the callback runs, then holds 1 for a cancel and 0 for
    // a normal end.
    struct Ended
    {
        std::atomic<int> calls{0};
        std::atomic<int> cancelled{-1};
        void* first = nullptr;
        void* second = nullptr;
    };

    // The end callback handed to Progress. Its first context pointer is the Ended record itself,
    // and it also stores that pointer in first so a test can check it came back unchanged.
    void RecordEnd(bool cancelled, void* ended, void* second)
    {
        Ended* e = static_cast<Ended*>(ended);
        e->cancelled = cancelled ? 1 : 0;
        e->first = ended;
        e->second = second;
        ++e->calls;
    }

    // Each broadcast carries a fresh AFloatMessage in an envelope. The default id is the one Show
    // registers for.
    void Send(float fraction, BroadcastMessageId id = kMsgKitLoadProgress)
    {
        ABroadcaster::BroadcastMessage(id, AEnvelope(new AFloatMessage(fraction)));
    }

    class AProgressScreenTest : public DialogTest
    {
    protected:
        // Opens a screen through Progress and returns it by downcasting the stack's top. EXPECT_NE
        // records a failure but still returns a null pointer, so Layout checks it with ASSERT_NE
        // before use.
        AProgressScreen* Show(bool cancelAllowed, bool labelOnly = false)
        {
            AProgressScreen::Progress("Loading samples...", kMsgKitLoadProgress, &RecordEnd, &ended, &second,
                                      labelOnly, cancelAllowed);
            AProgressScreen* screen = dynamic_cast<AProgressScreen*>(Top());
            EXPECT_NE(screen, nullptr);
            return screen;
        }

        Ended ended;
        int second = 0;
    };
}

TEST_F(AProgressScreenTest, Layout)
{
    AProgressScreen* screen = Show(true);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->ZOrder(), AScreen::kAlertPlane);
    EXPECT_EQ(screen->Message(), "Loading samples...");
    EXPECT_EQ(screen->ProgressMessageId(), kMsgKitLoadProgress);
    EXPECT_EQ(screen->MessageBand().Bounds(), ARect(0, 29, 500, 45));
    EXPECT_EQ(screen->MessageBand().EraseColor(), kDisplayColorDeepBlue);
    EXPECT_TRUE(screen->MessageBand().Has3dLook());
    EXPECT_EQ(screen->MessageText().Bounds(), ARect(0, 29, 500, 45));
    EXPECT_EQ(screen->MessageText().Justification(), kJustifyHorizontallyCentred);
    EXPECT_EQ(screen->MessageText().TextColor(), kDisplayColorWhite);
    EXPECT_EQ(screen->MessageText().TextSizeInPixels(), 18);
    EXPECT_EQ(screen->ProgressBand().Bounds(), ARect(0, 74, 500, 106));
    EXPECT_TRUE(screen->ProgressBand().Framed());
    EXPECT_EQ(screen->ProgressBand().FrameColor(), kDisplayColorWhite);
    EXPECT_EQ(screen->ProgressLabel().Bounds(), ARect(8, 112, 67, 30));
    EXPECT_EQ(screen->ProgressLabel().Text(), "Progress");
    EXPECT_EQ(screen->ProgressLabel().TextColor(), kDisplayColorSilver);
    EXPECT_EQ(screen->ProgressLabel().TextSizeInPixels(), 14);
    EXPECT_EQ(screen->Bar().Bounds(), ARect(75, 115, 417, 26));
    EXPECT_EQ(screen->Bar().Color(), kDisplayColorSlateBlue);
    EXPECT_TRUE(screen->Bar().Filled());
    EXPECT_EQ(screen->Value(), 0.0f);
    EXPECT_EQ(screen->FButtonLabel(AScreen::kFButton3), "");
    EXPECT_EQ(screen->FButtonLabel(AScreen::kFButton4), "Cancel");
    EXPECT_FALSE(screen->FButton(AScreen::kFButton4)->LabelOnly());
    // Ends the screen so it does not outlive the test.
    screen->End(true);

    AProgressScreen quiet(kMsgTimeStretchProgress, true, false);
    EXPECT_EQ(quiet.Message(), "<none>");
    EXPECT_EQ(quiet.FButtonLabel(AScreen::kFButton4), "");
    EXPECT_TRUE(quiet.FButton(AScreen::kFButton1)->LabelOnly());
    EXPECT_TRUE(quiet.FButton(AScreen::kFButton4)->LabelOnly());
}

TEST_F(AProgressScreenTest, ProgressMovesTheBarAndOneEndsTheScreenOnce)
{
    AProgressScreen* screen = Show(true);
    ForceRedrawCounter forced;
    // None of these fractions reaches 1, so the screen stays open. A negative fraction shows as 0
    // on the bar.
    for (float f : {0.25f, 0.5f, 0.99f, -0.5f})
    {
        Send(f);
        EXPECT_EQ(screen->Value(), f < 0 ? 0.0f : f);
    }
    // Each of the four updates forces a redraw, so the count is at least four.
    EXPECT_GE(forced.fCount, 4);
    EXPECT_EQ(ended.calls, 0);

    // A fraction of 1 or more ends the screen. Here 1.2 calls the callback once with cancelled 0
    // and both context pointers, and the screen leaves the stack, so the mode screen is on top
    // again.
    Send(1.2f);
    EXPECT_EQ(ended.calls, 1);
    EXPECT_EQ(ended.cancelled, 0);
    EXPECT_EQ(ended.first, &ended);
    EXPECT_EQ(ended.second, &second);
    EXPECT_EQ(Top(), &modeScreen);
    // The ended screen no longer listens, so a later 1.0 does not call the callback a second time.
    Send(1.0f);
    EXPECT_EQ(ended.calls, 1);
}

TEST_F(AProgressScreenTest, FunctionButtons)
{
    // cancelAllowed is passed to Show; cancelled is the value ended.cancelled must hold right
    // after the event.
    struct Case
    {
        bool cancelAllowed;
        FirmwareEventType type;
        intptr_t data;
        int cancelled; // -1: still open
    };
    // Only F4 (identifier 3) cancels, by key or by click, and only when cancelling is allowed. F1,
    // F3, Exit and other events leave the screen open.
    const Case cases[] = {
        {true, FunctionButton, 3, 1}, {true, MouseDown, 3, 1},       {true, FunctionButton, 0, -1},
        {true, FunctionButton, 2, -1}, {true, Exit, 0, -1},           {false, FunctionButton, 3, -1},
        {false, MouseDown, 3, -1},    {true, KitDataLoadComplete, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cancelAllowed << " " << c.type << " " << c.data);
        ended.calls = 0;
        ended.cancelled = -1;
        AProgressScreen* screen = Show(c.cancelAllowed);
        Post(c.type, c.data);
        EXPECT_EQ(ended.cancelled, c.cancelled);
        // A screen left open is ended with a full fraction, so every case ends with exactly one
        // call and the mode screen on top.
        if (c.cancelled < 0)
        {
            EXPECT_EQ(Top(), screen);
            Send(1.0f);
        }
        EXPECT_EQ(ended.calls, 1);
        EXPECT_EQ(Top(), &modeScreen);
    }
}

TEST_F(AProgressScreenTest, ListensToItsCurrentIdOnly)
{
    AProgressScreen* screen = Show(true);
    // After the switch only the new id reaches the screen, so a full fraction on the old id ends
    // nothing.
    screen->SetProgressMessageId(kMsgTimeStretchProgress);
    Send(1.0f, kMsgKitLoadProgress);
    EXPECT_EQ(ended.calls, 0);
    Send(0.5f, kMsgTimeStretchProgress);
    EXPECT_EQ(screen->Value(), 0.5f);

    // A message of the wrong type on the listened id throws. The screen stays on top with its
    // value unchanged, and a later float still ends it.
    EXPECT_THROW(ABroadcaster::BroadcastMessage(kMsgTimeStretchProgress, AEnvelope(new AIntMessage(1))),
                 AImplementationException);
    EXPECT_EQ(Top(), screen);
    EXPECT_EQ(screen->Value(), 0.5f);
    Send(1.0f, kMsgTimeStretchProgress);
    EXPECT_EQ(ended.calls, 1);
}

TEST_F(AProgressScreenTest, DrawsTheBarAtItsFraction)
{
    // Cancelling is not allowed here, so F4 has no label.
    AProgressScreen* screen = Show(false);
    Send(0.5f);
    ADisplay display;
    {
        AScreenManager::ScopedLock lock(FirmwareStack());
        Top()->Display(display);
    }
    // The bands, the frame of the progress band and the bar's fill up to about half.
    EXPECT_TRUE(AllOf(display, ARect(5, 35, 10, 30), kDisplayColorDeepBlue));
    EXPECT_TRUE(IsColour(display, 250, 74, kDisplayColorWhite));
    EXPECT_TRUE(AllOf(display, ARect(10, 80, 480, 25), kDisplayColorDeepBlue));
    // At 0.5 the bar, which starts at x 75 and is 417 wide, is filled over its left part. The
    // probes from x 90 fall inside the fill, and those from x 300 lie past it.
    EXPECT_TRUE(AllOf(display, ARect(90, 120, 100, 15), kDisplayColorSlateBlue));
    EXPECT_EQ(WidgetTest::CountOf(display, ARect(300, 120, 180, 15), kDisplayColorSlateBlue), 0);
    // The soft-key row below the bands.
    EXPECT_TRUE(AllOf(display, ARect(0, 180, 500, 2), kDisplayColorBlack));
    // Ends the screen so the stack is back to the mode screen.
    screen->End(false);
}

// The work thread's last progress and the firmware thread's F4 race: the screen ends once and
// neither thread touches it after it is gone (run under the thread sanitizer).
TEST_F(AProgressScreenTest, EndedOnceWhenWorkAndCancelRace)
{
    // Two hundred rounds vary how the work thread's broadcasts interleave with the F4 offer.
    for (int round = 0; round < 200; ++round)
    {
        Ended e;
        AProgressScreen::Progress("Time/pitch change", kMsgTimeStretchProgress, &RecordEnd, &e, nullptr, false,
                                  true);
        std::atomic<bool> go{false};
        // The busy wait on go releases the worker at about the moment the F4 offer below is made.
        std::thread work([&] {
            while (!go)
            {
            }
            for (float f = 0.0f; f < 1.0f; f += 0.25f)
                Send(f, kMsgTimeStretchProgress);
            Send(1.0f, kMsgTimeStretchProgress);
        });
        go = true;
        FirmwareStack().OfferEvent(Event(FunctionButton, 3));
        work.join();
        // Whichever thread wins, the callback runs exactly once and the screen is gone.
        EXPECT_EQ(e.calls, 1);
        ASSERT_EQ(Top(), &modeScreen);
    }
}
