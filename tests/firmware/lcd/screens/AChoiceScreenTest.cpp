/*
 * Tests AChoiceScreen, a modal dialog that shows a question with up to four function-key answers.
 * It reports the chosen index to a callback together with two caller pointers. Ask opens the
 * dialog through Choose with RecordInt, the test's Answer and the fixture's second. The DialogTest
 * fixture's Post, Top and mode screen show where each event went. The cases show which events
 * answer, that empty labels do not, and how a choice stacks beneath an alert opened before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "DialogTestSupport.h"
#include "firmware/lcd/screens/AChoiceScreen.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"

using namespace ScreenTest;

namespace
{
    class AChoiceScreenTest : public DialogTest
    {
    protected:
        // The labels are a reference to a four-element array, so the label count is checked at
        // compile time.
        AChoiceScreen* Ask(Answer& answer, const std::string (&labels)[4])
        {
            EXPECT_TRUE(AChoiceScreen::Choose("Are you sure you want to delete the track data?", labels, &RecordInt,
                                              &answer, &second));
            AChoiceScreen* screen = dynamic_cast<AChoiceScreen*>(Top());
            EXPECT_NE(screen, nullptr);
            return screen;
        }

        const std::string deleteLabels[4] = {"All", "Control", "Notes", "Cancel"};
        // Only its address matters; the callback is expected to receive it as the second pointer.
        int second = 0;
    };
}

TEST_F(AChoiceScreenTest, ChooseShowsTheQuestionWithItsAnswers)
{
    Answer answer;
    AChoiceScreen* screen = Ask(answer, deleteLabels);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->ZOrder(), AScreen::kModalPlane);
    EXPECT_EQ(screen->Message(), "Are you sure you want to delete the track data?");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(screen->FButtonLabel(static_cast<AScreen::FButtonIndex>(i)), deleteLabels[i]);
    EXPECT_EQ(screen->Choice(), -1);
    EXPECT_FALSE(screen->Done());
    EXPECT_TRUE(screen->FButtonsLabelOnly());
    EXPECT_EQ(screen->OuterBox().Bounds(), ARect(0, 29, 500, 177));
    EXPECT_EQ(screen->InnerBox().Bounds(), ARect(3, 32, 494, 171));
    EXPECT_EQ(screen->MessageText().Bounds(), ARect(6, 35, 488, 165));
    EXPECT_EQ(screen->MessageText().TextColor(), kDisplayColorSilver);
    screen->End();
    EXPECT_EQ(answer.fValue, -1);

    // A screen built directly has a placeholder message.
    AChoiceScreen fresh;
    EXPECT_EQ(fresh.Message(), "no message yet");
}

TEST_F(AChoiceScreenTest, AnswersByEvent)
{
    const std::string withoutF3[4] = {"All", "Control", "", "Cancel"};
    struct Case
    {
        const char* name;
        FirmwareEventType type;
        intptr_t data;
        int expected; // the index reported, -1 when the screen stays
    };
    // Function keys and clicks use identifiers 0 to 3 for F1 to F4. Identifiers 5 and 6 are other
    // controls, and kNoIdentifier is the box. F3 has an empty label here and does not answer, and
    // neither Exit nor the data button answers this dialog.
    const Case cases[] = {
        {"F2", FunctionButton, 1, 1},        {"F4", FunctionButton, 3, 3},  {"click on F1", MouseDown, 0, 0},
        {"F3 without label", FunctionButton, 2, -1}, {"exit", Exit, 0, -1},      {"data button", DataButton, 0, -1},
        {"<", FunctionButton, 5, -1},        {">", MouseDown, 6, -1},
        {"click on the box", MouseDown, AScreenWidget::kNoIdentifier, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Answer answer;
        AChoiceScreen* screen = Ask(answer, withoutF3);
        // Post returns true in every case, answered or not, and nothing reaches the mode screen.
        EXPECT_TRUE(Post(c.type, c.data));
        EXPECT_TRUE(mode.Events().empty());
        if (c.expected < 0)
        {
            EXPECT_EQ(answer.fCalls, 0);
            EXPECT_EQ(Top(), screen);
            screen->End();
        }
        else
        {
            EXPECT_EQ(answer.fCalls, 1);
            EXPECT_EQ(answer.fValue, c.expected);
            // The callback gets the same Answer and second pointers that were given to Choose.
            EXPECT_EQ(answer.fFirst, &answer);
            EXPECT_EQ(answer.fSecond, &second);
            EXPECT_EQ(Top(), &modeScreen);
        }
    }
}

TEST_F(AChoiceScreenTest, AConfirmationOpenedMeanwhileGoesAboveAndAnswersFirst)
{
    Answer choice, confirmation;
    AChoiceScreen* screen = Ask(choice, deleteLabels);
    // The confirmation goes on the alert plane, above the open choice.
    AConfirmationScreen::Confirm("Track data is locked.", "", "OK", &RecordBool, &confirmation, nullptr);
    EXPECT_NE(Top(), screen);
    // The ZOrder test above shows a choice is on the modal plane, so this one is placed under the
    // alert.
    AChoiceScreen::Choose("Another question", deleteLabels, &RecordInt, &choice, nullptr);
    // A later choice still goes below the alert.
    EXPECT_EQ(dynamic_cast<AConfirmationScreen*>(Top()) != nullptr, true);

    // F2 goes to the alert, which has no F2 label, so neither callback runs.
    EXPECT_TRUE(Post(FunctionButton, 1));
    EXPECT_EQ(confirmation.fCalls, 0);
    EXPECT_EQ(choice.fCalls, 0);
    EXPECT_TRUE(Post(FunctionButton, 3));
    EXPECT_EQ(confirmation.fCalls, 1);
    EXPECT_EQ(choice.fCalls, 0);

    // The later choice answers next, then the first.
    EXPECT_TRUE(Post(FunctionButton, 0));
    EXPECT_EQ(choice.fCalls, 1);
    EXPECT_EQ(choice.fValue, 0);
    EXPECT_EQ(Top(), screen);
    EXPECT_TRUE(Post(FunctionButton, 2));
    EXPECT_EQ(choice.fCalls, 2);
    EXPECT_EQ(choice.fValue, 2);
    EXPECT_EQ(Top(), &modeScreen);
}
