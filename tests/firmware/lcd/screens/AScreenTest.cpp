/*
 * Tests for the base screen's soft-key row of four function buttons and two arrows along the
 * bottom of the 500 by 240 LCD. They cover its layout and identifiers, setters that ignore indices
 * outside the row, selection, the label-only mode that lowers the arrows, and hit-testing by
 * point. They also check what PreDraw and PostDraw paint and which drawing state they keep.
 * Drawing is checked by sampling pixel colours of an ADisplay.
 */
#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include "WidgetTestSupport.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/screens/AScreen.h"

using ScreenTest::TestScreen;
using WidgetTest::AllOf;
using WidgetTest::IsColour;

TEST(AScreen, SoftKeyRowLayoutOnTheLcd)
{
    TestScreen screen;
    EXPECT_FALSE(screen.Size() != ASize(500, 240));
    EXPECT_EQ(screen.Bounds(), ARect(0, 0, 500, 240));
    EXPECT_EQ(screen.ZOrder(), AScreen::kScreenPlane);
    EXPECT_FALSE(screen.ShouldErase());

    // The buttons sit 114 pixels apart, starting after the 22-pixel left arrow, so F4 ends at 22 +
    // 4 × 114 = 478, where the right arrow begins.
    const int xs[4] = {22, 136, 250, 364};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        AScreenButton* button = screen.FButton(static_cast<AScreen::FButtonIndex>(i));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Bounds(), ARect(xs[i], 182, 114, 58));
        // Identifiers 0 to 3 match the FButtonIndex values, and the arrows take 5 and 6.
        EXPECT_EQ(button->Identifier(), i);
        EXPECT_EQ(button->Label(), "F" + std::to_string(i + 1));
        EXPECT_EQ(button->Value(), "");
        EXPECT_TRUE(button->Framed());
        EXPECT_EQ(button->FrameColor(), kDisplayColorDarkGray);
        EXPECT_EQ(button->Color(), kDisplayColorDarkGray);
        EXPECT_EQ(button->TextColor(), kDisplayColorGray);
    }

    const AScreenText* arrows[2] = {&screen.PreviousArrow(), &screen.NextArrow()};
    const ARect bounds[2] = {ARect(0, 182, 22, 58), ARect(478, 182, 22, 58)};
    const char* texts[2] = {"<", ">"};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(arrows[i]->Bounds(), bounds[i]);
        EXPECT_EQ(arrows[i]->Text(), texts[i]);
        EXPECT_EQ(arrows[i]->Identifier(), 5 + i);
        EXPECT_EQ(arrows[i]->Justification(), kJustifyCentred);
        EXPECT_EQ(arrows[i]->TextSizeInPixels(), 20);
        EXPECT_EQ(arrows[i]->TextColor(), kDisplayColorWhite);
        // The arrows start disabled.
        EXPECT_FALSE(arrows[i]->Enabled());
        EXPECT_TRUE(arrows[i]->ShouldErase());
        EXPECT_EQ(arrows[i]->EraseColor(), kDisplayColorBlack);
        EXPECT_TRUE(arrows[i]->Framed());
    }

    // The soft-key row comes first among the children.
    ASSERT_GE(screen.ChildCount(), 6);
    // The first six children are F1 to F4 in order, then the previous arrow, then the next arrow.
    auto child = screen.ChildrenStart();
    for (int i = 0; i < 4; ++i, ++child)
        EXPECT_EQ(*child, screen.FButton(static_cast<AScreen::FButtonIndex>(i)));
    EXPECT_EQ(*child++, &screen.PreviousArrow());
    EXPECT_EQ(*child, &screen.NextArrow());
}

