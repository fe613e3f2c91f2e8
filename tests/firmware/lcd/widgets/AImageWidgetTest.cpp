/*
 * Tests the widget that draws a named image from the installed image manager. The image is either
 * centred at its natural size and clipped to the bounds, or scaled to fill them. The fixture
 * installs its own manager for each test and puts the previous one back afterwards. It paints both
 * the test display and an expected display red, so that results can be compared pixel by pixel.
 * The cases cover centring, clipping, scaling, unknown and empty names, the SetImage forms and
 * their dirty marking, a scaling change that waits for a redraw, and copying.
 */
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <string>

#include "WidgetTestSupport.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/AImage.h"
#include "firmware/lcd/display/AImageManager.h"
#include "firmware/lcd/widgets/AImageWidget.h"

using WidgetTest::AllOf;
using WidgetTest::DifferingPixels;
using WidgetTest::DirtyRectRecorder;
using WidgetTest::IsColour;

namespace
{
    class AImageWidgetTest : public ::testing::Test
    {
    protected:
        // The previous manager is captured in the initialiser, before Install replaces it, so the
        // destructor can restore it.
        AImageWidgetTest() : fPrevious(AImageManager::Installed())
        {
            AImageManager::Install(&fManager);
            fDisplay.Erase(kDisplayColorRed);
            fExpected.Erase(kDisplayColorRed);
        }
        // Restoring keeps later tests from reaching this fixture's manager after it is destroyed.
        ~AImageWidgetTest() override { AImageManager::Install(fPrevious); }

        AImageManager fManager;
        AImageManager* fPrevious;
        ADisplay fDisplay;
        ADisplay fExpected;
    };
}

TEST_F(AImageWidgetTest, NaturalSizeImageIsCentredInItsBounds)
{
    const ARect bounds(100, 50, 40, 30);
    AImageWidget widget(bounds, "kicks", nullptr);
    EXPECT_EQ(widget.ImageName(), "kicks");
    EXPECT_FALSE(widget.ScaleToBounds());
    EXPECT_EQ(widget.Image().Size().fWidth, 29);
    EXPECT_EQ(widget.Color(), kDisplayColorNavy);
    EXPECT_EQ(widget.EraseColor(), kDisplayColorBlack);
    EXPECT_EQ(widget.TextColor(), kDisplayColorWhite);

    widget.Draw(fDisplay);
    EXPECT_FALSE(widget.IsDirty());

    AImage icon("kicks");
    // The 29-wide image centred in 40-wide bounds starts at 100 + (40 - 29) / 2 truncated, which
    // is x 105.
    fExpected.DrawImageAt(icon, APoint(105, 54));
    EXPECT_EQ(DifferingPixels(fDisplay, fExpected), 0);
    // The drawing state is put back (the base drawing applied the widget's colours).
    EXPECT_EQ(fDisplay.State().fColor, kDisplayColorNavy);
}

TEST_F(AImageWidgetTest, LargerImageIsClippedToItsBounds)
{
    const ARect bounds(0, 0, 40, 30);
    AImageWidget widget(bounds, "test", nullptr);
    widget.Draw(fDisplay);

    AImage picture("test");
    ASSERT_EQ(picture.Size().fWidth, 68);
    fExpected.SaveClipRegion();
    fExpected.ReduceClipRegion(bounds);
    // The 68-wide picture centred in 40 gives (40 - 68) / 2 = -14, so it starts left of the bounds
    // and the clip region cuts it back to them.
    fExpected.DrawImageAt(picture, APoint(-14, -2));
    fExpected.RestoreSavedClipRegion();
    EXPECT_EQ(DifferingPixels(fDisplay, fExpected), 0);
    // The pixels just beyond the bounds stay red, which shows the clip held.
    EXPECT_TRUE(AllOf(fDisplay, ARect(40, 0, 20, 30), kDisplayColorRed));
    EXPECT_TRUE(AllOf(fDisplay, ARect(0, 30, 60, 10), kDisplayColorRed));
}

TEST_F(AImageWidgetTest, ScaledImageFillsItsBounds)
{
    const ARect bounds(10, 20, 40, 30);
    AImageWidget widget(bounds, "test", nullptr);
    widget.SetScaleToBounds(true);
    widget.Draw(fDisplay);

    AImage picture("test");
    // The expected result stretches the whole picture into the bounds.
    fExpected.DrawImage(picture, bounds);
    EXPECT_EQ(DifferingPixels(fDisplay, fExpected), 0);
    EXPECT_TRUE(AllOf(fDisplay, ARect(50, 20, 10, 30), kDisplayColorRed));
}

