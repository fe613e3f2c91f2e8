/*
 * Tests a stereo level meter made of two columns of eighteen segments, each coloured by its
 * position. Segments are lit from a threshold found by mapping a gain onto a decibel display range
 * from 0 to 1. The Gain helper converts decibels to a linear gain with 10^(dB/20). The cases check
 * segment geometry, colours, the scaling of gains, changed ranges including very narrow ones, and
 * the drawing of bars and peaks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "WidgetTestSupport.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/widgets/ALevelMeter.h"

using WidgetTest::AllOf;

namespace
{
    float Gain(float decibels)
    {
        return std::pow(10.0f, decibels / 20.0f);
    }

    // 23 wide by 199 tall holds two 10-pixel columns and eighteen rows of 11 pixels, plus the
    // outer frame.
    const ARect kMeter(0, 0, 23, 199);
}

TEST(ALevelMeter, EighteenSegmentsPerChannelWithOnePixelGaps)
{
    ALevelMeter meter(kMeter, nullptr);
    for (int i = 0; i < ALevelMeter::kNumSegments; ++i)
    {
        // Each segment is 10 pixels tall plus a 1-pixel gap, so segment 17 starts at 1 + 11 × 17 =
        // 188.
        EXPECT_EQ(meter.LeftSegment(i), ARect(1, 1 + 11 * i, 10, 10)) << i;
        EXPECT_EQ(meter.RightSegment(i), ARect(12, 1 + 11 * i, 10, 10)) << i;
    }
    EXPECT_EQ(meter.LeftSegment(17).Top(), 188);

    // Moving the meter later does not move the segments.
    meter.SetBounds(ARect(100, 100, 23, 199));
    EXPECT_EQ(meter.LeftSegment(0), ARect(1, 1, 10, 10));
}

TEST(ALevelMeter, SegmentColoursFromTheTop)
{
    const DisplayColors expected[ALevelMeter::kNumSegments] = {
        kDisplayColorRed,  kDisplayColorGold, kDisplayColorBrightGreen, kDisplayColorBrightGreen,
        kDisplayColorBrightGreen, kDisplayColorBrightGreen, kDisplayColorCyan, kDisplayColorCyan,
        kDisplayColorCyan, kDisplayColorCyan, kDisplayColorCyan, kDisplayColorCyan,
        kDisplayColorCyan, kDisplayColorCyan, kDisplayColorCyan, kDisplayColorCyan,
        kDisplayColorCyan, kDisplayColorCyan};
    for (int i = 0; i < ALevelMeter::kNumSegments; ++i)
        EXPECT_EQ(ALevelMeter::SegmentColor(i), expected[i]) << i;
}

TEST(ALevelMeter, LevelsLightTheSegmentsFromTheirThreshold)
{
    struct Case
    {
        float gain;
        float scaled;
        int firstLit;  // 18: none
    };
    // Under the default range, 0 dB scales to 54/57, -20 dB to 34/57 and -51 dB to 3/57. Gains of
    // +3 dB or more clamp to 1, and gains of -54 dB or less, including zero, clamp to 0. A first
    // lit segment of 18 means none is lit.
    const Case cases[] = {
        {1.0f, 54.0f / 57.0f, 1},        {Gain(3.0f), 1.0f, 0},       {Gain(12.0f), 1.0f, 0},
        {0.0f, 0.0f, 18},                {Gain(-54.0f), 0.0f, 18},    {Gain(-80.0f), 0.0f, 18},
        {Gain(-51.0f), 3.0f / 57.0f, 17}, {Gain(-20.0f), 34.0f / 57.0f, 8},
    };
    for (const Case& c : cases)
    {
        ALevelMeter meter(kMeter, nullptr);
        EXPECT_NEAR(meter.Scale(c.gain), c.scaled, 1e-5) << c.gain;
        EXPECT_EQ(meter.FirstLitSegment(meter.Scale(c.gain)), c.firstLit) << c.gain;
    }
}

TEST(ALevelMeter, DisplayRangeScalesOverWholeDecibels)
{
    ALevelMeter meter(kMeter, nullptr);
    // The range from -60 to -9 is 51 dB wide, so -34.5 dB lies at its middle and scales to 0.5.
    meter.SetDisplayRange(-60.0f, -9.0f);
    EXPECT_NEAR(meter.Scale(Gain(-34.5f)), 0.5f, 1e-5);
    EXPECT_NEAR(meter.Scale(1.0f), 1.0f, 1e-6);

    // The width is truncated to whole decibels: 10.5 dB divides by 10.
    meter.SetDisplayRange(-10.5f, 0.0f);
    // The low end stays at -10.5, so -0.5 dB gives (-0.5 + 10.5) / 10 = 1.
    EXPECT_NEAR(meter.Scale(Gain(-0.5f)), 1.0f, 1e-5);
}

TEST(ALevelMeter, RangesNarrowerThanOneDecibelStayFinite)
{
    ALevelMeter meter(kMeter, nullptr);
    // The half-decibel range still maps its midpoint to about 0.5, and values outside it clamp to
    // 0 and 1.
    meter.SetDisplayRange(-0.5f, 0.0f);
    EXPECT_NEAR(meter.Scale(Gain(-0.25f)), 0.5f, 1e-4);
    EXPECT_EQ(meter.Scale(Gain(-3.0f)), 0.0f);
    EXPECT_EQ(meter.Scale(1.0f), 1.0f);

    meter.SetDisplayRange(-3.0f, -3.0f);
    // With a zero-width range, every level and peak stays 0 and drawing still finishes cleanly.
    meter.Update(1.0f, 0.5f, 1.0f, 0.0f);
    EXPECT_EQ(meter.LeftLevel(), 0.0f);
    EXPECT_EQ(meter.RightLevel(), 0.0f);
    EXPECT_EQ(meter.LeftPeak(), 0.0f);
    ADisplay display;
    meter.Draw(display);
    EXPECT_FALSE(meter.IsDirty());
}

TEST(ALevelMeter, DrawsFramesBarAndPeak)
{
    ADisplay display;
    ALevelMeter meter(kMeter, nullptr);
    meter.SetErase(true);
    // The loop below shows the result: the left level at -20 dB lights segments 8 and up, the left
    // peak at 0 dB lights only segment 1, and the right peak at +3 dB lights only segment 0.
    meter.Update(Gain(-20.0f), 0.0f, 1.0f, Gain(3.0f));
    EXPECT_TRUE(meter.IsDirty());
    meter.Draw(display);
    EXPECT_FALSE(meter.IsDirty());

    for (int i = 0; i < ALevelMeter::kNumSegments; ++i)
    {
        const bool leftLit = i >= 8 || i == 1;  // bar from segment 8, peak at 1
        const bool rightLit = i == 0;            // peak only
        const ARect left = meter.LeftSegment(i);
        const ARect right = meter.RightSegment(i);
        EXPECT_TRUE(AllOf(display, left, leftLit ? ALevelMeter::SegmentColor(i) : kDisplayColorBlack)) << i;
        EXPECT_TRUE(AllOf(display, right, rightLit ? ALevelMeter::SegmentColor(i) : kDisplayColorBlack)) << i;
        // The frame one pixel outside each segment, in the pen colour.
        EXPECT_TRUE(AllOf(display, ARect(left.Left() - 1, left.Top() - 1, left.Width() + 2, 1), kDisplayColorNavy));
    }
    // 3 dB or more lights every segment.
    meter.Update(Gain(3.0f), Gain(6.0f), 0.0f, 0.0f);
    meter.Draw(display);
    for (int i = 0; i < ALevelMeter::kNumSegments; ++i)
        EXPECT_TRUE(AllOf(display, meter.RightSegment(i), ALevelMeter::SegmentColor(i))) << i;
}