TEST(AScreen, FunctionButtonSettersIgnoreIndicesOutsideTheRow)
{
    TestScreen screen;
    // Indices 4 and -1 are outside the row and are ignored, as is 4 for the value. The number -12
    // is stored as the text -12.
    screen.SetFButtonLabel("Play", AScreen::kFButton3);
    screen.SetFButtonLabel("Nope", static_cast<AScreen::FButtonIndex>(4));
    screen.SetFButtonLabel("Nope", static_cast<AScreen::FButtonIndex>(-1));
    screen.SetFButtonValue(-12, AScreen::kFButton2);
    screen.SetFButtonValue("x", static_cast<AScreen::FButtonIndex>(4));

    EXPECT_EQ(screen.FButtonLabel(AScreen::kFButton1), "F1");
    EXPECT_EQ(screen.FButtonLabel(AScreen::kFButton3), "Play");
    EXPECT_EQ(screen.FButtonLabel(AScreen::kFButton4), "F4");
    EXPECT_EQ(screen.FButton(AScreen::kFButton2)->Value(), "-12");

    // ClearFButtonLabels empties all four labels rather than restoring F1 to F4.
    screen.ClearFButtonLabels();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(screen.FButtonLabel(static_cast<AScreen::FButtonIndex>(i)), "");

    screen.SetFButtonsTextSizeInPixels(18);
    EXPECT_EQ(screen.FButton(AScreen::kFButton4)->LabelText().TextSizeInPixels(), 18);

    // Not wanting selection disables the button.
    screen.SetFButtonWantsSelection(false, AScreen::kFButton1);
    EXPECT_FALSE(screen.FButton(AScreen::kFButton1)->Enabled());
}

TEST(AScreen, SelectingFunctionButtons)
{
    TestScreen screen;
    auto selected = [&screen](int i) { return screen.FButton(static_cast<AScreen::FButtonIndex>(i))->Selected(); };

    // Selecting one button deselects the one selected before it.
    screen.SelectFButton(AScreen::kFButton2);
    EXPECT_TRUE(selected(1));
    EXPECT_FALSE(selected(0));

    screen.SelectFButton(AScreen::kFButton4);
    EXPECT_FALSE(selected(1));
    EXPECT_TRUE(selected(3));

    // An index outside the row deselects all four buttons.
    screen.SelectFButton(static_cast<AScreen::FButtonIndex>(4));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(selected(i));

    screen.SelectFButton(AScreen::kFButton1);
    AScreenButton stranger(ARect(0, 0, 10, 10), "x", nullptr);
    // Selecting a button that is not in this row also deselects all four and leaves that button
    // unselected.
    screen.SelectFButton(&stranger);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(selected(i));
    EXPECT_FALSE(stranger.Selected());
}

TEST(AScreen, LabelOnlyLowersTheArrowsAndBack)
{
    TestScreen screen;
    // Label-only mode moves each arrow down to y 208 with height 32, which is the lower part of
    // the row ending at 240. It also marks the screen dirty.
    screen.SetFButtonsLabelOnly(true);
    EXPECT_TRUE(screen.FButtonsLabelOnly());
    EXPECT_TRUE(screen.FButton(AScreen::kFButton2)->LabelOnly());
    EXPECT_EQ(screen.PreviousArrow().Bounds(), ARect(0, 208, 22, 32));
    EXPECT_EQ(screen.NextArrow().Bounds(), ARect(478, 208, 22, 32));
    EXPECT_TRUE(screen.IsDirty());

    // A second call does not lower them further.
    screen.SetFButtonsLabelOnly(true);
    EXPECT_EQ(screen.PreviousArrow().Bounds(), ARect(0, 182, 22, 58));
    screen.SetFButtonsLabelOnly(true);
    EXPECT_EQ(screen.PreviousArrow().Bounds(), ARect(0, 208, 22, 32));

    screen.SetFButtonsLabelOnly(false);
    EXPECT_FALSE(screen.FButton(AScreen::kFButton2)->LabelOnly());
    EXPECT_EQ(screen.PreviousArrow().Bounds(), ARect(0, 182, 22, 58));
    EXPECT_EQ(screen.NextArrow().Bounds(), ARect(478, 182, 22, 58));
}

TEST(AScreen, FunctionButtonAtPoint)
{
    TestScreen screen;
    struct Case
    {
        APoint point;
        int32_t expected;
    };
    // These are edge points. x 136 still hits F1 and 137 hits F2, while x 478 hits F4 and 499 hits
    // the next arrow (6). x 10 hits the previous arrow (5), and (10,182) and a point above the row
    // give -1.
    const Case cases[] = {
        {APoint(23, 183), 0},  {APoint(136, 239), 0}, {APoint(137, 200), 1}, {APoint(300, 200), 2},
        {APoint(499, 239), 6}, {APoint(478, 200), 3}, {APoint(10, 200), 5},  {APoint(10, 182), -1},
        {APoint(250, 100), -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.fX << "," << c.point.fY);
        EXPECT_EQ(screen.FunctionButtonAtPoint(c.point), c.expected);
    }
}

