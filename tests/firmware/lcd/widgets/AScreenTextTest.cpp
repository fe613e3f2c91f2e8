/*
 * Tests for the text widgets AScreenText, AScreenMultilineText and AIconAndText. Each drawing test
 * renders the widget onto one ADisplay and builds a reference on a second one. It draws an empty
 * copy of the same widget there, then calls the display's text routine directly with the expected
 * rectangle and settings, so zero differing pixels means the widget used exactly those arguments.
 * The other tests check defaults, parent links after construction, copy and assignment, child
 * layout, and how many rectangles DirtyRectRecorder collects while setters run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/widgets/AIconAndText.h"
#include "firmware/lcd/widgets/AScreenMultilineText.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"

using WidgetTest::DifferingPixels;
using WidgetTest::DirtyRectRecorder;

namespace
{
    // Copies the widget's child range into a vector so that a whole child list, with its order and
    // any repeats, can be compared with EXPECT_EQ.
    std::vector<AScreenWidget*> Children(const AScreenWidget& w)
    {
        return std::vector<AScreenWidget*>(w.ChildrenStart(), w.ChildrenEnd());
    }

    // What a text widget must hand to the display: its text in `area` with these settings.
    void DrawReference(ADisplay& display, const ARect& area, const std::string& text, DisplayJustify justification,
                       int height, const std::string& typeface)
    {
        // Colour and style are fixed here because every drawing case in this file keeps the
        // widget's default white text and bold style; the typeface is passed in so the reference
        // matches whatever the widget applies.
        display.SetTextColor(kDisplayColorWhite);
        display.SetJustification(justification);
        display.SetTextHeight(height);
        display.SetTypeface(typeface);
        display.SetTextStyle(kTextStyleBold);
        display.DrawText(area, text);
    }

    // Unlike DrawReference it sets no typeface, so the reference text uses whatever typeface the
    // caller already put on the display, as the multiline widget does.
    void DrawMultilineReference(ADisplay& display, const ARect& area, const std::string& text,
                                DisplayJustify justification, int height)
    {
        display.SetTextColor(kDisplayColorWhite);
        display.SetJustification(justification);
        display.SetTextHeight(height);
        display.SetTextStyle(kTextStyleBold);
        display.DrawMultilineText(area, text);
    }
}

// Pins the default-constructed state: a 40 by 16 box at the origin with no parent, empty
// left-justified bold Arial text sized to its bounds, and a dirty flag so the first Draw paints
// it.
TEST(AScreenText, DefaultConstructionHasTheTextDefaults)
{
    AScreenText text;
    EXPECT_EQ(text.Bounds(), ARect(0, 0, 40, 16));
    EXPECT_EQ(text.Parent(), nullptr);
    EXPECT_EQ(text.Text(), "");
    EXPECT_EQ(text.Justification(), kJustifyLeft);
    EXPECT_EQ(text.TextSizeInPixels(), AScreenText::kSizeTextToBounds);
    // Pinning the sentinel to -1 is what lets later tests pass a literal -1 to SetTextSizeInPixels
    // to mean size to bounds.
    EXPECT_EQ(AScreenText::kSizeTextToBounds, -1);
    EXPECT_EQ(text.Typeface(), "Arial");
    EXPECT_EQ(text.TextStyle(), kTextStyleBold);
    EXPECT_FALSE(text.IsDragable());
    EXPECT_EQ(text.Identifier(), AScreenWidget::kNoIdentifier);
    EXPECT_EQ(text.Color(), kDisplayColorNavy);
    EXPECT_EQ(text.EraseColor(), kDisplayColorBlack);
    EXPECT_EQ(text.TextColor(), kDisplayColorWhite);
    EXPECT_FALSE(text.ShouldErase());
    EXPECT_TRUE(text.IsDirty());
}

TEST(AScreenText, ConstructorsAdoptTextJustificationAndParent)
{
    AScreenRect parent(ARect(0, 0, 100, 100), nullptr, kDisplayColorBlack);
    AScreenText plain(ARect(1, 2, 30, 12), "Kit", &parent);
    AScreenText centred(ARect(1, 20, 30, 12), "Pad", kJustifyCentred, &parent);
    EXPECT_EQ(plain.Text(), "Kit");
    EXPECT_EQ(plain.Justification(), kJustifyLeft);
    EXPECT_EQ(centred.Justification(), kJustifyCentred);
    // Both constructors register the widget with the parent, and the child list keeps construction
    // order.
    EXPECT_EQ(Children(parent), (std::vector<AScreenWidget*>{&plain, &centred}));
    EXPECT_EQ(plain.Parent(), &parent);
}

TEST(AScreenText, SettersBroadcastEveryTimeButSetDragableDoesNot)
{
    AScreenText text(ARect(5, 6, 50, 14), "same", nullptr);
    DirtyRectRecorder recorder;
    // The flag is cleared first so that the IsDirty check below shows the setters themselves
    // marked the widget.
    text.ClearDirty();

    text.SetText("same");
    text.SetJustification(kJustifyLeft);
    // -1 is kSizeTextToBounds, the default, so this call changes nothing either.
    text.SetTextSizeInPixels(-1);
    text.SetTextStyle(kTextStyleBold);
    text.SetTypeface("Arial");
    // Each of the five setters broadcasts the bounds once even though every value is unchanged,
    // giving five copies of (5, 6, 50, 14).
    EXPECT_EQ(recorder.CountOf(ARect(5, 6, 50, 14)), 5);
    EXPECT_TRUE(text.IsDirty());

    text.ClearDirty();
    recorder.Clear();
    // SetDragable changes the flag but neither dirties the widget nor broadcasts anything.
    text.SetDragable(true);
    EXPECT_TRUE(text.IsDragable());
    EXPECT_FALSE(text.IsDirty());
    EXPECT_EQ(recorder.Count(), 0);
}

TEST(AScreenText, CopyJoinsTheSourceParentAndTakesEverySetting)
{
    AScreenRect parent(ARect(0, 0, 200, 100), nullptr, kDisplayColorBlack);
    AScreenText source(ARect(10, 10, 80, 20), "Snare", kJustifyRight, &parent);
    source.SetTextSizeInPixels(14);
    source.SetTypeface("Liberation Sans");
    source.SetTextStyle(kTextStylePlain);
    source.SetDragable(true);
    source.SetIdentifier(-3);
    source.SetTextColor(kDisplayColorGold);

    // The copy joins the source's parent after the source, and it takes the bounds, text and every
    // setting changed above.
    AScreenText copy(source);
    EXPECT_EQ(copy.Parent(), &parent);
    EXPECT_EQ(Children(parent), (std::vector<AScreenWidget*>{&source, &copy}));
    EXPECT_EQ(copy.Bounds(), source.Bounds());
    EXPECT_EQ(copy.Text(), "Snare");
    EXPECT_EQ(copy.Justification(), kJustifyRight);
    EXPECT_EQ(copy.TextSizeInPixels(), 14);
    EXPECT_EQ(copy.Typeface(), "Liberation Sans");
    EXPECT_EQ(copy.TextStyle(), kTextStylePlain);
    EXPECT_TRUE(copy.IsDragable());
    EXPECT_EQ(copy.Identifier(), -3);
    EXPECT_EQ(copy.TextColor(), kDisplayColorGold);

    // Assignment takes the settings but not the parent.
    AScreenText target;
    target = source;
    EXPECT_EQ(target.Parent(), nullptr);
    EXPECT_EQ(target.Text(), "Snare");
    EXPECT_EQ(target.Bounds(), ARect(10, 10, 80, 20));
    // target is not added to the parent, so the parent still has only source and copy.
    EXPECT_EQ(parent.ChildCount(), 2);
}

TEST(AScreenText, DrawsItsTextTwoPixelsInFromLeftAndRight)
{
    struct Case
    {
        DisplayJustify justification;
        int height;
        bool threeD;
        ARect expected;
    };
    const ARect bounds(20, 30, 120, 24);
    // Bounds (20, 30, 120, 24) inset by two pixels on the left and right gives x 22 and width 116
    // for every justification. The 3D look also takes two pixels off the top and bottom, giving y
    // 32 and height 20.
    const Case cases[] = {
        {kJustifyLeft, 12, false, ARect(22, 30, 116, 24)},
        {kJustifyRight, 16, false, ARect(22, 30, 116, 24)},
        {kJustifyCentred, 10, false, ARect(22, 30, 116, 24)},
        {kJustifyCentredLeft, 14, true, ARect(22, 32, 116, 20)},
    };
    for (const Case& c : cases)
    {
        ADisplay display;
        ADisplay reference;
        AScreenText text(bounds, "Kick 909", c.justification, nullptr);
        text.SetTextSizeInPixels(c.height);
        text.SetHas3dLook(c.threeD);
        // The explicit height set above is what the reference must also use for the pixels to
        // match.
        text.Draw(display);
        // Drawing leaves the text widget clean.
        EXPECT_FALSE(text.IsDirty());

        // The reference draws the same widget without text, then the text where it belongs.
        AScreenText blank(bounds, "", c.justification, nullptr);
        blank.SetHas3dLook(c.threeD);
        blank.Draw(reference);
        // Arial is the widget's default typeface, which none of the cases change.
        DrawReference(reference, c.expected, "Kick 909", c.justification, c.height, "Arial");
        EXPECT_EQ(DifferingPixels(display, reference), 0) << "justification " << c.justification;
        ADisplay empty;
        // This guards against a vacuous pass: the rendered text must differ from a blank display.
        EXPECT_GT(DifferingPixels(display, empty), 0);
    }
}

TEST(AScreenText, KeepsTheDisplayStateAndUsesItsHeightWhenSizedToBounds)
{
    ADisplay display;
    ADisplay reference;
    display.SetTextHeight(20);
    display.SetJustification(kJustifyRight);
    // This state is captured so the typeface can be compared after drawing.
    const ADisplayState before = display.State();

    AScreenText text(ARect(10, 10, 200, 30), "Loud", nullptr);
    text.Draw(display);
    const ADisplayState after = display.State();
    // The widget is sized to its bounds by default, so it draws at the display's existing height
    // of 20. Afterwards the display's height and justification are as they were before the draw.
    EXPECT_EQ(after.fTextHeight, 20);
    EXPECT_EQ(after.fJustification, kJustifyRight);
    EXPECT_EQ(after.fTypeface, before.fTypeface);
    EXPECT_EQ(after.fColor, kDisplayColorNavy);  // the widget's colours stay applied

    // The reference uses the widget's left justification, the display's height of 20, and the
    // bounds (10, 10, 200, 30) inset two pixels on each side: x 12, width 196.
    DrawReference(reference, ARect(12, 10, 196, 30), "Loud", kJustifyLeft, 20, "Arial");
    EXPECT_EQ(DifferingPixels(display, reference), 0);
}

TEST(AScreenText, CleanTextDrawsNothing)
{
    ADisplay display;
    ADisplay untouched;
    AScreenText text(ARect(10, 10, 100, 20), "Nothing", nullptr);
    text.SetErase(true);
    text.SetEraseColor(kDisplayColorRed);
    text.ClearDirty();
    // The widget is clean, so Draw paints nothing, not even the red erase, and the display still
    // matches a fresh one.
    text.Draw(display);
    EXPECT_EQ(DifferingPixels(display, untouched), 0);
}

TEST(AScreenMultilineText, FitsIntoBoundsLessThreeAndLeavesItsSettingsOnTheDisplay)
{
    struct Case
    {
        bool selected;
        int frame;  // 0: not framed
        ARect expected;
    };
    const ARect bounds(50, 40, 200, 80);
    // Text fits in bounds (50, 40, 200, 80) inset three pixels on every side: (53, 43, 194, 74).
    // Selection takes one more pixel per side and a width-2 frame takes two. Both together give an
    // inset of 3 + 1 + 2 = 6: (56, 46, 188, 68).
    const Case cases[] = {
        {false, 0, ARect(53, 43, 194, 74)},
        {true, 0, ARect(54, 44, 192, 72)},
        {false, 2, ARect(55, 45, 190, 70)},
        {true, 2, ARect(56, 46, 188, 68)},
    };
    const std::string message = "The sample could not be loaded because the card was removed.";
    for (const Case& c : cases)
    {
        ADisplay display;
        // The typeface goes on the display, not the widget, because the multiline widget draws in
        // whatever typeface the display holds.
        display.SetTypeface("Liberation Sans");
        AScreenMultilineText text(bounds, message, kJustifyCentred, nullptr);
        text.SetTextSizeInPixels(15);
        if (c.frame > 0)
            text.Frame(true, c.frame);
        text.Select(c.selected);
        text.Draw(display);
        EXPECT_FALSE(text.IsDirty());
        const ADisplayState after = display.State();
        // Unlike AScreenText, the multiline widget leaves its own justification and height on the
        // display.
        EXPECT_EQ(after.fJustification, kJustifyCentred);
        EXPECT_EQ(after.fTextHeight, 15);
        EXPECT_EQ(after.fTypeface, "Liberation Sans");  // its own typeface is never set

        ADisplay reference;
        reference.SetTypeface("Liberation Sans");
        // The blank widget gets the same frame and selection, so the reference has the same border
        // pixels before the text is added.
        AScreenMultilineText blank(bounds, "", kJustifyCentred, nullptr);
        if (c.frame > 0)
            blank.Frame(true, c.frame);
        blank.Select(c.selected);
        blank.Draw(reference);
        DrawMultilineReference(reference, c.expected, message, kJustifyCentred, 15);
        EXPECT_EQ(DifferingPixels(display, reference), 0) << "selected " << c.selected << " frame " << c.frame;
    }
}

TEST(AIconAndText, LaysOutIconAndTextFromItsBounds)
{
    AIconAndText plain;
    EXPECT_EQ(plain.Bounds(), ARect(0, 0, 40, 16));
    // By default the icon is a square as tall as the cell at its left edge, and the text takes the
    // remaining 24 pixels.
    EXPECT_EQ(plain.Icon().Bounds(), ARect(0, 0, 16, 16));
    EXPECT_EQ(plain.TextPart().Bounds(), ARect(16, 0, 24, 16));
    EXPECT_EQ(plain.Indent(), 0);
    // The children are the icon, then the text part. const_cast is needed only because the
    // accessors return const references while the child list holds non-const pointers.
    EXPECT_EQ(Children(plain), (std::vector<AScreenWidget*>{
                                   const_cast<AImageWidget*>(&plain.Icon()), const_cast<AScreenText*>(&plain.TextPart())}));

    AIconAndText built(ARect(30, 40, 200, 16), nullptr);
    EXPECT_EQ(built.Icon().Bounds(), ARect(32, 40, 14, 16));
    EXPECT_EQ(built.TextPart().Bounds(), ARect(14, 40, 186, 16));

    AIconAndText cell(ARect(0, 0, 200, 16), nullptr);
    // With indent 10 the icon moves to x 12 (0 + 10 + 2) and becomes 18 by 18. The text starts at
    // 32, two pixels past the icon's right edge at 30.
    cell.SetIndent(10);
    EXPECT_EQ(cell.Icon().Bounds(), ARect(12, 0, 18, 18));
    EXPECT_EQ(cell.TextPart().Bounds(), ARect(32, 0, 186, 16));
    // SetBounds lays the parts out again. In a 20-high cell at x 100 the icon is 22 square at 112,
    // and the text starts at 136, two pixels past 112 + 22.
    cell.SetBounds(ARect(100, 50, 150, 20));
    EXPECT_EQ(cell.Icon().Bounds(), ARect(112, 50, 22, 22));
    EXPECT_EQ(cell.TextPart().Bounds(), ARect(136, 50, 132, 20));
}

TEST(AIconAndText, SettersForwardAndMarkAllThreeParts)
{
    AIconAndText cell(ARect(0, 20, 120, 16), nullptr);
    cell.SetIndent(0);
    DirtyRectRecorder recorder;
    cell.SetText("Kicks");
    EXPECT_EQ(cell.Text(), "Kicks");
    EXPECT_EQ(cell.TextPart().Text(), "Kicks");

    cell.SetTextSizeInPixels(11);
    EXPECT_EQ(cell.TextPart().TextSizeInPixels(), 11);
    cell.SetTextColor(kDisplayColorYellow);
    EXPECT_EQ(cell.TextPart().TextColor(), kDisplayColorYellow);
    // SetTextColor reaches the text part only; the cell's own text colour stays the default white.
    EXPECT_EQ(cell.TextColor(), kDisplayColorWhite);

    // An icon name that matches nothing is still stored and returned unchanged.
    cell.SetIcon(std::string("no such icon"));
    EXPECT_EQ(cell.IconName(), "no such icon");

    recorder.Clear();
    const_cast<AImageWidget&>(cell.Icon()).ClearDirty();
    const_cast<AScreenText&>(cell.TextPart()).ClearDirty();
    // All three flags are cleared first so the test can see that SetDirty on the cell marks the
    // cell, the icon and the text part.
    cell.ClearDirty();
    cell.SetDirty();
    EXPECT_TRUE(cell.IsDirty());
    EXPECT_TRUE(cell.Icon().IsDirty());
    EXPECT_TRUE(cell.TextPart().IsDirty());
    EXPECT_EQ(recorder.Count(), 3);
    // The broadcasts come in order: the cell first, then the icon, then the text part.
    EXPECT_EQ(recorder.fRects[0], cell.Bounds());
    EXPECT_EQ(recorder.fRects[1], cell.Icon().Bounds());
    EXPECT_EQ(recorder.fRects[2], cell.TextPart().Bounds());
}

TEST(AIconAndText, DrawsItsPartsOnlyWhenTheCellIsDirty)
{
    ADisplay display;
    ADisplay untouched;
    AIconAndText cell(ARect(10, 10, 150, 16), nullptr);
    cell.SetText("Hidden");
    cell.ClearDirty();
    cell.Draw(display);
    EXPECT_EQ(DifferingPixels(display, untouched), 0);
    // The text part is still dirty from SetText, yet nothing was painted, because the cell's own
    // clean flag decides whether any part draws.
    EXPECT_TRUE(cell.TextPart().IsDirty());

    cell.SetDirty();
    // Once the cell is dirty again, one Draw paints both parts and leaves all three clean.
    cell.Draw(display);
    EXPECT_FALSE(cell.IsDirty());
    EXPECT_FALSE(cell.TextPart().IsDirty());
    EXPECT_FALSE(cell.Icon().IsDirty());
    EXPECT_GT(DifferingPixels(display, untouched), 0);
}

TEST(AIconAndText, AssignmentCopiesContentButKeepsItsOwnParts)
{
    AScreenRect table(ARect(0, 0, 300, 200), nullptr, kDisplayColorBlack);
    AIconAndText source(ARect(10, 10, 200, 16), &table);
    source.SetText("Drum kits");
    source.SetIndent(4);
    source.SetIdentifier(-2);
    source.SetIcon(std::string("folder"));

    AIconAndText target;
    target = source;
    EXPECT_EQ(target.Text(), "Drum kits");
    EXPECT_EQ(target.IconName(), "folder");
    EXPECT_EQ(target.Indent(), 4);
    EXPECT_EQ(target.Identifier(), -2);
    EXPECT_EQ(target.Bounds(), ARect(10, 10, 200, 16));
    // The icon is laid out again from the copied indent: x 16 (10 + 4 + 2), size 18.
    EXPECT_EQ(target.Icon().Bounds(), ARect(16, 10, 18, 18));
    // The parts remain children of their own cell on both sides. The target is not joined to the
    // source's parent, unlike assignment of a plain AScreenWidget.
    EXPECT_EQ(target.Icon().Parent(), &target);
    EXPECT_EQ(target.TextPart().Parent(), &target);
    EXPECT_EQ(source.TextPart().Parent(), &source);
    EXPECT_EQ(target.Parent(), nullptr);
    EXPECT_TRUE(target.IsDirty());
}
