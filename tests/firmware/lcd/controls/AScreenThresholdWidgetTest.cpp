#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "WidgetTestSupport.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/controls/AScreenThresholdWidget.h"

using WidgetTest::AllOf;
using WidgetTest::CountOf;
using WidgetTest::IsColour;
using WidgetTest::Pixel;

namespace
{
    const ARect kBounds(100, 50, 200, 20);

    int LabelWidth(const std::string& text)
    {
        ADisplay probe; // a fresh display measures in the same font as the widget's first drawing
        return probe.StringWidth(text);
    }

    int DifferingPixelsIn(ADisplay& a, ADisplay& b, const ARect& r)
    {
        int n = 0;
        for (int y = r.Top(); y < r.Bottom(); ++y)
            for (int x = r.Left(); x < r.Right(); ++x)
                n += Pixel(a, x, y) != Pixel(b, x, y) ? 1 : 0;
        return n;
    }
}

TEST(AScreenThresholdWidget, LevelIsUnlimitedButIntegerValuesGoThroughTheRange)
{
    AScreenThresholdWidget widget(kBounds, "In", true, nullptr);
    EXPECT_FALSE(widget.Framed());
    EXPECT_EQ(widget.Level(), 0.0f);
    EXPECT_EQ(widget.Threshold(), 0.0f);
    EXPECT_EQ(widget.Value(), "0");

    widget.ClearDirty();
    EXPECT_TRUE(widget.SetValue(2.5f));
    EXPECT_TRUE(widget.IsDirty());
    EXPECT_EQ(widget.Level(), 2.5f);
    EXPECT_EQ(widget.Value(), "2.5");

    EXPECT_FALSE(widget.SetValue(2));
    EXPECT_EQ(widget.Level(), 2.5f);
    EXPECT_TRUE(widget.SetValue(1));
    EXPECT_EQ(widget.Level(), 1.0f);
    EXPECT_EQ(widget.FloatValue(), 1.0f);

    widget.ClearDirty();
    widget.SetLabel("Input");
    EXPECT_EQ(widget.Label(), "Input");
    EXPECT_TRUE(widget.IsDirty());
}

TEST(AScreenThresholdWidget, DrawsLabelBarLevelAndCaret)
{
    const int labelWidth = LabelWidth("In");
    const int barLeft = kBounds.Left() + labelWidth + 4;
    const int barWidth = kBounds.Width() - labelWidth - 6;
    ASSERT_GT(barWidth, 20);

    ADisplay display;
    display.Erase(kDisplayColorRed);
    AScreenThresholdWidget widget(kBounds, "In", true, nullptr);
    widget.SetValue(0.5f);
    widget.Draw(display);
    EXPECT_FALSE(widget.IsDirty());

    // The bar ends 2 pixels before the right edge when there is no right-hand text.
    EXPECT_TRUE(IsColour(display, barLeft, 50, kDisplayColorBlack));
    EXPECT_TRUE(IsColour(display, barLeft + barWidth - 1, 69, kDisplayColorBlack));
    EXPECT_TRUE(IsColour(display, barLeft + barWidth, 60, kDisplayColorRed));
    EXPECT_TRUE(IsColour(display, kBounds.Right() - 2, 60, kDisplayColorRed));
    EXPECT_TRUE(IsColour(display, barLeft - 1, 60, kDisplayColorRed));
    // The level, filled, one pixel inside the bar's half.
    const int levelWidth = static_cast<int>(static_cast<float>(barWidth) * 0.5f);
    EXPECT_TRUE(AllOf(display, ARect(barLeft + 1, 51, levelWidth - 2, 18), kDisplayColorNavy));
    EXPECT_TRUE(IsColour(display, barLeft + levelWidth - 1, 60, kDisplayColorBlack));
    // The caret hangs under the bar at the threshold (0: the bar's left edge), below the bounds.
    EXPECT_LT(CountOf(display, ARect(barLeft - 2, 71, 5, 18), kDisplayColorRed), 5 * 18);
    EXPECT_TRUE(AllOf(display, ARect(barLeft + 4, 71, 20, 18), kDisplayColorRed));

    // The label goes into (x, y, L + 2, h) in the display's own text settings.
    const ARect labelRect(kBounds.Left(), kBounds.Top(), labelWidth + 2, kBounds.Height());
    ADisplay expected;
    expected.Erase(kDisplayColorRed);
    expected.DrawMultilineText(labelRect, "In");
    EXPECT_EQ(DifferingPixelsIn(display, expected, ARect(0, 0, labelRect.Right(), labelRect.Bottom())), 0);
    EXPECT_LT(CountOf(display, labelRect, kDisplayColorRed), labelRect.Width() * labelRect.Height());

    // Nothing more while clean.
    display.Erase(kDisplayColorRed);
    widget.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(0, 0, 500, 240), kDisplayColorRed));
}

TEST(AScreenThresholdWidget, LineFormAndLevelsOutsideTheBar)
{
    const int labelWidth = LabelWidth("In");
    const int barLeft = kBounds.Left() + labelWidth + 4;
    const int barWidth = kBounds.Width() - labelWidth - 6;

    {
        // A level of 0 in line form: a line at the bar's left edge, one pixel in at each end.
        ADisplay display;
        AScreenThresholdWidget widget(kBounds, "In", false, nullptr);
        widget.Draw(display);
        EXPECT_TRUE(AllOf(display, ARect(barLeft, 51, 1, 18), kDisplayColorNavy));
        EXPECT_TRUE(IsColour(display, barLeft, 50, kDisplayColorBlack));
        EXPECT_EQ(CountOf(display, ARect(barLeft, 50, barWidth, 20), kDisplayColorNavy), 18);
    }
    {
        // A level of 0 filled: nothing.
        ADisplay display;
        AScreenThresholdWidget widget(kBounds, "In", true, nullptr);
        widget.Draw(display);
        EXPECT_EQ(CountOf(display, ARect(0, 0, 500, 240), kDisplayColorNavy), 0);
    }
    {
        // A level above 1 runs past the bar.
        ADisplay display;
        display.Erase(kDisplayColorRed);
        AScreenThresholdWidget widget(kBounds, "In", true, nullptr);
        widget.SetValue(1.2f);
        widget.Draw(display);
        EXPECT_TRUE(IsColour(display, barLeft + barWidth + 2, 60, kDisplayColorNavy));
    }
    {
        // Levels no int can hold are drawn without overflowing.
        ADisplay display;
        AScreenThresholdWidget widget(kBounds, "In", false, nullptr);
        widget.SetValue(1.0e30f);
        widget.Draw(display);
        widget.SetValue(std::numeric_limits<float>::quiet_NaN());
        widget.Draw(display);
        EXPECT_FALSE(widget.IsDirty());
    }
}