TEST(AScreen, PreDrawOfADirtyScreenErasesAndDrawsTheSoftKeyRow)
{
    ADisplay display;
    display.Erase(kDisplayColorRed);
    TestScreen screen;
    // A new screen starts dirty, so Display erases it with its erase colour and clears the flag.
    screen.SetEraseColor(kDisplayColorNavy);
    ASSERT_TRUE(screen.IsDirty());

    screen.Display(display);

    EXPECT_FALSE(screen.IsDirty());
    // Everything above the separator takes the erase colour, replacing the red fill.
    EXPECT_TRUE(AllOf(display, ARect(0, 0, 500, 180), kDisplayColorNavy));
    // The separator above the row.
    EXPECT_TRUE(AllOf(display, ARect(0, 180, 500, 2), kDisplayColorBlack));
    // Frames of the buttons and of the arrows.
    EXPECT_TRUE(IsColour(display, 22, 210, kDisplayColorDarkGray));
    EXPECT_TRUE(IsColour(display, 135, 210, kDisplayColorDarkGray));
    EXPECT_TRUE(IsColour(display, 364, 239, kDisplayColorDarkGray));
    EXPECT_TRUE(IsColour(display, 0, 200, kDisplayColorDarkGray));
    EXPECT_TRUE(IsColour(display, 499, 200, kDisplayColorDarkGray));
    // The test expects black at this point, which is inside the first button and off its frame.
    EXPECT_TRUE(IsColour(display, 25, 236, kDisplayColorBlack));
}

TEST(AScreen, PreDrawOfACleanScreenKeepsThePictureAndResetsTheState)
{
    ADisplay display;
    TestScreen screen;
    // A first Display leaves the screen clean before the display is repainted red and its state
    // changed.
    screen.Display(display);

    display.Erase(kDisplayColorRed);
    display.SetColor(kDisplayColorGreen);
    display.SetLineWidth(3);
    screen.PreDraw(display);
    // Clean: nothing erased, but the separator is drawn on every call.
    EXPECT_TRUE(AllOf(display, ARect(0, 0, 500, 180), kDisplayColorRed));
    EXPECT_TRUE(AllOf(display, ARect(0, 180, 500, 2), kDisplayColorBlack));
    // Clean buttons draw nothing.
    EXPECT_TRUE(IsColour(display, 22, 210, kDisplayColorRed));
    // PreDraw leaves the caller's colour in place.
    EXPECT_EQ(display.State().fColor, kDisplayColorGreen);

    display.SetColor(kDisplayColorYellow);
    display.SetTextHeight(40);
    // PostDraw restores the drawing state as it was when PreDraw ran. The green colour and line
    // width 3 come back, and the text height set in between does not stay.
    screen.PostDraw(display);
    EXPECT_EQ(display.State().fColor, kDisplayColorGreen);
    EXPECT_EQ(display.State().fLineWidth, 3);
    EXPECT_NE(display.State().fTextHeight, 40);
}

TEST(AScreen, LabelOnlyRowIsClippedBelowItsSeparator)
{
    ADisplay display;
    display.Erase(kDisplayColorRed);
    TestScreen screen;
    screen.SetEraseColor(kDisplayColorNavy);
    // In label-only mode the separator moves down to rows 206 and 207. The 24 rows from 182, where
    // the full buttons would be, take the erase colour.
    screen.SetFButtonsLabelOnly(true);
    screen.Display(display);

    EXPECT_TRUE(AllOf(display, ARect(0, 206, 500, 2), kDisplayColorBlack));
    // Above the lowered row the buttons do not show.
    EXPECT_TRUE(AllOf(display, ARect(0, 182, 500, 24), kDisplayColorNavy));
    // The frame of the first button still shows at x 22 in the lowered row.
    EXPECT_TRUE(IsColour(display, 22, 220, kDisplayColorDarkGray));
}
