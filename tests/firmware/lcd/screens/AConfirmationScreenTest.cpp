/*
 * Tests AConfirmationScreen, a yes-or-no alert on the alert plane that calls back with a bool and
 * two caller pointers. Ask opens it with "Save changes?" and labels on F3 and F4. The DialogTest
 * fixture's Post, Top and FirmwareStack show where events go and what is left on the stack. The
 * cases cover which events answer and how, that the screen has ended before its callback runs so
 * the callback can open another, the order of two open alerts, the default layout, and how the box
 * is drawn over the screen beneath.
 */
#include <gtest/gtest.h>

#include <string>

#include "DialogTestSupport.h"
#include "WidgetTestSupport.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"

using namespace ScreenTest;
using WidgetTest::AllOf;
using WidgetTest::IsColour;

namespace
{
    class AConfirmationScreenTest : public DialogTest
    {
    protected:
        // By default No is on F3 and Yes on F4, and F1 and F2 stay empty.
        AConfirmationScreen* Ask(Answer& answer, const std::string& f3 = "No", const std::string& f4 = "Yes")
        {
            EXPECT_TRUE(AConfirmationScreen::Confirm("Save changes?", f3, f4, &RecordBool, &answer, &second));
            AConfirmationScreen* screen = dynamic_cast<AConfirmationScreen*>(Top());
            EXPECT_NE(screen, nullptr);
            return screen;
        }

        int second = 0;
    };
}

TEST_F(AConfirmationScreenTest, ConfirmShowsTheQuestionAsTheTopAlert)
{
    Answer answer;
    AConfirmationScreen* screen = Ask(answer);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->ZOrder(), AScreen::kAlertPlane);
    // As the top alert it is the first handler on the firmware stack, so it sees events before the
    // mode screen.
    EXPECT_EQ(FirmwareStack().FirstHandler(), screen);
    EXPECT_EQ(screen->Message(), "Save changes?");
    EXPECT_EQ(screen->FButtonLabel(AScreen::kFButton1), "");
    EXPECT_EQ(screen->FButtonLabel(AScreen::kFButton2), "");
    EXPECT_EQ(screen->FButtonLabel(AScreen::kFButton3), "No");
    EXPECT_EQ(screen->FButtonLabel(AScreen::kFButton4), "Yes");
    EXPECT_FALSE(screen->Done());
    EXPECT_EQ(answer.fCalls, 0);
    screen->End();
}

