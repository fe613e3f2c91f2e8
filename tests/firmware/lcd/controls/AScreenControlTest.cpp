/*
 * Checks the value rules of AScreenControl and of two controls built on it, the soft-key
 * AScreenButton and the two-state AScreenToggle. Values are integers checked against an inclusive
 * range: SetValue refuses values outside it, truncates floats toward zero, marks the control
 * dirty, and does not notify listeners. The button lays out a label, a value text and a dial
 * inside its bounds, answers hit tests for all of them itself, and has a label-only mode that
 * widens the value line and shows the label there. The drawing tests compare pixels on an ADisplay
 * with expected colours or with a reference drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/controls/AScreenButton.h"
#include "firmware/lcd/controls/AScreenControl.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/controls/AScreenToggle.h"

using WidgetTest::AllOf;
using WidgetTest::ControlListenerRecorder;
using WidgetTest::DifferingPixels;
using WidgetTest::DirtyRectRecorder;
using WidgetTest::IsColour;

TEST(AScreenControl, IsFramedAndStoresRangeAndValueUnchecked)
{
    // The initial value 42 lies outside 0..10 and is kept as given.
    AScreenControl control(ARect(1, 2, 30, 10), ARange(0, 10), 42, nullptr);
    EXPECT_TRUE(control.Framed());
    EXPECT_EQ(control.FrameLineWidth(), 1);
    EXPECT_EQ(control.Color(), kDisplayColorNavy);
    EXPECT_EQ(control.EraseColor(), kDisplayColorBlack);
    EXPECT_EQ(control.TextColor(), kDisplayColorWhite);
    EXPECT_EQ(control.Value(), 42);
    EXPECT_EQ(control.FloatValue(), 42.0f);
    EXPECT_EQ(control.ControlIdentifierString(), "");

    control.ClearDirty();
    // Changing the range neither clamps the stored value nor marks the control dirty.
    control.SetRange(ARange(50, 60));
    EXPECT_EQ(control.Value(), 42);
    EXPECT_FALSE(control.IsDirty());
}

TEST(AScreenControl, SetValueAcceptsOnlyTheInclusiveRange)
{
    struct Case
    {
        int value;
        bool accepted;
    };
    // Range -3..7: both ends are accepted, and -4 and 8, just outside, are refused.
    for (const Case& c : {Case{-3, true}, Case{7, true}, Case{0, true}, Case{-4, false}, Case{8, false}})
    {
        SCOPED_TRACE(c.value);
        DirtyRectRecorder recorder;
        // Each case gets a new control holding 1, so a refused value can be seen to leave 1 in
        // place.
        AScreenControl control(ARect(1, 2, 3, 4), ARange(-3, 7), 1, nullptr);
        // The dirt from construction is cleared, so only SetValue's own effect is counted.
        control.ClearDirty();
        recorder.Clear();
        EXPECT_EQ(control.SetValue(c.value), c.accepted);
        EXPECT_EQ(control.Value(), c.accepted ? c.value : 1);
        EXPECT_EQ(control.IsDirty(), c.accepted);
        // An accepted value posts exactly one dirty rect; a refused one posts none.
        EXPECT_EQ(recorder.Count(), c.accepted ? 1 : 0);
    }

    // Setting the value it already has still redraws.
    AScreenControl control(ARect(1, 2, 3, 4), ARange(0, 1), 1, nullptr);
    control.ClearDirty();
    EXPECT_TRUE(control.SetValue(1));
    EXPECT_TRUE(control.IsDirty());
}

TEST(AScreenControl, SetValueFloatTruncatesTowardZero)
{
    struct Case
    {
        float value;
        bool accepted;
        int stored;
    };
    // Range 0..1. 0.99 and -0.5 both truncate to 0 and are accepted, and 1.7 truncates to 1. 2.0
    // and -1.0 land outside, and NaN, 1e20 and minus infinity are refused, leaving the stored 0.
    const Case cases[] = {{0.99f, true, 0},
                          {-0.5f, true, 0},
                          {1.7f, true, 1},
                          {2.0f, false, 0},
                          {-1.0f, false, 0},
                          {std::numeric_limits<float>::quiet_NaN(), false, 0},
                          {1.0e20f, false, 0},
                          {-std::numeric_limits<float>::infinity(), false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Empty bounds suffice, since only the value is checked.
        AScreenControl control(ARect(), ARange(0, 1), 0, nullptr);
        EXPECT_EQ(control.SetValue(c.value), c.accepted);
        EXPECT_EQ(control.Value(), c.stored);
    }
}

TEST(AScreenControl, SettingAValueNeverCallsTheListeners)
{
    ControlListenerRecorder listener;
    AScreenControl control(ARect(), ARange(0, 10), 0, nullptr);
    control.AddListener(&listener);
    control.SetValue(5);
    control.SetValue(2.5f);
    // Both the integer and the float overload leave the listener without reports.
    EXPECT_TRUE(listener.fReports.empty());
}

namespace
{
    // A soft-key slot of 114 by 58 at (22, 182), so its right edge is at 136 and its bottom at
    // 240.
    const ARect kSoftKey(22, 182, 114, 58);
}

TEST(AScreenButton, LaysOutLabelValueLineAndDial)
{
    AScreenRect screen(ARect(0, 0, 500, 240), nullptr, kDisplayColorSteelBlue);
    // The parts take the parent's steel-blue erase colour as their ground.
    AScreenButton button(kSoftKey, "F1", &screen);

    EXPECT_EQ(button.Label(), "F1");
    // The label takes the top 26 rows and the value text the remaining 58 - 26 = 32, both 83 wide.
    // The dial is 29 wide from x 106 and sits one pixel inside the top and bottom edges (56 = 58 -
    // 2).
    EXPECT_EQ(button.LabelText().Bounds(), ARect(22, 182, 83, 26));
    EXPECT_EQ(button.ValueTextBounds(), ARect(22, 208, 83, 32));
    EXPECT_EQ(button.Dial().Bounds(), ARect(106, 183, 29, 56));
    EXPECT_EQ(button.Dial().DialBounds(), ARect(107, 199, 24, 24));
    EXPECT_EQ(button.LabelText().Justification(), kJustifyHorizontallyCentred);
    EXPECT_EQ(button.ValueText().Justification(), kJustifyHorizontallyCentred);
    EXPECT_EQ(button.Value(), "");
    EXPECT_FALSE(button.Framed());
    // The control range is 0..1, whatever the value line shows.
    EXPECT_EQ(button.Range().fLower, 0);
    EXPECT_EQ(button.Range().fUpper, 1);

    // The parts take the parent's ground.
    EXPECT_TRUE(button.LabelText().ShouldErase());
    EXPECT_EQ(button.LabelText().EraseColor(), kDisplayColorSteelBlue);
    EXPECT_TRUE(button.ValueText().ShouldErase());
    EXPECT_EQ(button.ValueText().EraseColor(), kDisplayColorSteelBlue);
    EXPECT_TRUE(button.Dial().ShouldErase());
    EXPECT_EQ(button.Dial().EraseColor(), kDisplayColorSteelBlue);
    EXPECT_EQ(button.Dial().Color(), kDisplayColorGrayBlue);
    EXPECT_FALSE(button.Dial().Framed());
    // Three children: the label, the value text and the dial.
    EXPECT_EQ(button.ChildCount(), 3);

    AScreenButton orphan(kSoftKey, "F2", nullptr);
    // Without a parent, the parts fall back to black.
    EXPECT_EQ(orphan.LabelText().EraseColor(), kDisplayColorBlack);
}

TEST(AScreenButton, IntegerValueIsShownEvenWhenTheRangeRefusesIt)
{
    AScreenButton button(kSoftKey, "F1", nullptr);
    // 5 is outside 0..1, so SetValue returns false and the stored value stays 0, yet the value
    // line still shows '5'.
    EXPECT_FALSE(button.SetValue(5));
    EXPECT_EQ(button.Value(), "5");
    EXPECT_EQ(button.AScreenControl::Value(), 0);

    EXPECT_TRUE(button.SetValue(1));
    EXPECT_EQ(button.Value(), "1");
    EXPECT_EQ(button.AScreenControl::Value(), 1);

    EXPECT_FALSE(button.SetValue(-12));
    EXPECT_EQ(button.Value(), "-12");

    // A string value bypasses the range entirely.
    button.SetValue(std::string("Kick"));
    EXPECT_EQ(button.Value(), "Kick");
}

TEST(AScreenButton, LabelOnlyShowsTheLabelInTheValueLinesPlace)
{
    AScreenButton button(kSoftKey, "Save", nullptr);
    button.SetValue(std::string("old"));

    // In label-only mode the value line shows the label and both lines widen to the full 114, and
    // the button can no longer be dragged.
    button.SetLabelOnly(true);
    EXPECT_TRUE(button.LabelOnly());
    EXPECT_EQ(button.Value(), "Save");
    EXPECT_EQ(button.ValueTextBounds(), ARect(22, 208, 114, 32));
    EXPECT_EQ(button.LabelText().Bounds(), ARect(22, 182, 114, 26));
    EXPECT_FALSE(button.IsDragable());

    // Setting the same mode again leaves the widths unchanged.
    button.SetLabelOnly(true);
    EXPECT_EQ(button.ValueTextBounds().Width(), 114);

    // While label-only, both string and integer values are refused, and the label stays on the
    // value line.
    button.SetValue(std::string("ignored"));
    EXPECT_FALSE(button.SetValue(0));
    EXPECT_EQ(button.Value(), "Save");

    // While label-only, SetLabel updates the value line too.
    button.SetLabel("Load");
    EXPECT_EQ(button.Value(), "Load");

    // The hit area shrinks to the value line.
    EXPECT_EQ(button.ScreenWidgetAtPoint(APoint(50, 200)), nullptr);
    // y 200 falls in the label line (182..207) and y 220 in the value line.
    EXPECT_EQ(button.ScreenWidgetAtPoint(APoint(50, 220)), &button);

    // Leaving label-only restores the 83-wide value line and dragging, but the value line keeps
    // 'Load' rather than going back to 'old'.
    button.SetLabelOnly(false);
    EXPECT_EQ(button.ValueTextBounds(), ARect(22, 208, 83, 32));
    EXPECT_EQ(button.Value(), "Load");
    EXPECT_TRUE(button.IsDragable());
    EXPECT_EQ(button.ScreenWidgetAtPoint(APoint(50, 200)), &button);
}

TEST(AScreenButton, HitTestAnswersTheButtonNeverAPart)
{
    AScreenButton button(kSoftKey, "F1", nullptr);
    // Every part answers as the button itself. The test treats x 22 as outside and the corner
    // (136, 240) as inside.
    EXPECT_EQ(button.ScreenWidgetAtPoint(APoint(120, 210)), &button); // on the dial
    EXPECT_EQ(button.ScreenWidgetAtPoint(APoint(30, 190)), &button);  // on the label
    EXPECT_EQ(button.ScreenWidgetAtPoint(APoint(22, 190)), nullptr);  // left edge
    EXPECT_EQ(button.ScreenWidgetAtPoint(APoint(136, 240)), &button); // right-bottom corner
    // Hiding the button does not remove it from hit testing.
    button.SetVisible(false);
    EXPECT_EQ(button.ScreenWidgetAtPoint(APoint(30, 190)), &button);
}

TEST(AScreenButton, DisabledButtonRefusesSelection)
{
    AScreenButton button(kSoftKey, "F1", nullptr);
    button.Select(true);
    EXPECT_TRUE(button.Selected());

    // Disabling hides the selection from Selected() while the widget's own flag stays set.
    // Deselecting still clears that flag, but selecting is refused while the button is disabled.
    button.Enable(false);
    EXPECT_FALSE(button.Selected());
    EXPECT_TRUE(button.AScreenWidget::Selected());
    button.Select(false);
    EXPECT_FALSE(button.AScreenWidget::Selected());
    button.Select(true);
    EXPECT_FALSE(button.AScreenWidget::Selected());
}

TEST(AScreenButton, SetDirtyMarksTheVisibleParts)
{
    AScreenButton button(kSoftKey, "F1", nullptr);
    ADisplay display;
    // A first draw cleans the button and all three parts.
    button.Draw(display);
    EXPECT_FALSE(button.IsDirty());
    EXPECT_FALSE(button.LabelText().IsDirty());
    EXPECT_FALSE(button.ValueText().IsDirty());
    EXPECT_FALSE(button.Dial().IsDirty());

    DirtyRectRecorder recorder;
    // SetDirty marks the parts and posts a single rect covering the whole button.
    button.SetDirty();
    EXPECT_TRUE(button.LabelText().IsDirty());
    EXPECT_TRUE(button.ValueText().IsDirty());
    EXPECT_TRUE(button.Dial().IsDirty());
    EXPECT_EQ(recorder.CountOf(kSoftKey), 1);

    // Label-only: the label and the dial are not marked.
    button.SetLabelOnly(true);
    recorder.Clear();
    button.SetDirty();
    // In label-only mode a second rect, the value line's bounds, follows the button's own.
    EXPECT_EQ(recorder.fRects, (std::vector<ARect>{kSoftKey, button.ValueTextBounds()}));
}

TEST(AScreenButton, SetPercentageWrapsTheDial)
{
    AScreenButton button(kSoftKey, "F1", nullptr);
    // Positions wrap past 1, so 1.25 becomes 0.25, but exactly 1.0 stays 1.0 rather than wrapping
    // to 0.
    button.SetPercentage(1.25f);
    EXPECT_FLOAT_EQ(button.Dial().Position(), 0.25f);
    button.SetPercentage(1.0f);
    EXPECT_FLOAT_EQ(button.Dial().Position(), 1.0f);
}

TEST(AScreenButton, DrawsGroundFrameAndLabelLine)
{
    ADisplay display;
    display.Erase(kDisplayColorRed);
    AScreenRect screen(ARect(0, 0, 500, 240), nullptr, kDisplayColorSteelBlue);
    // An empty label keeps glyphs out of the sampled pixels.
    AScreenButton button(kSoftKey, "", &screen);
    // The button's own erase colour differs from the parent's, so the two grounds can be told
    // apart.
    button.SetEraseColor(kDisplayColorDarkGray);

    button.Draw(display);
    EXPECT_FALSE(button.IsDirty());
    // Frame in the frame colour, the line under the label in the same colour.
    EXPECT_TRUE(AllOf(display, ARect(22, 182, 114, 1), kDisplayColorNavy));
    EXPECT_TRUE(AllOf(display, ARect(22, 239, 114, 1), kDisplayColorNavy));
    EXPECT_TRUE(AllOf(display, ARect(135, 182, 1, 58), kDisplayColorNavy));
    // The label line runs along y 208, the value line's top, from x 23 to 104. It stops one pixel
    // short at each end: inside the frame on the left and before the dial on the right.
    EXPECT_TRUE(AllOf(display, ARect(23, 208, 82, 1), kDisplayColorNavy));
    // The texts erase in the parent's ground; outside the texts the button's own erase colour.
    EXPECT_TRUE(IsColour(display, 30, 186, kDisplayColorSteelBlue));
    EXPECT_TRUE(IsColour(display, 30, 230, kDisplayColorSteelBlue));
    // x 21 is left of the button, so it keeps the red ground.
    EXPECT_TRUE(IsColour(display, 21, 200, kDisplayColorRed));

    button.Select(true);
    // Selection turns both the frame and the label line white.
    button.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(22, 182, 114, 1), kDisplayColorWhite));
    EXPECT_TRUE(AllOf(display, ARect(23, 208, 82, 1), kDisplayColorWhite));

    // A clean button draws nothing.
    display.Erase(kDisplayColorRed);
    button.Draw(display);
    EXPECT_TRUE(AllOf(display, kSoftKey, kDisplayColorRed));
}

TEST(AScreenToggle, TakesOnlyZeroAndOne)
{
    // The toggle starts at 0 and accepts only 0 and 1.
    AScreenToggle toggle(ARect(0, 0, 40, 20), "Mute", nullptr);
    EXPECT_EQ(toggle.Value(), 0);
    EXPECT_EQ(toggle.Label(), "Mute");
    EXPECT_TRUE(toggle.SetValue(1));
    EXPECT_FALSE(toggle.SetValue(2));
    EXPECT_FALSE(toggle.SetValue(-1));
    EXPECT_EQ(toggle.Value(), 1);
}

TEST(AScreenToggle, DrawsItsLabelOnAGroundTellingTheState)
{
    const ARect bounds(100, 50, 60, 24);
    for (int value : {0, 1})
    {
        SCOPED_TRACE(value);
        ADisplay display;
        AScreenToggle toggle(bounds, "Mute", nullptr);
        toggle.SetValue(value);
        toggle.Draw(display);
        EXPECT_FALSE(toggle.IsDirty());

        // Navy marks 0 and black marks 1. (102, 72) lies inside the bounds near the bottom-left
        // corner, clear of both the centred label and the frame.
        const DisplayColors ground = value == 1 ? kDisplayColorBlack : kDisplayColorNavy;
        EXPECT_TRUE(IsColour(display, 102, 72, ground));

        // The reference repeats the toggle's drawing by hand: erase in the state's colour from
        // kColors, the centred multiline label, then the navy frame. Any differing pixel fails the
        // test.
        ADisplay expected;
        expected.SetEraseColor(AScreenToggle::kColors[value].fErase);
        expected.SetJustification(kJustifyHorizontallyCentred);
        expected.EraseRect(bounds);
        expected.DrawMultilineText(bounds, "Mute");
        expected.SetColor(kDisplayColorNavy);
        expected.FrameRect(bounds);
        EXPECT_EQ(DifferingPixels(display, expected), 0);
    }
}
