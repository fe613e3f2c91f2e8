/*
 * Exercises the gauge control. It covers the defaults, how levels are clamped, the fill rectangles
 * computed for each orientation, thumb and centre mode, and how pointer positions map to levels.
 * It also covers which mouse down and drag events reach listeners, copying, and the pixels drawn
 * on an ADisplay. The expected rectangles assume the fill sits kFillBorder pixels inside the
 * bounds; in the 106 by 20 cases this leaves a 100 pixel long, 14 pixel wide track starting 3
 * pixels in. Drawing tests read the pixels back with the WidgetTestSupport helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/widgets/AScreenGauge.h"

using WidgetTest::AllOf;
using WidgetTest::ControlListenerRecorder;
using WidgetTest::CountOf;
using WidgetTest::DirtyRectRecorder;
using WidgetTest::IsColour;

TEST(AScreenGauge, StartsWithItsDefaults)
{
    AScreenWidget parent(ARect(0, 0, 500, 240));
    AScreenGauge gauge(ARect(1, 2, 50, 10), false, &parent);
    EXPECT_EQ(gauge.Parent(), &parent);
    EXPECT_FALSE(gauge.Filled());
    EXPECT_EQ(gauge.FloatValue(), 0.0f);
    EXPECT_EQ(gauge.LowFloatValue(), 0.0f);
    EXPECT_EQ(gauge.NumTicks(), 0);
    EXPECT_EQ(gauge.Color(), AScreenGauge::kDefaultColor);
    EXPECT_EQ(gauge.Color(), kDisplayColorNavy);
    EXPECT_FALSE(gauge.DrawsThumb());
    EXPECT_TRUE(gauge.ShouldErase());
    EXPECT_FALSE(gauge.FillsFromCenter());
    EXPECT_FALSE(gauge.Framed());
    EXPECT_EQ(gauge.GetOrientation(), AScreenGauge::kHorizontal);
    EXPECT_EQ(gauge.Range().fLower, 0);
    EXPECT_EQ(gauge.Range().fUpper, 1);
    EXPECT_TRUE(gauge.IsDragable());

    // The default constructor differs from the explicit one: it gives 30 by 16 bounds, a filled
    // gauge, level 0.5 and no parent, and levels read back as strings such as "0.5".
    AScreenGauge standalone;
    EXPECT_EQ(standalone.Bounds(), ARect(0, 0, 30, 16));
    EXPECT_TRUE(standalone.Filled());
    EXPECT_EQ(standalone.FloatValue(), 0.5f);
    EXPECT_EQ(standalone.Value(), "0.5");
    EXPECT_EQ(standalone.LowValue(), "0");
    EXPECT_EQ(standalone.Parent(), nullptr);
}

TEST(AScreenGauge, LevelsAreLimitedToZeroToHundred)
{
    struct Case
    {
        float in;
        float out;
    };
    // Levels clamp to 0 to 100, not 0 to 1. Values between 1 and 100 pass unchanged, NaN and
    // negative zero become 0, and infinity becomes 100.
    const Case cases[] = {{-3.0f, 0.0f},   {250.0f, 100.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {0.5f, 0.5f},    {1.5f, 1.5f},     {100.0f, 100.0f},
                          {-0.0f, 0.0f},   {std::numeric_limits<float>::infinity(), 100.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        AScreenGauge gauge(ARect(), true, nullptr);
        // SetValue(float) returns true for every case here, clamped ones included.
        EXPECT_TRUE(gauge.SetValue(c.in));
        EXPECT_EQ(gauge.FloatValue(), c.out);
        // With two arguments, the first is the low level and the second the level, and the low
        // level is clamped the same way.
        gauge.SetValue(c.in, 0.25f);
        EXPECT_EQ(gauge.LowFloatValue(), c.out);
        EXPECT_EQ(gauge.FloatValue(), 0.25f);
    }
}

TEST(AScreenGauge, IntegerValueGoesThroughTheRange)
{
    AScreenGauge gauge(ARect(), true, nullptr);
    // The integer overload goes through the range 0 to 1. A value of 1 becomes level 1.0, while 2
    // lies outside the range, so the call returns false and leaves the level unchanged.
    EXPECT_TRUE(gauge.SetValue(1));
    EXPECT_EQ(gauge.FloatValue(), 1.0f);
    EXPECT_FALSE(gauge.SetValue(2));
    EXPECT_EQ(gauge.FloatValue(), 1.0f);
}

TEST(AScreenGauge, FillBoundsFollowLevelsThumbAndCentre)
{
    // Each case gives bounds, orientation, thumb and centre options, and the low and high levels.
    // The expected value is the fill rectangle inset by kFillBorder.
    struct Case
    {
        const char* name;
        ARect bounds;
        AScreenGauge::Orientation orientation;
        bool thumb;
        bool fromCentre;
        float low;
        float value;
        ARect expected;
    };
    // Traces for the horizontal 106 by 20 gauge: 0.2 to 0.7 gives left 3 + 20 = 23 and width 50,
    // in either order. From the centre, 0.2 covers 0.5 down to 0.2 (left 23, width 30), and 0.8
    // covers 0.5 up to 0.8 (left 53, width 30). Equal levels still yield one pixel, at 43. A thumb
    // shrinks the full track to 95. Vertical fills grow up from y 103, so 0.2 to 0.7 gives top 103
    // - 70 = 33. A level of 2 is not clipped and gives width 200.
    const Case cases[] = {
        {"low to value", ARect(0, 0, 106, 20), AScreenGauge::kHorizontal, false, false, 0.2f, 0.7f,
         ARect(23, 3, 50, 14)},
        {"low above value", ARect(0, 0, 106, 20), AScreenGauge::kHorizontal, false, false, 0.7f, 0.2f,
         ARect(23, 3, 50, 14)},
        {"centre, below half", ARect(0, 0, 106, 20), AScreenGauge::kHorizontal, false, true, 0.0f, 0.2f,
         ARect(23, 3, 30, 14)},
        {"centre, above half", ARect(0, 0, 106, 20), AScreenGauge::kHorizontal, false, true, 0.0f, 0.8f,
         ARect(53, 3, 30, 14)},
        {"empty fill", ARect(0, 0, 106, 20), AScreenGauge::kHorizontal, false, false, 0.4f, 0.4f,
         ARect(43, 3, 1, 14)},
        {"offset bounds", ARect(10, 20, 106, 20), AScreenGauge::kHorizontal, false, false, 0.0f, 1.0f,
         ARect(13, 23, 100, 14)},
        {"thumb, full", ARect(0, 0, 106, 20), AScreenGauge::kHorizontal, true, false, 0.0f, 1.0f,
         ARect(3, 3, 95, 14)},
        {"thumb, centre below half", ARect(0, 0, 106, 20), AScreenGauge::kHorizontal, true, true, 0.0f, 0.2f,
         ARect(27, 3, 28, 14)},
        {"vertical", ARect(0, 0, 20, 106), AScreenGauge::kVertical, false, false, 0.2f, 0.7f, ARect(3, 33, 14, 50)},
        {"vertical, empty", ARect(0, 0, 20, 106), AScreenGauge::kVertical, false, false, 0.0f, 0.0f,
         ARect(3, 103, 14, 1)},
        {"vertical thumb, full", ARect(0, 0, 20, 106), AScreenGauge::kVertical, true, false, 0.0f, 1.0f,
         ARect(3, 8, 14, 95)},
        {"vertical thumb, centre below half", ARect(0, 0, 20, 106), AScreenGauge::kVertical, true, true, 0.0f, 0.2f,
         ARect(3, 51, 14, 28)},
        {"level above full scale", ARect(0, 0, 106, 20), AScreenGauge::kHorizontal, false, false, 0.0f, 2.0f,
         ARect(3, 3, 200, 14)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AScreenGauge gauge(c.bounds, true, nullptr);
        gauge.SetOrientation(c.orientation);
        gauge.DoDrawThumb(c.thumb);
        gauge.FillFromCenter(c.fromCentre);
        gauge.SetValue(c.low, c.value);
        // Each orientation has its own fill-bounds method, and the case calls the one matching its
        // orientation.
        const ARect fill = c.orientation == AScreenGauge::kHorizontal
                               ? gauge.HorizontalFillBounds(AScreenGauge::kFillBorder)
                               : gauge.VerticalFillBounds(AScreenGauge::kFillBorder);
        EXPECT_EQ(fill, c.expected) << fill.Left() << "," << fill.Top() << "," << fill.Width() << ","
                                    << fill.Height();
    }
}

TEST(AScreenGauge, PointerPositionMapsOntoTheWholeBounds)
{
    struct Case
    {
        AScreenGauge::Orientation orientation;
        APoint point;
        float level;
    };
    // Points are taken relative to the gauge's own origin, not its (7, 9) position. Across, the
    // level is x / 100; up, it is 1 - y / 50; both clamp to 0 to 1. So x 50 gives 0.5 and y 25
    // gives 0.5, and points beyond either end give the end level.
    const Case cases[] = {
        {AScreenGauge::kHorizontal, APoint(0, 5), 0.0f},   {AScreenGauge::kHorizontal, APoint(-5, 5), 0.0f},
        {AScreenGauge::kHorizontal, APoint(50, 5), 0.5f},  {AScreenGauge::kHorizontal, APoint(100, 5), 1.0f},
        {AScreenGauge::kHorizontal, APoint(150, 5), 1.0f}, {AScreenGauge::kVertical, APoint(5, 0), 1.0f},
        {AScreenGauge::kVertical, APoint(5, -1), 1.0f},    {AScreenGauge::kVertical, APoint(5, 50), 0.0f},
        {AScreenGauge::kVertical, APoint(5, 25), 0.5f},    {AScreenGauge::kVertical, APoint(5, 60), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.point.fX << "," << c.point.fY);
        AScreenGauge gauge(ARect(7, 9, 100, 50), true, nullptr);
        gauge.SetOrientation(c.orientation);
        EXPECT_FLOAT_EQ(gauge.NewLevelForPoint(c.point), c.level);
    }

    // A gauge without extent maps without dividing by zero.
    AScreenGauge flat(ARect(0, 0, 0, 0), true, nullptr);
    // With zero extent, a horizontal point maps to 1 and a vertical one to 0.
    EXPECT_EQ(flat.NewLevelForPoint(APoint(3, 3)), 1.0f);
    flat.SetOrientation(AScreenGauge::kVertical);
    EXPECT_EQ(flat.NewLevelForPoint(APoint(3, 3)), 0.0f);
}

TEST(AScreenGauge, MouseDownReportsTheLevelWithoutChangingTheGauge)
{
    ControlListenerRecorder first;
    ControlListenerRecorder second;
    AScreenGauge gauge(ARect(10, 10, 100, 20), true, nullptr);
    gauge.SetValue(0.25f);
    gauge.SetControlIdentifierString("Level");
    gauge.AddListener(&first);
    gauge.AddListener(&second);
    // Adding the same listener twice registers it twice, so it receives two reports below.
    gauge.AddListener(&second);

    // Point x 75 on the 100 pixel wide gauge reports level 0.75. The delta is 0.75 minus the
    // current 0.25, which is 0.5.
    EXPECT_TRUE(gauge.MouseDown(APoint(75, 4)));
    ASSERT_EQ(first.fReports.size(), 1u);
    EXPECT_FLOAT_EQ(first.fReports[0].fValue, 0.75f);
    EXPECT_FLOAT_EQ(first.fReports[0].fDelta, 0.5f);
    EXPECT_EQ(first.fReports[0].fIdentifier, "Level");
    EXPECT_EQ(second.fReports.size(), 2u);
    EXPECT_EQ(gauge.FloatValue(), 0.25f);
}

TEST(AScreenGauge, DragsAreFilteredByTheTickCount)
{
    struct Case
    {
        const char* name;
        int ticks;
        float value;
        int x; // on a gauge 1000 pixels wide
        bool notifies;
    };
    // With no ticks, every drag is reported, including one to the unchanged top level. With 4
    // ticks, a drag from 0.2 to 0.3 is dropped, while drags to 0.502 and to 0.6 are reported. A
    // drag that leaves the level at the top is dropped whenever the count is non-zero, even
    // negative. A negative count reports the short drag from 0.2 to 0.25, and x 1200 clamps to the
    // same top level as 1.0.
    const Case cases[] = {
        {"no ticks", 0, 0.2f, 210, true},
        {"off tick, near", 4, 0.2f, 300, false},
        {"on tick", 4, 0.2f, 502, true},
        {"off tick, far", 4, 0.2f, 600, true},
        {"both at the top", 4, 1.0f, 1000, false},
        {"no ticks at the top", 0, 1.0f, 1000, true},
        {"negative count keeps no distance filter", -1, 0.2f, 250, true},
        {"negative count, both at the top", -1, 1.0f, 1200, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ControlListenerRecorder listener;
        AScreenGauge gauge(ARect(0, 0, 1000, 20), true, nullptr);
        gauge.SetNumTicks(c.ticks);
        gauge.SetValue(c.value);
        gauge.AddListener(&listener);
        // MouseDrag returns true whether or not listeners are told.
        EXPECT_TRUE(gauge.MouseDrag(APoint(c.x, 5)));
        EXPECT_EQ(listener.fReports.size(), c.notifies ? 1u : 0u);
    }
}

TEST(AScreenGauge, DragScalingAndHitTest)
{
    AScreenGauge gauge(ARect(10, 10, 120, 30), true, nullptr);
    // Drags become proportional to the bounds only when the thumb is drawn.
    EXPECT_FALSE(gauge.MouseDragsAreProportionalToBounds());
    gauge.DoDrawThumb(true);
    EXPECT_TRUE(gauge.MouseDragsAreProportionalToBounds());
    // The proportion is the width for a horizontal gauge and the height for a vertical one.
    EXPECT_EQ(gauge.MouseDragProportion(), 120);
    gauge.SetOrientation(AScreenGauge::kVertical);
    EXPECT_EQ(gauge.MouseDragProportion(), 30);

    // The LCD component divides by the proportion: never zero.
    AScreenGauge flat(ARect(0, 0, 0, 0), true, nullptr);
    EXPECT_EQ(flat.MouseDragProportion(), 1);

    // The gauge answers for points on its children, so the child at (20, 20) is never returned.
    AScreenWidget child(ARect(20, 20, 5, 5), &gauge);
    EXPECT_EQ(gauge.ScreenWidgetAtPoint(APoint(22, 22)), &gauge);
    EXPECT_EQ(gauge.ScreenWidgetAtPoint(APoint(10, 22)), nullptr);
    // Visibility does not affect the gauge's hit test.
    gauge.SetVisible(false);
    EXPECT_EQ(gauge.ScreenWidgetAtPoint(APoint(22, 22)), &gauge);
}

TEST(AScreenGauge, OnlyFillFromCenterRedraws)
{
    AScreenGauge gauge(ARect(1, 1, 10, 10), true, nullptr);
    gauge.ClearDirty();
    // Thumb, orientation and tick count setters leave the gauge clean; among the setters tried
    // here, FillFromCenter alone marks it dirty.
    gauge.DoDrawThumb(true);
    gauge.SetOrientation(AScreenGauge::kVertical);
    gauge.SetNumTicks(3);
    EXPECT_FALSE(gauge.IsDirty());
    gauge.FillFromCenter(true);
    EXPECT_TRUE(gauge.IsDirty());
}

TEST(AScreenGauge, AssignmentCopiesTheLookButNotTheWiring)
{
    ControlListenerRecorder listener;
    AScreenWidget parent(ARect(0, 0, 500, 240));
    AScreenGauge source(ARect(5, 6, 70, 12), false, &parent);
    source.SetRange(ARange(0, 5));
    source.DoDrawThumb(true);
    source.FillFromCenter(true);
    source.SetOrientation(AScreenGauge::kVertical);
    source.SetValue(0.1f, 0.6f);
    source.SetNumTicks(8);
    source.SetControlIdentifierString("Pan");
    source.AddListener(&listener);
    source.SetColor(kDisplayColorSteelBlue);
    source.SetIdentifier(100);
    // This sets the control's integer value, separate from the gauge's float levels, which stay at
    // 0.6 below.
    source.AScreenControl::SetValue(3);

    AScreenGauge target;
    // Assignment copies bounds, range, thumb, fill and centre flags, orientation, both levels,
    // colour and identifier. It resets the tick count, control identifier string and control
    // value, and leaves the parent and listeners behind.
    target = source;
    EXPECT_EQ(target.Bounds(), ARect(5, 6, 70, 12));
    EXPECT_EQ(target.Range().fUpper, 5);
    EXPECT_TRUE(target.DrawsThumb());
    EXPECT_FALSE(target.Filled());
    EXPECT_TRUE(target.FillsFromCenter());
    EXPECT_EQ(target.GetOrientation(), AScreenGauge::kVertical);
    EXPECT_FLOAT_EQ(target.LowFloatValue(), 0.1f);
    EXPECT_FLOAT_EQ(target.FloatValue(), 0.6f);
    EXPECT_EQ(target.Color(), kDisplayColorSteelBlue);
    EXPECT_EQ(target.Identifier(), 100);
    EXPECT_EQ(target.NumTicks(), 0);
    EXPECT_EQ(target.ControlIdentifierString(), "");
    EXPECT_EQ(target.AScreenControl::Value(), 0);
    EXPECT_EQ(target.Parent(), nullptr);
    // MouseDown on the target reaches no listener, because the listener stayed with the source.
    target.MouseDown(APoint(1, 1));
    EXPECT_TRUE(listener.fReports.empty());

    // Copy construction keeps the source's parent, unlike assignment, but it still drops the tick
    // count.
    AScreenGauge copy(source);
    EXPECT_EQ(copy.Parent(), &parent);
    EXPECT_EQ(copy.Bounds(), source.Bounds());
    EXPECT_FLOAT_EQ(copy.FloatValue(), 0.6f);
    EXPECT_EQ(copy.NumTicks(), 0);
}

TEST(AScreenGauge, DrawsFillAndLevelLine)
{
    ADisplay display;
    AScreenGauge gauge(ARect(10, 10, 106, 20), true, nullptr);
    // Drawing erases the gauge in this colour, so red marks pixels it cleared but did not fill.
    gauge.SetEraseColor(kDisplayColorRed);
    gauge.SetValue(0.2f, 0.7f);
    gauge.Draw(display);
    // Drawing clears the dirty flag.
    EXPECT_FALSE(gauge.IsDirty());

    // Fill (33, 13, 50, 14); the level line at the fill's right edge, one pixel in at each end.
    EXPECT_TRUE(AllOf(display, ARect(33, 13, 50, 14), kDisplayColorNavy));
    EXPECT_TRUE(AllOf(display, ARect(83, 14, 1, 12), kDisplayColorNavy));
    EXPECT_TRUE(IsColour(display, 83, 13, kDisplayColorRed));
    EXPECT_TRUE(IsColour(display, 83, 26, kDisplayColorRed));
    EXPECT_TRUE(IsColour(display, 32, 15, kDisplayColorRed));
    EXPECT_TRUE(IsColour(display, 84, 15, kDisplayColorRed));
    // The 12 line pixels lie just right of the fill, so the navy count is the fill area plus the
    // line.
    EXPECT_EQ(CountOf(display, ARect(10, 10, 106, 20), kDisplayColorNavy), 50 * 14 + 12);

    // Unfilled: only the line; a clean gauge draws nothing.
    AScreenGauge line(ARect(10, 40, 106, 20), false, nullptr);
    line.SetValue(0.5f);
    line.Draw(display);
    // At 0.5 without fill, only the 12 pixel line at x 10 + 3 + 50 = 63 is drawn.
    EXPECT_EQ(CountOf(display, ARect(10, 40, 106, 20), kDisplayColorNavy), 12);
    EXPECT_TRUE(AllOf(display, ARect(63, 44, 1, 12), kDisplayColorNavy));
    display.Erase(kDisplayColorGreen);
    line.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(10, 40, 106, 20), kDisplayColorGreen));
}

TEST(AScreenGauge, VerticalLevelLineRunsAcrossTheFillTop)
{
    ADisplay display;
    AScreenGauge gauge(ARect(10, 10, 20, 106), false, nullptr);
    gauge.SetOrientation(AScreenGauge::kVertical);
    gauge.SetValue(0.2f, 0.7f);
    gauge.Draw(display);
    // Fill (13, 43, 14, 50): the line at y = top + 1 from left to right.
    EXPECT_TRUE(AllOf(display, ARect(13, 44, 14, 1), kDisplayColorNavy));
    // Without fill, only the 14 pixel line is navy.
    EXPECT_EQ(CountOf(display, ARect(10, 10, 20, 106), kDisplayColorNavy), 14);
}

TEST(AScreenGauge, ThumbLinesSitJustBeyondTheFill)
{
    // GaugeThumb::kColors lists the thumb's line colours from the outermost line inward, and the
    // cases read its first five entries.
    const DisplayColors* colours = AScreenGauge::GaugeThumb::kColors;
    EXPECT_EQ(colours[0], kDisplayColorSlateBlue);
    EXPECT_EQ(colours[4], kDisplayColorNavy);

    {
        ADisplay display;
        AScreenGauge gauge(ARect(10, 10, 106, 20), true, nullptr);
        gauge.SetEraseColor(kDisplayColorRed);
        gauge.DoDrawThumb(true);
        gauge.SetValue(1.0f);
        gauge.Draw(display);
        // Fill (13, 13, 95, 14); across the gauge the thumb spans rows 11 to 28.
        EXPECT_TRUE(AllOf(display, ARect(13, 13, 95, 14), kDisplayColorNavy));
        // The full fill ends at x 107. The thumb runs from colours[4] at x 109 out to colours[0]
        // at x 113.
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(AllOf(display, ARect(113 - i, 11, 1, 18), colours[i])) << i;
        // Column 108, between the fill and the thumb, stays erased, and so do the rows just above
        // and below the thumb.
        EXPECT_TRUE(IsColour(display, 108, 15, kDisplayColorRed));
        EXPECT_TRUE(IsColour(display, 113, 10, kDisplayColorRed));
        EXPECT_TRUE(IsColour(display, 113, 29, kDisplayColorRed));
        // Drawing the thumb leaves the display's line width at 1.
        EXPECT_EQ(display.State().fLineWidth, 1);
    }
    {
        // From the centre below half the thumb sits at the fill's left end.
        ADisplay display;
        AScreenGauge gauge(ARect(0, 0, 106, 20), true, nullptr);
        gauge.SetEraseColor(kDisplayColorRed);
        gauge.DoDrawThumb(true);
        gauge.FillFromCenter(true);
        gauge.SetValue(0.2f);
        gauge.Draw(display);
        // Fill (27, 3, 28, 14); the thumb at x 22 (outermost) to 26 (next to the fill).
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(AllOf(display, ARect(22 + i, 1, 1, 18), colours[i])) << i;
        EXPECT_TRUE(AllOf(display, ARect(27, 3, 28, 14), kDisplayColorNavy));
    }
    {
        ADisplay display;
        AScreenGauge gauge(ARect(10, 10, 20, 106), true, nullptr);
        gauge.SetOrientation(AScreenGauge::kVertical);
        gauge.SetEraseColor(kDisplayColorRed);
        gauge.DoDrawThumb(true);
        gauge.SetValue(1.0f);
        gauge.Draw(display);
        // Fill (13, 18, 14, 95); across the gauge the thumb spans columns 11 to 28.
        EXPECT_TRUE(AllOf(display, ARect(13, 18, 14, 95), kDisplayColorNavy));
        // The vertical thumb sits above the fill top at y 18. It runs from colours[0] on row 13,
        // outermost, to colours[4] on row 17.
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(AllOf(display, ARect(11, 13 + i, 18, 1), colours[i])) << i;
    }
}
