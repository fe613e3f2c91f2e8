/*
 * Tests a panel of sixteen vertical filled gauges, each with a numbered label above it, for 32
 * children in all. A helper clears every dirty flag so each check sees only what one call marked.
 * The cases cover the layout for two panel sizes and show that setting any single value marks the
 * panel and every child dirty. They also show that out-of-range indexes are ignored, that the fill
 * spans from low to high in the gauge colour, and that SetValues changes values without marking
 * anything.
 */
#include <gtest/gtest.h>

#include <string>

#include "WidgetTestSupport.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/widgets/AGaugePanel.h"

using WidgetTest::AllOf;
using WidgetTest::IsColour;

namespace
{
    // Clears the gauges, the labels and the panel itself, so a later IsDirty reflects only the
    // call under test.
    void CleanAll(AGaugePanel& panel)
    {
        for (int i = 0; i < AGaugePanel::kNumGauges; ++i)
        {
            panel.Gauge(i)->ClearDirty();
            panel.Label(i)->ClearDirty();
        }
        panel.ClearDirty();
    }
}

TEST(AGaugePanel, LaysOutSixteenNumberedVerticalGauges)
{
    struct Case
    {
        ARect panel;
        int index;
        ARect gauge;
        ARect label;
    };
    // Worked: a 294-wide panel gives slots of 294 / 16 truncated to 18. Gauge 15 is at 4 + 15 × 18
    // = 274 and is 16 wide, and its label starts one pixel left and is 18 wide. A 200-wide panel
    // gives slots of 12. Gauges start 20 below the top and are 30 shorter than the panel: 100
    // gives 70 and 120 gives 90.
    const Case cases[] = {
        {ARect(0, 0, 294, 100), 0, ARect(4, 20, 16, 70), ARect(3, 1, 18, 20)},
        {ARect(0, 0, 294, 100), 1, ARect(22, 20, 16, 70), ARect(21, 1, 18, 20)},
        {ARect(0, 0, 294, 100), 15, ARect(274, 20, 16, 70), ARect(273, 1, 18, 20)},
        {ARect(20, 60, 200, 120), 0, ARect(24, 80, 10, 90), ARect(23, 61, 12, 20)},
        {ARect(20, 60, 200, 120), 15, ARect(204, 80, 10, 90), ARect(203, 61, 12, 20)},
    };
    for (const Case& c : cases)
    {
        AGaugePanel panel(c.panel, nullptr);
        AScreenGauge* gauge = panel.Gauge(c.index);
        AScreenText* label = panel.Label(c.index);
        EXPECT_EQ(gauge->Bounds(), c.gauge) << c.index;
        EXPECT_EQ(label->Bounds(), c.label) << c.index;
        EXPECT_EQ(label->Text(), std::to_string(c.index + 1));
        EXPECT_EQ(gauge->GetOrientation(), AScreenGauge::kVertical);
        EXPECT_TRUE(gauge->Filled());
        EXPECT_EQ(gauge->Parent(), &panel);
        EXPECT_EQ(label->Parent(), &panel);
        EXPECT_EQ(label->Justification(), kJustifyHorizontallyCentred);
        EXPECT_EQ(label->TextSizeInPixels(), 10);
        EXPECT_EQ(label->TextColor(), kDisplayColorSilver);
        EXPECT_EQ(label->EraseColor(), kDisplayColorSteelBlue);
        EXPECT_EQ(panel.ChildCount(), 32);
        EXPECT_FALSE(panel.ShouldErase());
    }
}

TEST(AGaugePanel, SettingOneValueRedrawsTheWholePanel)
{
    AGaugePanel panel(ARect(0, 0, 294, 100), nullptr);
    CleanAll(panel);
    // The two-value form stores a low and a high value, read back as the texts "0.2" and "0.6".
    panel.SetValue(3, 0.2f, 0.6f);
    EXPECT_EQ(panel.LowValue(3), "0.2");
    EXPECT_EQ(panel.Value(3), "0.6");
    EXPECT_TRUE(panel.IsDirty());
    for (int i = 0; i < AGaugePanel::kNumGauges; ++i)
    {
        EXPECT_TRUE(panel.Gauge(i)->IsDirty());
        EXPECT_TRUE(panel.Label(i)->IsDirty());
    }

    CleanAll(panel);
    // The one-value form also marks the whole panel, so even label 0 turns dirty.
    panel.SetValue(5, 0.75f);
    EXPECT_EQ(panel.Value(5), "0.75");
    EXPECT_TRUE(panel.Label(0)->IsDirty());

    // Out-of-range entries are ignored.
    CleanAll(panel);
    // Indexes 16 and -1 fall outside 0 to 15, so none of these calls marks anything.
    panel.SetValue(16, 0.5f);
    panel.SetValue(-1, 0.1f, 0.5f);
    panel.SetColor(16, kDisplayColorRed);
    EXPECT_FALSE(panel.IsDirty());
    EXPECT_EQ(panel.Value(16), "");
    EXPECT_EQ(panel.Gauge(16), nullptr);
}

TEST(AGaugePanel, FillsBetweenLowAndHighInTheGaugeColour)
{
    ADisplay display;
    AGaugePanel panel(ARect(0, 0, 294, 100), nullptr);
    panel.SetValue(3, 0.2f, 0.6f);
    panel.SetColor(3, kDisplayColorGold);
    panel.Draw(display);
    EXPECT_FALSE(panel.IsDirty());

    // Gauge 3 is (58, 20, 16, 70); its fill area (61, 23, 10, 64) holds 0.2 to 0.6.
    EXPECT_TRUE(AllOf(display, ARect(61, 49, 10, 26), kDisplayColorGold));
    EXPECT_TRUE(AllOf(display, ARect(61, 23, 10, 25), kDisplayColorBlack));
    EXPECT_TRUE(AllOf(display, ARect(61, 76, 10, 11), kDisplayColorBlack));
    // An empty gauge shows a one-pixel fill at the bottom of its fill area.
    EXPECT_TRUE(AllOf(display, ARect(7, 87, 10, 1), kDisplayColorNavy));
    // The pixel just above that one-pixel fill stays black.
    EXPECT_TRUE(IsColour(display, 10, 86, kDisplayColorBlack));

    // ResetColors returns gauge 3 from gold to the default navy.
    panel.ResetColors();
    EXPECT_EQ(panel.Gauge(3)->Color(), kDisplayColorNavy);
}

TEST(AGaugePanel, SetValuesWaitsUntilThePanelIsMarked)
{
    ADisplay display;
    AGaugePanel panel(ARect(0, 0, 294, 100), nullptr);
    panel.Draw(display);
    // SetValues sets all sixteen gauges to 1 without marking dirty, so the next draw still shows
    // the empty black gauge; only after SetDirty does the full navy fill appear.
    panel.SetValues(1.0f);
    EXPECT_FALSE(panel.IsDirty());
    EXPECT_EQ(panel.Value(7), "1");
    panel.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(7, 30, 10, 50), kDisplayColorBlack));

    panel.SetDirty();
    panel.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(7, 30, 10, 50), kDisplayColorNavy));
}
