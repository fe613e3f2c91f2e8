/*
 * Checks how APropertyWidget lays out a property row: a name text and a value text split at a
 * fraction of the width, with an optional gauge under the name. ShowGauge moves the gauge in and
 * out of the layout, while assignment from a prototype is what puts the gauge into the widget
 * tree. Setters forward to the parts and mark them dirty, and Draw paints the value ground and a
 * split line. The last test searches AScreenPropertyInfo records by index and calls the member
 * function a record holds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/controls/APropertyWidget.h"
#include "firmware/lcd/controls/AScreenPropertyInfo.h"

using WidgetTest::AllOf;
using WidgetTest::ControlListenerRecorder;
using WidgetTest::DirtyRectRecorder;
using WidgetTest::IsColour;

namespace
{
    // A 200 by 44 row at the origin, so each column edge below is a plain offset from 0.
    const ARect kRow(0, 0, 200, 44);
}

TEST(APropertyWidget, SplitsTheRowIntoNameAndValueColumns)
{
    // With fraction 0.5 the split is at x 100. Each column is inset 5 pixels on every side, giving
    // the name 5..95 and the value 105..195, each 90 wide and 44 - 10 = 34 high.
    APropertyWidget row(kRow, "Tempo", 0.5f, "120", nullptr);
    EXPECT_EQ(row.NameText().Bounds(), ARect(5, 5, 90, 34));
    EXPECT_EQ(row.ValueText().Bounds(), ARect(105, 5, 90, 34));
    EXPECT_EQ(row.NameText().Text(), "Tempo");
    EXPECT_EQ(row.ValueText().Text(), "120");
    EXPECT_EQ(row.NameText().Justification(), kJustifyRight);
    EXPECT_EQ(row.ValueText().Justification(), kJustifyHorizontallyCentred);
    EXPECT_EQ(row.NameText().Parent(), &row);
    EXPECT_EQ(row.ValueText().Parent(), &row);
    EXPECT_FALSE(row.GaugeShown());
    // The gauge of a row that was only constructed is outside the widget tree.
    EXPECT_EQ(row.ChildCount(), 2);
    EXPECT_EQ(row.Gauge().Parent(), nullptr);
    EXPECT_EQ(row.Gauge().Color(), kDisplayColorSteelBlue);
    EXPECT_TRUE(row.Gauge().DrawsThumb());

    // Fraction 0.7 of 300 puts the split at 10 + 210 = 220, so the name is 210 - 10 = 200 wide and
    // the value 300 - 210 - 10 = 80.
    APropertyWidget wide(ARect(10, 20, 300, 40), "Name", 0.7f, "Value", nullptr);
    EXPECT_EQ(wide.NameText().Bounds(), ARect(15, 25, 200, 30));
    EXPECT_EQ(wide.ValueText().Bounds(), ARect(225, 25, 80, 30));

    // The default prototype is 60 wide, so the split sits at 30 and the name gets 30 - 10 = 20.
    // Its name is left-justified, unlike the right-justified name of a constructed row.
    APropertyWidget prototype;
    EXPECT_EQ(prototype.Bounds(), ARect(0, 0, 60, 44));
    EXPECT_EQ(prototype.NameFraction(), 0.5f);
    EXPECT_EQ(prototype.NameText().Text(), "");
    EXPECT_EQ(prototype.NameText().Justification(), kJustifyLeft);
    EXPECT_EQ(prototype.NameText().Bounds(), ARect(5, 5, 20, 34));
}

TEST(APropertyWidget, ShowingTheGaugePutsItUnderTheName)
{
    APropertyWidget row(kRow, "Volume", 0.5f, "-6 dB", nullptr);
    // With the gauge shown, the name keeps the top half, 34 / 2 = 17 high, and switches to left
    // justification.
    row.ShowGauge(true);
    EXPECT_EQ(row.NameText().Bounds(), ARect(5, 5, 90, 17));
    // The gauge starts 10 pixels further in than the name and shares its right edge at 95. It is
    // 13 high and ends 6 above the row's bottom, at 38.
    EXPECT_EQ(row.Gauge().Bounds(), ARect(15, 25, 80, 13));
    EXPECT_EQ(row.Gauge().Bounds().Bottom(), kRow.Bottom() - 6);
    EXPECT_EQ(row.NameText().Justification(), kJustifyLeft);

    // SetPropertyValue sets both the value text and the gauge position.
    row.SetPropertyValue("-12 dB", 0.25f);
    EXPECT_EQ(row.ValueText().Text(), "-12 dB");
    EXPECT_FLOAT_EQ(row.Gauge().FloatValue(), 0.25f);
    EXPECT_EQ(row.Gauge().HorizontalFillBounds(AScreenGauge::kFillBorder).Width(), 17);

    // Hiding the gauge gives the name its height back, not its justification.
    row.ShowGauge(false);
    EXPECT_EQ(row.NameText().Bounds(), ARect(5, 5, 90, 34));
    EXPECT_EQ(row.NameText().Justification(), kJustifyLeft);
    // While the gauge is hidden, new values do not reach it, so it keeps 0.25.
    row.SetPropertyValue("0 dB", 0.9f);
    EXPECT_FLOAT_EQ(row.Gauge().FloatValue(), 0.25f);
}

TEST(APropertyWidget, AssignmentFromAPrototypeMakesTheGaugeAChild)
{
    // The table gives the cell a parent that must survive the assignment.
    AScreenWidget table(ARect(0, 0, 500, 240));
    APropertyWidget prototype(ARect(0, 0, 200, 44), "Level", 0.5f, "", nullptr);
    prototype.ShowGauge(true);
    prototype.SetNameTextColor(kDisplayColorSilver);
    prototype.SetEraseColor(kDisplayColorSteelBlue);

    APropertyWidget cell;
    table.AddChild(&cell);
    // Assignment takes the bounds, colours, texts and gauge setting from the prototype, keeps the
    // cell's own parent, and makes the cell the parent of its texts and gauge.
    cell = prototype;

    EXPECT_TRUE(cell.GaugeShown());
    EXPECT_EQ(cell.Bounds(), ARect(0, 0, 200, 44));
    EXPECT_EQ(cell.EraseColor(), kDisplayColorSteelBlue);
    EXPECT_EQ(cell.NameText().TextColor(), kDisplayColorSilver);
    EXPECT_EQ(cell.NameText().Text(), "Level");
    EXPECT_EQ(cell.NameText().Parent(), &cell);
    EXPECT_EQ(cell.Parent(), &table);
    EXPECT_EQ(cell.Gauge().Parent(), &cell);
    // The gauge is registered under identifier 100. Lookups by identifier and hit tests at (50,
    // 30), which lies inside the gauge's (15, 25, 80, 13), both find it.
    EXPECT_EQ(cell.Gauge().Identifier(), APropertyWidget::kGaugeIdentifier);
    EXPECT_EQ(cell.Gauge().Identifier(), 100);
    EXPECT_EQ(cell.Gauge().Bounds(), ARect(15, 25, 80, 13));
    EXPECT_EQ(cell.WidgetWithIdentifier(100), &cell.Gauge());
    EXPECT_EQ(table.ScreenWidgetAtPoint(APoint(50, 30)), &cell.Gauge());

    // Assigning again keeps one gauge entry.
    cell = prototype;
    // Two texts plus the gauge: a second assignment must not add the gauge twice.
    EXPECT_EQ(cell.ChildCount(), 3);

    // The constructed prototype has no gauge in its tree.
    EXPECT_EQ(prototype.ScreenWidgetAtPoint(APoint(50, 30)), &prototype);
}

TEST(APropertyWidget, GaugeSettingsAreForwarded)
{
    // The listener is added through the row, yet the gauge's reports reach it.
    ControlListenerRecorder listener;
    APropertyWidget row(kRow, "Level", 0.5f, "", nullptr);
    row.ShowGauge(true);
    row.SetGaugeIdentifierString("Master");
    row.SetPropertyNumTicks(4);
    row.AddControlListener(&listener);
    EXPECT_EQ(row.Gauge().NumTicks(), 4);
    EXPECT_EQ(row.Gauge().ControlIdentifierString(), "Master");

    // Gauge() is const, so the cast is needed to send the mouse event straight to the gauge.
    AScreenGauge& gauge = const_cast<AScreenGauge&>(row.Gauge());
    gauge.MouseDown(APoint(40, 5));
    ASSERT_EQ(listener.fReports.size(), 1u);
    // The report carries 0.5 and the identifier string that was set through the row.
    EXPECT_FLOAT_EQ(listener.fReports[0].fValue, 0.5f);
    EXPECT_EQ(listener.fReports[0].fIdentifier, "Master");
}

TEST(APropertyWidget, SettersMarkTheRowAndItsParts)
{
    APropertyWidget row(kRow, "A", 0.5f, "B", nullptr);
    row.ShowGauge(true);
    ADisplay display;
    // One draw with the gauge shown leaves the row and all three parts clean, so every dirty flag
    // after the next setter comes from that setter.
    row.Draw(display);
    EXPECT_FALSE(row.IsDirty());
    EXPECT_FALSE(row.NameText().IsDirty());
    EXPECT_FALSE(row.ValueText().IsDirty());
    EXPECT_FALSE(row.Gauge().IsDirty());

    DirtyRectRecorder recorder;
    // Renaming marks the whole row and every part, and posts at least one dirty rect with the
    // row's bounds.
    row.SetPropertyName("C");
    EXPECT_TRUE(row.IsDirty());
    EXPECT_TRUE(row.NameText().IsDirty());
    EXPECT_TRUE(row.ValueText().IsDirty());
    EXPECT_TRUE(row.Gauge().IsDirty());
    EXPECT_GE(recorder.CountOf(kRow), 1);
    EXPECT_EQ(row.NameText().Text(), "C");

    row.SetNameJustification(kJustifyCentred);
    EXPECT_EQ(row.NameText().Justification(), kJustifyCentred);
    row.SetTextSizeInPixels(14);
    EXPECT_EQ(row.NameText().TextSizeInPixels(), 14);
    EXPECT_EQ(row.ValueText().TextSizeInPixels(), 14);
    row.SetValueEraseColor(kDisplayColorSteelBlue);
    // Setting a value ground also turns erasing on for the value text.
    EXPECT_TRUE(row.ValueText().ShouldErase());
    EXPECT_EQ(row.ValueText().EraseColor(), kDisplayColorSteelBlue);
}

TEST(APropertyWidget, DrawsTheValueGroundAndTheColumnSplit)
{
    ADisplay display;
    // The red ground shows which pixels the row leaves untouched.
    display.Erase(kDisplayColorRed);
    // Empty texts keep glyphs out of the sampled areas.
    APropertyWidget row(ARect(0, 100, 200, 44), "", 0.5f, "", nullptr);
    row.SetValueEraseColor(kDisplayColorSteelBlue);
    row.Draw(display);
    EXPECT_FALSE(row.IsDirty());

    // Value area (100, 101, 100, 42) in the value's ground; the split at x 100, full height.
    EXPECT_TRUE(AllOf(display, ARect(101, 101, 99, 42), kDisplayColorSteelBlue));
    // The value ground spans only y 101 to 142, leaving the row's top and bottom lines red at x
    // 150.
    EXPECT_TRUE(IsColour(display, 150, 100, kDisplayColorRed));
    EXPECT_TRUE(IsColour(display, 150, 143, kDisplayColorRed));
    EXPECT_TRUE(AllOf(display, ARect(100, 100, 1, 44), kDisplayColorBlack));
    EXPECT_TRUE(IsColour(display, 100, 144, kDisplayColorRed));
    // The name column gets no ground of its own here, so it stays red.
    EXPECT_TRUE(IsColour(display, 50, 120, kDisplayColorRed));
    EXPECT_EQ(display.State().fColor, kDisplayColorNavy);

    // Selected: the split stops one pixel short at each end, inside the selection frame.
    row.Select(true);
    // After Select, this draw repaints the row with the white selection frame at the split's ends.
    row.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(100, 101, 1, 42), kDisplayColorBlack));
    EXPECT_TRUE(IsColour(display, 100, 100, kDisplayColorWhite));
    EXPECT_TRUE(IsColour(display, 100, 143, kDisplayColorWhite));

    // A clean row draws nothing (its value is clean too).
    display.Erase(kDisplayColorGreen);
    row.Draw(display);
    // The green pixel in the value area shows that the clean row and its clean value text skipped
    // drawing.
    EXPECT_TRUE(IsColour(display, 150, 120, kDisplayColorGreen));
}

namespace
{
    // Stands in for a screen. Each select method records 1 or 2 when turned on and 0 when turned
    // off, so the call that ran can be read back.
    struct FakeScreen
    {
        void SelectTempo(bool on) { fCalls.push_back(on ? 1 : 0); }
        void SelectSwing(bool on) { fCalls.push_back(on ? 2 : 0); }
        std::vector<int> fCalls;
    };
}

TEST(AScreenPropertyInfo, FindsTheRecordOfAnIndex)
{
    // Each record pairs a negative index with a FakeScreen member function.
    const AScreenPropertyInfo<FakeScreen> table[] = {{-1, &FakeScreen::SelectTempo}, {-2, &FakeScreen::SelectSwing}};
    FakeScreen screen;

    // std::find compares each record with a bare int, so the record type must be comparable with
    // an index.
    const auto* found = std::find(std::begin(table), std::end(table), -2);
    ASSERT_NE(found, std::end(table));
    (screen.*(found->fSelect))(true);
    EXPECT_EQ(screen.fCalls, std::vector<int>{2});

    // A missing index yields the end iterator, and no call is made.
    EXPECT_EQ(std::find(std::begin(table), std::end(table), -5), std::end(table));
    EXPECT_EQ(screen.fCalls.size(), 1u);
}
