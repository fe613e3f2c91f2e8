// The export screen: its texts and layout, and a progress bar that stays within its ends.

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/modes/system/export/AExportScreen.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    // Flattens a widget's rectangle into {left, top, width, height}, so one EXPECT_EQ checks a
    // whole layout and prints all four values when it fails.
    std::vector<int> Bounds(const AScreenWidget& widget)
    {
        const ARect& r = widget.Bounds();
        return {r.Left(), r.Top(), r.Width(), r.Height()};
    }
}

TEST(ExportScreen, ANewScreenShowsNoObjectAndNoProgress)
{
    AExportScreen screen;
    EXPECT_EQ(" EXPORT", screen.Header().Title().Text());
    EXPECT_EQ("<none>", screen.ObjectName().Text());
    EXPECT_EQ("", screen.ProgressText().Text());
    EXPECT_EQ("Progress", screen.ProgressLabel().Text());
    EXPECT_EQ(0.0f, screen.ProgressBar().FloatValue());

    // Below the header, the name panel; then the progress panel, leaving 60 px for the keys.
    EXPECT_EQ(std::vector<int>({0, 29, 500, 45}), Bounds(screen.NamePanel()));
    // The progress panel starts where the name panel ends: 29 + 45 = 74, so the two panels touch
    // with no gap.
    EXPECT_EQ(std::vector<int>({0, 74, 500, 106}), Bounds(screen.ProgressPanel()));
    EXPECT_EQ(std::vector<int>({0, 87, 500, 26}), Bounds(screen.ProgressText()));
    EXPECT_EQ(std::vector<int>({8, 112, 67, 30}), Bounds(screen.ProgressLabel()));
    // The bar starts where the label ends (8 + 67 = 75) and stops at 75 + 417 = 492. This leaves
    // the same 8 px margin on the right as the label keeps on the left.
    EXPECT_EQ(std::vector<int>({75, 115, 417, 26}), Bounds(screen.ProgressBar()));
    EXPECT_EQ(kDisplayColorDeepBlue, screen.NamePanel().EraseColor());
    EXPECT_EQ(kDisplayColorDeepBlue, screen.ProgressText().EraseColor());
    EXPECT_EQ(kDisplayColorSlateBlue, screen.ProgressBar().Color());
    EXPECT_EQ(kDisplayColorSilver, screen.ProgressLabel().TextColor());
}

TEST(ExportScreen, TheBarStaysBetweenEmptyAndFull)
{
    AExportScreen screen;
    // Values below 0 and NaN show as an empty bar, values above 1 show as full, and values in
    // between pass through unchanged.
    const struct
    {
        float given;
        float shown;
    } cases[] = {{-0.5f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {7.0f, 1.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases)
    {
        screen.SetProgressBar(c.given);
        // Streaming the given value names the failing case in the output.
        EXPECT_EQ(c.shown, screen.ProgressBar().FloatValue()) << c.given;
    }
}

TEST(ExportScreen, TextsChangeAndTheScreenDraws)
{
    AExportScreen screen;
    screen.SetObjectName("Beat");
    screen.SetProgressText("Exporting Track 3, Pad 36");
    EXPECT_EQ("Beat", screen.ObjectName().Text());
    EXPECT_EQ("Exporting Track 3, Pad 36", screen.ProgressText().Text());
    // After its text changes, the progress text reports that it must be erased before the next
    // draw.
    EXPECT_TRUE(screen.ProgressText().ShouldErase());
    ADisplay display;
    // Display returns nothing to check, so this only shows that drawing with both texts set runs
    // through.
    screen.Display(display);
}
