/*
 * Tests the envelope widget, which turns attack, decay, sustain and release values into six corner
 * points inside its bounds and draws lines through them. A helper reads the corners as coordinate
 * pairs for comparison. The cases check corner positions for several envelopes, the default values
 * and dirty marking, and that the widget draws only while it is dirty.
 */
#include <gtest/gtest.h>

#include <vector>

#include "WidgetTestSupport.h"
#include "firmware/lcd/widgets/AAdsrDisplay.h"
#include "firmware/lcd/display/ADisplay.h"

using WidgetTest::AllOf;
using WidgetTest::DirtyRectRecorder;

namespace
{
    // The six points start at zero so that any corner Points leaves unset compares as zero.
    std::vector<std::pair<int, int>> PointsOf(const AAdsrDisplay& adsr)
    {
        APoint points[6] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
        adsr.Points(points);
        std::vector<std::pair<int, int>> out;
        for (const APoint& p : points)
            out.emplace_back(p.fX, p.fY);
        return out;
    }
}

TEST(AAdsrDisplay, CornersFollowTheEnvelope)
{
    struct Case
    {
        ARect bounds;
        float attack, decay, sustain, release;
        std::vector<std::pair<int, int>> points;
    };
    // Worked first case on a 100 by 50 box: the baseline is y 49 and the peak y 1. Attack 0.25 of
    // a quarter width (25) is 6.25, truncated to x 6. Decay adds 6 to reach 12. Sustain 0.5 gives
    // y 49 - 0.5 × 48 = 25. The sustain holds for 25 to reach x 37, release adds 6 to reach 43,
    // and the last corner sits at the right edge.
    const Case cases[] = {
        {ARect(0, 0, 100, 50), 0.25f, 0.25f, 0.5f, 0.25f, {{0, 49}, {6, 1}, {12, 25}, {37, 25}, {43, 49}, {100, 49}}},
        // Attack, decay and release of 1 use the whole width.
        {ARect(0, 0, 100, 50), 1.0f, 1.0f, 1.0f, 1.0f, {{0, 49}, {25, 1}, {50, 1}, {75, 1}, {100, 49}, {100, 49}}},
        {ARect(0, 0, 100, 50), 0.0f, 0.0f, 0.0f, 0.0f, {{0, 49}, {0, 1}, {0, 49}, {25, 49}, {25, 49}, {100, 49}}},
        // Values outside 0 to 1 are used as given.
        {ARect(0, 0, 100, 50), 1.0f, 1.0f, 0.5f, 2.0f, {{0, 49}, {25, 1}, {50, 25}, {75, 25}, {125, 49}, {100, 49}}},
        {ARect(10, 20, 82, 40), 0.5f, 0.1f, 0.75f, 0.3f, {{10, 59}, {20, 21}, {22, 30}, {42, 30}, {48, 59}, {92, 59}}},
    };
    for (const Case& c : cases)
    {
        AAdsrDisplay adsr(c.bounds, nullptr);
        adsr.SetAttack(c.attack);
        adsr.SetDecay(c.decay);
        adsr.SetSustain(c.sustain);
        adsr.SetRelease(c.release);
        EXPECT_EQ(PointsOf(adsr), c.points);
    }
}

TEST(AAdsrDisplay, DefaultsAndDirtyMarks)
{
    AAdsrDisplay adsr(ARect(0, 0, 100, 50), nullptr);
    EXPECT_EQ(adsr.Attack(), 0.25f);
    EXPECT_EQ(adsr.Decay(), 0.25f);
    EXPECT_EQ(adsr.Sustain(), 0.5f);
    EXPECT_EQ(adsr.Release(), 0.25f);
    EXPECT_EQ(adsr.Color(), kDisplayColorNavy);
    EXPECT_FALSE(adsr.ShouldErase());

    // Clearing first shows that setting sustain to its current value 0.5 still marks the widget
    // dirty and records its full bounds once.
    adsr.ClearDirty();
    DirtyRectRecorder recorder;
    adsr.SetSustain(0.5f);
    EXPECT_TRUE(adsr.IsDirty());
    EXPECT_EQ(recorder.CountOf(ARect(0, 0, 100, 50)), 1);
}

TEST(AAdsrDisplay, DrawsTwoPixelBlackLinesOnlyWhenDirty)
{
    ADisplay display;
    display.Erase(kDisplayColorWhite);
    AAdsrDisplay adsr(ARect(0, 0, 100, 50), nullptr);
    // The state is saved so the check after drawing shows that the line width is restored.
    const ADisplayState before = display.State();
    adsr.Draw(display);
    EXPECT_FALSE(adsr.IsDirty());
    EXPECT_EQ(display.State().fLineWidth, before.fLineWidth);

    // The sustain plateau from x 12 to 37 on y 25 covers rows 24 and 25; the baseline after the
    // release covers rows 48 and 49.
    EXPECT_TRUE(AllOf(display, ARect(15, 24, 20, 2), kDisplayColorBlack));
    EXPECT_TRUE(AllOf(display, ARect(15, 27, 20, 5), kDisplayColorWhite));
    EXPECT_TRUE(AllOf(display, ARect(15, 18, 20, 5), kDisplayColorWhite));
    EXPECT_TRUE(AllOf(display, ARect(46, 48, 50, 2), kDisplayColorBlack));
    EXPECT_TRUE(AllOf(display, ARect(46, 40, 50, 6), kDisplayColorWhite));

    // The widget is now clean, so drawing again leaves the erased display untouched.
    display.Erase(kDisplayColorWhite);
    adsr.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(0, 0, 100, 50), kDisplayColorWhite));
}
