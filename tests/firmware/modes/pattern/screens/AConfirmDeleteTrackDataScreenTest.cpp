// The question before a track's data is deleted: its look on the LCD, and which answer each key
// reports.

#include "PatternScreenTestSupport.h"

#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/lcd/widgets/AScreenWidget.h"
#include "firmware/modes/pattern/screens/AConfirmDeleteTrackDataScreen.h"

using namespace PatternScreenTest;

namespace
{
    // Records what the dialog's callback was given. `calls` counts the calls; each call overwrites
    // the flags and pointers, so `calls` of one shows that the latest values are the only answer.
    struct Answer
    {
        int calls = 0;
        bool control = false;
        bool notes = false;
        bool all = false;
        void* first = nullptr;
        void* second = nullptr;
    };

    // Callback handed to `Confirm`. It reads `first` as the test's `Answer`, so `Confirm` must
    // pass that pointer back as the first context. `second` is only stored, so the test can check
    // that it comes back unchanged.
    void Record(bool control, bool notes, bool all, void* first, void* second)
    {
        Answer* answer = static_cast<Answer*>(first);
        ++answer->calls;
        answer->control = control;
        answer->notes = notes;
        answer->all = all;
        answer->first = first;
        answer->second = second;
    }

    class ConfirmDeleteTrackData : public WithImages
    {
    protected:
        // Pops and deletes each screen still on the stack before `WithImages` releases the image
        // manager. A test that stops before the dialog ends therefore leaves nothing behind for
        // the next test.
        void TearDown() override
        {
            while (Stack().TopScreen() != nullptr)
            {
                AScreen* screen = Stack().TopScreen();
                Stack().PopTopmostScreen();
                delete screen;
            }
            WithImages::TearDown();
        }

        // Confirm's push and the tests' checks both reach the screen stack through the firmware
        // instance, so they see the same stack.
        static AScreenManager& Stack() { return *AFirmware::getInstance(); }

        // Calls `Confirm` with `Record`, the answer as first context and the address of `fSecond`
        // as second. It expects the dialog on top of the stack afterwards and returns null
        // otherwise, which is why callers `ASSERT` on the result.
        AConfirmDeleteTrackDataScreen* Ask(Answer& answer)
        {
            EXPECT_TRUE(AConfirmDeleteTrackDataScreen::Confirm(Record, &answer, &fSecond));
            auto* screen = dynamic_cast<AConfirmDeleteTrackDataScreen*>(Stack().TopScreen());
            EXPECT_NE(nullptr, screen);
            return screen;
        }

        // Wraps the type and an integer payload in an event with no modifiers and offers it to the
        // stack. The result is whether the stack consumed it.
        static bool Offer(FirmwareEventType type, intptr_t data)
        {
            return Stack().OfferEvent(AFirmwareEvent(type, AFirmwareEvent::IntData(data), 0, nullptr, kNoModifiers));
        }

        // Only its address is used, to check that the second context reaches the callback.
        int fSecond = 0;
    };
}