TEST_F(AImageWidgetTest, UnknownNameDrawsOnlyTheBaseParts)
{
    const ARect bounds(10, 10, 20, 20);
    AImageWidget widget(bounds, "no such icon", nullptr);
    EXPECT_EQ(widget.ImageName(), "no such icon");
    EXPECT_EQ(widget.Image().GetImage(), nullptr);
    // With erase turned on and green as the erase colour, the unknown name leaves only the green
    // fill.
    widget.SetErase(true);
    widget.SetEraseColor(kDisplayColorGreen);
    widget.Draw(fDisplay);
    EXPECT_TRUE(AllOf(fDisplay, bounds, kDisplayColorGreen));

    AImageWidget empty(bounds, "", nullptr);
    EXPECT_EQ(empty.ImageName(), "");
    EXPECT_EQ(empty.Image().GetImage(), nullptr);
    // Hit-testing still finds the widget at a point inside its bounds, though it has no image.
    EXPECT_EQ(empty.ScreenWidgetAtPoint(APoint(15, 15)), &empty);
}

TEST_F(AImageWidgetTest, SettingAnImageMarksDirtyExceptForNull)
{
    const ARect bounds(100, 50, 40, 30);
    AImageWidget widget(bounds, "kicks", nullptr);
    widget.SetErase(true);
    widget.Draw(fDisplay);

    DirtyRectRecorder recorder;
    // Setting the same name again still marks the widget dirty and records its bounds once.
    widget.SetImage(std::string("kicks"));
    EXPECT_TRUE(widget.IsDirty());
    EXPECT_EQ(recorder.CountOf(bounds), 1);
    EXPECT_NE(widget.Image().GetImage(), nullptr);
    widget.Draw(fDisplay);

    // Null drops the picture without redrawing; the old picture stays until the next dirty draw.
    recorder.Clear();
    // The cast picks the pointer form of SetImage.
    widget.SetImage(static_cast<const AImage*>(nullptr));
    EXPECT_FALSE(widget.IsDirty());
    EXPECT_EQ(recorder.Count(), 0);
    EXPECT_EQ(widget.Image().GetImage(), nullptr);
    EXPECT_EQ(widget.ImageName(), "kicks");
    widget.Draw(fDisplay);
    // A draw while clean leaves the old picture visible, so the bounds are not all black.
    EXPECT_FALSE(AllOf(fDisplay, bounds, kDisplayColorBlack));
    widget.SetDirty();
    widget.Draw(fDisplay);
    // The dirty draw erases to the black erase colour and draws no image.
    EXPECT_TRUE(AllOf(fDisplay, bounds, kDisplayColorBlack));

    // A handle is copied and marks the widget dirty.
    AImage other("toms");
    widget.SetImage(&other);
    EXPECT_TRUE(widget.IsDirty());
    EXPECT_EQ(widget.ImageName(), "toms");
    EXPECT_NE(widget.Image().GetImage(), nullptr);
}

TEST_F(AImageWidgetTest, ScalingChangeShowsAtTheNextDirtyDraw)
{
    const ARect bounds(0, 0, 40, 30);
    AImageWidget widget(bounds, "test", nullptr);
    widget.Draw(fDisplay);
    // Changing the scaling does not mark the widget dirty.
    widget.SetScaleToBounds(true);
    EXPECT_FALSE(widget.IsDirty());

    // Clean: nothing at all is drawn.
    fDisplay.Erase(kDisplayColorRed);
    widget.Draw(fDisplay);
    // The 500 by 240 check covers the whole display, so nothing at all was drawn.
    EXPECT_TRUE(AllOf(fDisplay, ARect(0, 0, 500, 240), kDisplayColorRed));

    widget.SetDirty();
    widget.Draw(fDisplay);
    AImage picture("test");
    fExpected.DrawImage(picture, bounds);
    EXPECT_EQ(DifferingPixels(fDisplay, fExpected), 0);
}

TEST_F(AImageWidgetTest, CopiesTakeImageScalingAndSettings)
{
    AScreenWidget parent(ARect(0, 0, 500, 240));
    AImageWidget source(ARect(5, 5, 30, 30), "snares", &parent);
    source.SetScaleToBounds(true);
    source.SetIdentifier(8);

    // A copy keeps the source's parent, while the assignment below keeps the target's null parent.
    AImageWidget copy(source);
    EXPECT_EQ(copy.Parent(), &parent);
    EXPECT_EQ(copy.ImageName(), "snares");
    EXPECT_TRUE(copy.ScaleToBounds());
    EXPECT_EQ(copy.Identifier(), 8);
    EXPECT_EQ(copy.Bounds(), ARect(5, 5, 30, 30));
    EXPECT_NE(copy.Image().GetImage(), nullptr);

    AImageWidget assigned(ARect(0, 0, 1, 1), "", nullptr);
    assigned = source;
    EXPECT_EQ(assigned.ImageName(), "snares");
    EXPECT_TRUE(assigned.ScaleToBounds());
    EXPECT_EQ(assigned.Bounds(), ARect(5, 5, 30, 30));
    EXPECT_EQ(assigned.Parent(), nullptr);
}