// Each answer ends the screen before the callback runs; non-answers leave it up.
TEST_F(AConfirmationScreenTest, AnswersByEvent)
{
    struct Case
    {
        const char* name;
        FirmwareEventType type;
        intptr_t data;
        int expected; // 1 yes, 0 no, -1 still open
    };
    // F4, the data button and a click on F4 answer yes. F3, Exit and a click on F3 answer no.
    // Every other event is consumed without answering.
    const Case cases[] = {
        {"F4", FunctionButton, 3, 1},
        {"F3", FunctionButton, 2, 0},
        {"data button", DataButton, 0, 1},
        {"exit", Exit, 0, 0},
        {"click on F4", MouseDown, 3, 1},
        {"click on F3", MouseDown, 2, 0},
        {"F1", FunctionButton, 0, -1},
        {"F2", FunctionButton, 1, -1},
        {"<", FunctionButton, 5, -1},
        {">", MouseDown, 6, -1},
        {"click on the box", MouseDown, AScreenWidget::kNoIdentifier, -1},
        {"key press", KeyPress, 65, -1},
        {"cursor step", CursorStep, 1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Answer answer;
        AConfirmationScreen* screen = Ask(answer);
        EXPECT_TRUE(Post(c.type, c.data));
        // Events are consumed in every case and never passed to the mode screen.
        EXPECT_TRUE(mode.Events().empty());
        if (c.expected < 0)
        {
            EXPECT_EQ(answer.fCalls, 0);
            EXPECT_EQ(Top(), screen);
            EXPECT_FALSE(screen->Done());
            screen->End();
            // Ending without an answer makes no callback, so the value stays at 0.
            EXPECT_EQ(answer.fValue, 0);
        }
        else
        {
            EXPECT_EQ(answer.fCalls, 1);
            EXPECT_EQ(answer.fValue, c.expected);
            EXPECT_EQ(answer.fFirst, &answer);
            EXPECT_EQ(answer.fSecond, &second);
            EXPECT_EQ(Top(), &modeScreen);
        }
        // Either path leaves only one screen on the stack.
        EXPECT_EQ(FirmwareStack().ScreenCount(), 1);
    }
}

TEST_F(AConfirmationScreenTest, InformationBoxClosesOnEveryEndingEvent)
{
    const FirmwareEventType types[] = {FunctionButton, FunctionButton, DataButton, Exit};
    const intptr_t data[] = {3, 2, 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // With no callback, an answer still has to close the box.
        AConfirmationScreen::Confirm("Pattern saved.", "", "OK", nullptr, nullptr, nullptr);
        ASSERT_NE(Top(), &modeScreen);
        EXPECT_TRUE(Post(types[i], data[i]));
        EXPECT_EQ(Top(), &modeScreen);
    }
}

TEST_F(AConfirmationScreenTest, TheCallbackSeesTheScreenGoneAndMayAskAgain)
{
    struct Chain
    {
        int calls = 0;
        bool firstGoneWhenCalled = false;
        Answer second;
    } chain;
    // Records whether the first alert is already off the top, then opens a second alert from
    // inside the callback.
    auto callback = [](bool, void* c, void*) {
        Chain* chain = static_cast<Chain*>(c);
        ++chain->calls;
        chain->firstGoneWhenCalled = dynamic_cast<AConfirmationScreen*>(FirmwareStack().TopScreen()) == nullptr;
        AConfirmationScreen::Confirm("Really?", "No", "Yes", &RecordBool, &chain->second, nullptr);
    };
    AConfirmationScreen::Confirm("Delete?", "No", "Yes", callback, &chain, nullptr);
    EXPECT_TRUE(Post(FunctionButton, 3));
    EXPECT_EQ(chain.calls, 1);
    EXPECT_TRUE(chain.firstGoneWhenCalled);
    // The mode screen plus the alert opened inside the callback.
    ASSERT_EQ(FirmwareStack().ScreenCount(), 2);
    // Exit answers the second alert with no.
    EXPECT_TRUE(Post(Exit));
    EXPECT_EQ(chain.second.fCalls, 1);
    EXPECT_EQ(chain.second.fValue, 0);
    EXPECT_EQ(Top(), &modeScreen);
}

TEST_F(AConfirmationScreenTest, TheLaterOfTwoAnswersFirst)
{
    Answer earlier, later;
    // Both alerts are on the same plane. The one opened later is above and takes F4 first.
    Ask(earlier);
    Ask(later);
    EXPECT_TRUE(Post(FunctionButton, 3));
    EXPECT_EQ(later.fCalls, 1);
    EXPECT_EQ(earlier.fCalls, 0);
    EXPECT_TRUE(Post(FunctionButton, 2));
    EXPECT_EQ(earlier.fCalls, 1);
    EXPECT_EQ(earlier.fValue, 0);
}

TEST_F(AConfirmationScreenTest, Layout)
{
    // Built directly, without Confirm, so its default layout can be checked.
    AConfirmationScreen screen;
    EXPECT_EQ(screen.Message(), "no message");
    EXPECT_EQ(screen.OuterBox().Bounds(), ARect(0, 29, 500, 177));
    EXPECT_EQ(screen.InnerBox().Bounds(), ARect(3, 32, 494, 171));
    EXPECT_EQ(screen.MessageText().Bounds(), ARect(6, 35, 488, 165));
    EXPECT_EQ(screen.OuterBox().EraseColor(), kDisplayColorMidnight);
    EXPECT_EQ(screen.InnerBox().EraseColor(), kDisplayColorSteelBlue);
    EXPECT_TRUE(screen.OuterBox().Has3dLook());
    EXPECT_TRUE(screen.InnerBox().Has3dLook());
    EXPECT_TRUE(screen.InnerBox().Framed());
    EXPECT_EQ(screen.InnerBox().FrameLineWidth(), 1);
    EXPECT_EQ(screen.InnerBox().FrameColor(), kDisplayColorBlack);
    EXPECT_EQ(screen.MessageText().Parent(), &screen.InnerBox());
    EXPECT_EQ(screen.MessageText().TextColor(), kDisplayColorSilver);
    EXPECT_EQ(screen.MessageText().TextSizeInPixels(), 16);
    EXPECT_EQ(screen.MessageText().Justification(), kJustifyLeft);
    EXPECT_EQ(screen.MessageText().Identifier(), AScreenWidget::kNoIdentifier);
    EXPECT_TRUE(screen.FButtonsLabelOnly());
    // The previous arrow sits in the soft-key row below the box, at y 208.
    EXPECT_EQ(screen.PreviousArrow().Bounds(), ARect(0, 208, 22, 32));
}

// The box is drawn over the picture of the screen beneath, which stays around it.
TEST_F(AConfirmationScreenTest, DrawsTheBoxOverTheScreenBeneath)
{
    ADisplay display;
    // The red fill marks the pixels the alert must leave untouched.
    modeScreen.SetEraseColor(kDisplayColorRed);
    modeScreen.Display(display);
    ASSERT_TRUE(IsColour(display, 250, 10, kDisplayColorRed));

    Answer answer;
    AConfirmationScreen* screen = Ask(answer);
    // A 400-character line and many line breaks put text into the message area. The counts below
    // only require that both text and fill show.
    screen->SetMessage(std::string(40, 'W') + "\n" + std::string(400, 'M') + "\n\n\n\n\n\n\n\n\n\n\n\n\n\nend");
    {
        // Holds the stack's lock while the top screen draws.
        AScreenManager::ScopedLock lock(FirmwareStack());
        FirmwareStack().TopScreen()->Display(display);
    }

    // Outside the box the mode screen's picture stays.
    EXPECT_TRUE(AllOf(display, ARect(0, 0, 500, 29), kDisplayColorRed));
    // Outer box, inner frame and inner fill.
    EXPECT_TRUE(AllOf(display, ARect(1, 60, 2, 100), kDisplayColorMidnight));
    // The inner box's frame is one black line at x 3, and the steel-blue fill starts at x 4.
    EXPECT_TRUE(AllOf(display, ARect(3, 60, 1, 100), kDisplayColorBlack));
    EXPECT_TRUE(AllOf(display, ARect(4, 60, 2, 100), kDisplayColorSteelBlue));
    EXPECT_TRUE(AllOf(display, ARect(494, 60, 2, 100), kDisplayColorSteelBlue));
    // The 3-D look's light top line.
    EXPECT_TRUE(IsColour(display, 250, 29, kDisplayColorSlateBlue));
    // Between the box and the lowered soft-key row the old picture stays; the separator and
    // the row are drawn below it.
    EXPECT_TRUE(AllOf(display, ARect(0, 206, 500, 2), kDisplayColorBlack));
    EXPECT_TRUE(IsColour(display, 22, 220, kDisplayColorDarkGray));
    // Some message text is drawn in the message area (antialiased, so counted loosely).
    EXPECT_GT(WidgetTest::CountOf(display, ARect(6, 35, 488, 165), kDisplayColorSteelBlue), 0);
    // Fill pixels must still show, so the text does not cover the whole message area.
    EXPECT_LT(WidgetTest::CountOf(display, ARect(6, 35, 488, 165), kDisplayColorSteelBlue), 488 * 165);

    screen->End();
}