TEST_F(ConfirmDeleteTrackData, ShowsTheQuestionInTheBoxAndDrawsIt)
{
    Answer answer;
    AConfirmDeleteTrackDataScreen* screen = Ask(answer);
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ(AScreen::kModalPlane, screen->ZOrder());
    EXPECT_EQ("Are you sure you want to delete the track data?", screen->Message());
    const char* labels[4] = {"Cancel", "Control", "Notes", "All"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(labels[i], screen->FButtonLabel(static_cast<AScreen::FButtonIndex>(i)));
    EXPECT_TRUE(screen->FButtonsLabelOnly());
    EXPECT_FALSE(screen->Done());
    EXPECT_FALSE(screen->ControlClicked() || screen->NotesClicked() || screen->AllClicked());
    // Each box sits 3 pixels inside the one before it: 0+3=3, 29+3=32, 500-6=494 and 177-6=171,
    // then 3+3=6 and 32+3=35 for the message.
    EXPECT_EQ(ARect(0, 29, 500, 177), screen->OuterBox().Bounds()) << screen->OuterBox().Bounds();
    EXPECT_EQ(ARect(3, 32, 494, 171), screen->InnerBox().Bounds()) << screen->InnerBox().Bounds();
    EXPECT_EQ(ARect(6, 35, 488, 165), screen->MessageText().Bounds()) << screen->MessageText().Bounds();
    EXPECT_EQ(kDisplayColorSilver, screen->MessageText().TextColor());
    EXPECT_EQ(16, screen->MessageText().TextSizeInPixels());

    ADisplay display;
    screen->Display(display);
    // x=1 lies in the outer box's 3-pixel rim, and x=3 is the inner box's first column.
    EXPECT_TRUE(IsColour(display, 1, 100, kDisplayColorMidnight)) << "outer box";
    EXPECT_TRUE(IsColour(display, 3, 100, kDisplayColorBlack)) << "inner box frame";
    EXPECT_TRUE(IsColour(display, 250, 190, kDisplayColorSteelBlue)) << "inner box";
    // The message stands in the middle of the box.
    EXPECT_GT(CountOf(display, ARect(6, 100, 488, 30), kDisplayColorSilver), 0) << "the message";
    WritePicture(display, "confirm-delete-track-data.png");

    // A dialog built directly, not through `Confirm`, shows a placeholder message.
    AConfirmDeleteTrackDataScreen fresh;
    EXPECT_EQ("no message yet", fresh.Message());
}

TEST_F(ConfirmDeleteTrackData, EachSoftKeyEndsItWithOneAnswerOrNone)
{
    struct Case
    {
        // `what` names the case in the trace. `ends` says whether the event closes the dialog, and
        // the three flags are the answer expected from the callback.
        const char* what;
        FirmwareEventType type;
        intptr_t data;
        bool ends;
        bool control, notes, all;
    };
    // F1 and an index outside 0..3 (here 5) both end the dialog with all three flags false. A
    // mouse-down carrying identifier 3 answers like F4. Exit, the data button and a click with no
    // identifier keep the dialog open.
    const Case cases[] = {
        {"F1 cancels", FunctionButton, 0, true, false, false, false},
        {"F2 control", FunctionButton, 1, true, true, false, false},
        {"F3 notes", FunctionButton, 2, true, false, true, false},
        {"F4 all", FunctionButton, 3, true, false, false, true},
        {"a click on F4", MouseDown, 3, true, false, false, true},
        {"another key index", FunctionButton, 5, true, false, false, false},
        {"exit", Exit, 0, false, false, false, false},
        {"data button", DataButton, 0, false, false, false, false},
        {"a click on the box", MouseDown, AScreenWidget::kNoIdentifier, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Answer answer;
        AConfirmDeleteTrackDataScreen* screen = Ask(answer);
        ASSERT_NE(nullptr, screen);
        // Every event is consumed, whether or not the dialog acts on it.
        EXPECT_TRUE(Offer(c.type, c.data)) << "a dialog swallows what it does not take";
        // The dialog stays on top without calling back. Ending it by hand then gives exactly one
        // call with no answer.
        if (!c.ends)
        {
            EXPECT_EQ(0, answer.calls);
            EXPECT_EQ(screen, Stack().TopScreen());
            screen->End();
            EXPECT_EQ(1, answer.calls);
            EXPECT_FALSE(answer.control || answer.notes || answer.all);
            continue;
        }
        // An ending key removes the dialog from the stack and calls back once, handing both
        // context pointers back.
        EXPECT_EQ(nullptr, Stack().TopScreen());
        ASSERT_EQ(1, answer.calls);
        EXPECT_EQ(c.control, answer.control);
        EXPECT_EQ(c.notes, answer.notes);
        EXPECT_EQ(c.all, answer.all);
        EXPECT_EQ(&answer, answer.first);
        EXPECT_EQ(&fSecond, answer.second);
    }
}
