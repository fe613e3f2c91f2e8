/*
 * Checks two screen controls by reading values back and by drawing them into an ADisplay. The
 * first is a dial whose float position wraps into its range and whose indicator end follows that
 * position around a circle. The second is a numeric control that accepts a value only when its
 * truncated integer lies inside its range. Each test builds a control with a null last argument,
 * changes it through setters, then compares getters or pixels, using the pixel helpers from
 * WidgetTestSupport.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "WidgetTestSupport.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/controls/AScreenDial.h"
#include "firmware/lcd/controls/AScreenNumericControl.h"

using WidgetTest::AllOf;
using WidgetTest::CountOf;
using WidgetTest::DifferingPixels;
using WidgetTest::IsColour;

TEST(AScreenDial, StartsAtZeroWithASquareCircle)
{
    // The dial circle becomes a square of the smaller side at the same corner: 24 by 30 gives 24
    // by 24, so the centre is 101 + 12 = 113 across and 60 + 12 = 72 down.
    AScreenDial dial(ARect(100, 50, 29, 56), ARect(101, 60, 24, 30), nullptr);
    EXPECT_EQ(dial.Position(), 0.0f);
    EXPECT_EQ(dial.DialBounds(), ARect(101, 60, 24, 24));
    EXPECT_EQ(dial.Center().fX, 113);
    EXPECT_EQ(dial.Center().fY, 72);
    EXPECT_TRUE(dial.ShouldErase());
    EXPECT_TRUE(dial.Framed());
    EXPECT_EQ(dial.Range().fLower, 0);
    EXPECT_EQ(dial.Range().fUpper, 1);

    // A new circle moves the centre but not the indicator, and redraws nothing.
    const APoint end = dial.IndicatorEnd();
    // Clearing first means the IsDirty check below sees only what SetDialBounds did.
    dial.ClearDirty();
    dial.SetDialBounds(ARect(0, 0, 11, 11));
    // An 11-pixel square gives a centre of 0 + 11 / 2 = 5 in integer arithmetic.
    EXPECT_EQ(dial.Center().fX, 5);
    EXPECT_EQ(dial.Center().fY, 5);
    EXPECT_EQ(dial.IndicatorEnd().fX, end.fX);
    EXPECT_EQ(dial.IndicatorEnd().fY, end.fY);
    EXPECT_FALSE(dial.IsDirty());
}

TEST(AScreenDial, PositionsWrapIntoTheRange)
{
    struct Case
    {
        float in;
        float lower;
        float upper;
        float out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each range wraps with a period of upper minus lower: 12 in [5, 10] is 12 - 5 = 7, and 3 is 3
    // + 5 = 8. Positive whole periods land on the upper end (2.0 gives 1.0), while negative ones
    // land on the lower end (-1.0 gives 0.0).
    const Case cases[] = {
        {1.25f, 0, 1, 0.25f}, {-0.25f, 0, 1, 0.75f}, {1.0f, 0, 1, 1.0f},  {2.5f, 0, 1, 0.5f},
        {0.0f, 0, 1, 0.0f},   {2.0f, 0, 1, 1.0f},    {-1.0f, 0, 1, 0.0f}, {7.0f, 5, 10, 7.0f},
        {12.0f, 5, 10, 7.0f}, {3.0f, 5, 10, 8.0f},
        // Ranges that cannot wrap, and values with no place on the dial, sit at the lower end.
        {3.0f, 5, 5, 5.0f},   {0.5f, 1, 0, 1.0f},    {nan, 0, 1, 0.0f},   {inf, 0, 1, 0.0f},
        {-inf, 0, 1, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.in << " in [" << c.lower << ", " << c.upper << "]");
        EXPECT_FLOAT_EQ(AScreenDial::WrapIntoRange(c.in, c.lower, c.upper), c.out);
    }

    // Far-away values come back at once and stay inside.
    for (float far : {1.0e30f, -1.0e30f, 123456.78f, -98765.4f})
    {
        // At these magnitudes only the bounds are checked, not an exact result.
        const float wrapped = AScreenDial::WrapIntoRange(far, 0.0f, 1.0f);
        EXPECT_GE(wrapped, 0.0f) << far;
        EXPECT_LE(wrapped, 1.0f) << far;
    }
}

TEST(AScreenDial, ZeroRangeDialDoesNotLoop)
{
    AScreenDial dial(ARect(0, 0, 30, 30), ARect(0, 0, 24, 24), nullptr);
    // A range with no span puts any value at its lower end, so 10 gives 3. Infinity has no place
    // on the dial, so it gives 0.
    dial.SetRange(ARange(3, 3));
    EXPECT_TRUE(dial.SetValue(10.0f));
    EXPECT_EQ(dial.Position(), 3.0f);
    dial.SetRange(ARange(0, 1));
    EXPECT_TRUE(dial.SetValue(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(dial.Position(), 0.0f);
}

TEST(AScreenDial, FloatValueMovesThePositionAndIntegerValueDoesNot)
{
    AScreenDial dial(ARect(0, 0, 30, 30), ARect(0, 0, 24, 24), nullptr);
    dial.ClearDirty();
    // A float value moves only the position, wrapping 2.5 to 0.5, and marks the dial dirty. The
    // integer Value and FloatValue stay at 0.
    EXPECT_TRUE(dial.SetValue(2.5f));
    EXPECT_FLOAT_EQ(dial.Position(), 0.5f);
    EXPECT_TRUE(dial.IsDirty());
    EXPECT_EQ(dial.Value(), 0);
    EXPECT_EQ(dial.FloatValue(), 0.0f);

    // An integer value sets FloatValue but leaves the position alone. It is checked against the
    // range [0, 1], so 2 is refused.
    EXPECT_TRUE(dial.SetValue(1));
    EXPECT_FLOAT_EQ(dial.Position(), 0.5f);
    EXPECT_EQ(dial.FloatValue(), 1.0f);
    EXPECT_FALSE(dial.SetValue(2));
}

TEST(AScreenDial, IndicatorPointsFromTwentyDegreesOverThreeHundredTwenty)
{
    struct Case
    {
        float position;
        int x;
        int y;
    };
    // Circle (0, 0, 24, 24): centre (12, 12), radius 12.
    for (const Case& c : {Case{0.0f, 23, 16}, Case{0.25f, 9, 23}, Case{0.5f, 0, 11}, Case{1.0f, 23, 8}})
    {
        SCOPED_TRACE(c.position);
        AScreenDial dial(ARect(0, 0, 30, 30), ARect(0, 0, 24, 24), nullptr);
        dial.SetValue(c.position);
        EXPECT_EQ(dial.IndicatorEnd().fX, c.x);
        EXPECT_EQ(dial.IndicatorEnd().fY, c.y);
    }
}

TEST(AScreenDial, DrawsOnlyWhenDirty)
{
    ADisplay display;
    display.Erase(kDisplayColorRed);
    // The dial is drawn at (10, 10, 30, 30) over a red display, so the erase colour fills the
    // bounds while (9, 9) outside stays red.
    AScreenDial dial(ARect(10, 10, 30, 30), ARect(13, 13, 24, 24), nullptr);
    dial.Frame(false, 1);
    dial.SetColor(kDisplayColorWhite);
    dial.SetEraseColor(kDisplayColorGreen);
    dial.Draw(display);
    EXPECT_FALSE(dial.IsDirty());
    EXPECT_TRUE(IsColour(display, 11, 11, kDisplayColorGreen));
    EXPECT_TRUE(IsColour(display, 9, 9, kDisplayColorRed));
    // The circle and the indicator cover part of the ground.
    EXPECT_LT(CountOf(display, ARect(10, 10, 30, 30), kDisplayColorGreen), 30 * 30 - 40);

    display.Erase(kDisplayColorRed);
    // Draw cleared the dirty flag, so a second Draw leaves the freshly erased display untouched.
    dial.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(10, 10, 30, 30), kDisplayColorRed));
}

TEST(AScreenNumericControl, ConstructionStartsAtTheMinimumWhenTheValueIsOutside)
{
    AScreenNumericControl inside(ARect(0, 0, 60, 26), ARange(0, 10), 2.5f, false, nullptr);
    EXPECT_FLOAT_EQ(inside.FloatValue(), 2.5f);
    EXPECT_EQ(inside.Value(), 2);
    EXPECT_EQ(inside.TextSizeInPixels(), 20);
    EXPECT_FALSE(inside.DisplayIntegerOnly());
    EXPECT_TRUE(inside.Framed());

    // The value 11 lies outside [3, 10], so the control starts at the minimum 3 instead.
    AScreenNumericControl outside(ARect(0, 0, 60, 26), ARange(3, 10), 11.0f, true, nullptr);
    EXPECT_FLOAT_EQ(outside.FloatValue(), 3.0f);
    EXPECT_EQ(outside.Value(), 3);
    EXPECT_TRUE(outside.DisplayIntegerOnly());
}

TEST(AScreenNumericControl, TheTruncatedValueDecides)
{
    struct Case
    {
        float value;
        bool accepted;
        float stored;
    };
    // The check uses the value truncated toward zero: 10.9 gives 10 and -0.5 gives 0, so both are
    // accepted and stored unchanged. A refused value, including NaN and 3.0e9, leaves the earlier
    // 1.5 in place.
    const Case cases[] = {{10.9f, true, 10.9f},
                          {11.0f, false, 1.5f},
                          {-0.5f, true, -0.5f},
                          {-1.0f, false, 1.5f},
                          {std::numeric_limits<float>::quiet_NaN(), false, 1.5f},
                          {3.0e9f, false, 1.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        AScreenNumericControl control(ARect(0, 0, 60, 26), ARange(0, 10), 1.5f, false, nullptr);
        EXPECT_EQ(control.SetValue(c.value), c.accepted);
        EXPECT_FLOAT_EQ(control.FloatValue(), c.stored);
    }

    AScreenNumericControl control(ARect(0, 0, 60, 26), ARange(0, 10), 1.5f, false, nullptr);
    EXPECT_TRUE(control.SetValue(4));
    EXPECT_FLOAT_EQ(control.FloatValue(), 4.0f);
    EXPECT_FALSE(control.SetValue(12));
}

TEST(AScreenNumericControl, TextIsIntegerOrDefaultFloatFormatting)
{
    AScreenNumericControl control(ARect(0, 0, 60, 26), ARange(0, 2000000), 0.75f, false, nullptr);
    EXPECT_EQ(control.Text(), "0.75");
    control.SetValue(1234567.0f);
    // The float text has six significant digits, so 1234567 becomes 1.23457e+06. In integer-only
    // mode 2.5 shows as 2.
    EXPECT_EQ(control.Text(), "1.23457e+06");
    control.SetValue(2.5f);
    control.SetDisplayIntegerOnly(true);
    EXPECT_EQ(control.Text(), "2");
}

TEST(AScreenNumericControl, DragsScaleToTwiceTheRange)
{
    AScreenNumericControl control(ARect(0, 0, 60, 26), ARange(-4, 6), 0.0f, false, nullptr);
    EXPECT_TRUE(control.IsDragable());
    EXPECT_TRUE(control.MouseDragsAreProportionalToBounds());
    // The proportion is twice the span of [-4, 6]: 2 * 10 = 20. A mouse down alone leaves the
    // value as it was.
    EXPECT_EQ(control.MouseDragProportion(), 20);
    EXPECT_TRUE(control.MouseDown(APoint(3, 3)));
    EXPECT_FLOAT_EQ(control.FloatValue(), 0.0f);

    // The LCD component divides by the proportion: a range without extent still gives 1.
    control.SetRange(ARange(5, 5));
    EXPECT_EQ(control.MouseDragProportion(), 1);
}

TEST(AScreenNumericControl, DrawsCentredTextOfItsOwnHeightInsideItsFrame)
{
    const ARect bounds(40, 60, 80, 30);
    ADisplay display;
    AScreenNumericControl control(bounds, ARange(0, 10), 7.5f, false, nullptr);
    control.Draw(display);
    EXPECT_FALSE(control.IsDirty());
    // The drawing state is left as it was.
    EXPECT_EQ(display.State().fJustification, kJustifyLeft);
    EXPECT_EQ(display.State().fTextHeight, 12);

    // The reference draws the same frame and centred 24-pixel text directly, so the control's
    // drawing must match it pixel for pixel.
    ADisplay expected;
    expected.SetColor(kDisplayColorNavy);
    expected.FrameRect(bounds);
    expected.SetJustification(kJustifyHorizontallyCentred);
    expected.SetTextHeight(24);
    expected.DrawMultilineText(bounds, "7.5");
    EXPECT_EQ(DifferingPixels(display, expected), 0);
    EXPECT_GT(CountOf(display, bounds, kDisplayColorWhite), 20);
}
