/*
 * Tests the small pad widget: a block with a triangular pointer tab at the top or bottom, and
 * three children for the pad number, its note letter and its group image. The pad number picks a
 * note name from a twelve-note list. A new colour or a change to the note-letter flag shows only
 * at the next dirty draw, while a group change marks the pad dirty. Drawing checks compare pixel
 * colours in the block, the tab and the note row.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/widgets/AMiniPad.h"

using WidgetTest::AllOf;
using WidgetTest::CountOf;
using WidgetTest::IsColour;

TEST(AMiniPad, LaysOutBlockTabTextsAndIconForEitherPointer)
{
    struct Case
    {
        bool pointerAtBottom;
        ARect block, tab, number, note, image;
    };
    // With the pointer at the top, the 7-pixel tab sits above a 33-pixel square block. With it at
    // the bottom, the block moves to y 0, the tab to y 33, and the texts and image move up 5
    // pixels.
    const Case cases[] = {
        {false, ARect(0, 7, 33, 33), ARect(0, 0, 33, 7), ARect(0, 7, 20, 10), ARect(0, 28, 33, 10),
         ARect(2, 19, 29, 22)},
        {true, ARect(0, 0, 33, 33), ARect(0, 33, 33, 7), ARect(0, 2, 20, 10), ARect(0, 23, 33, 10),
         ARect(2, 14, 29, 22)},
    };
    for (const Case& c : cases)
    {
        // The third argument is the pad number.
        AMiniPad pad(ARect(0, 0, 33, 40), 3, c.pointerAtBottom, nullptr);
        EXPECT_EQ(pad.BlockBounds(), c.block);
        EXPECT_EQ(pad.TabBounds(), c.tab);
        EXPECT_EQ(pad.NumberText().Bounds(), c.number);
        EXPECT_EQ(pad.NoteText().Bounds(), c.note);
        EXPECT_EQ(pad.GroupImage().Bounds(), c.image);
        EXPECT_EQ(pad.ChildCount(), 3);
    }
}

TEST(AMiniPad, TextsAndColoursStartAsThePadShowsThem)
{
    AMiniPad pad(ARect(10, 10, 33, 40), 4, false, nullptr);
    EXPECT_EQ(pad.NumberText().Text(), "4");
    // Pad 4 shows "E", counting from C at 0.
    EXPECT_EQ(pad.NoteText().Text(), "E");
    EXPECT_EQ(pad.NoteText().Justification(), kJustifyRight);
    EXPECT_EQ(pad.NumberText().TextSizeInPixels(), 10);
    EXPECT_EQ(pad.NoteText().TextSizeInPixels(), 10);
    EXPECT_EQ(pad.NumberText().TextColor(), kDisplayColorGray);
    EXPECT_EQ(pad.NoteText().TextColor(), kDisplayColorGray);
    EXPECT_TRUE(pad.NumberText().ShouldErase());
    EXPECT_EQ(pad.NumberText().EraseColor(), kDisplayColorDeepBlue);
    EXPECT_EQ(pad.PadColor(), kDisplayColorDeepBlue);
    EXPECT_EQ(pad.GroupImage().ImageName(), "piano");
    EXPECT_FALSE(pad.DrawsNoteLetter());
}

TEST(AMiniPad, PadNumbersPickTheirNoteLetter)
{
    struct Case
    {
        int number;
        const char* shown;
        const char* letter;
    };
    // Numbers 0 to 11 name the notes, with 10 as "A#" and 11 as "B". Numbers 12, 13 and -3 all
    // give "C", so values outside that range do not wrap.
    const Case cases[] = {{0, "0", "C"}, {1, "1", "C#"}, {11, "11", "B"}, {12, "12", "C"}, {13, "13", "C"},
                          {-3, "-3", "C"}, {10, "10", "A#"}};
    // One pad is reused, and each SetPadNumber marks it dirty.
    AMiniPad pad(ARect(0, 0, 33, 40), 12, false, nullptr);
    for (const Case& c : cases)
    {
        pad.SetPadNumber(c.number);
        EXPECT_EQ(pad.NumberText().Text(), c.shown);
        EXPECT_EQ(pad.NoteText().Text(), c.letter) << c.number;
        EXPECT_TRUE(pad.IsDirty());
    }
}

TEST(AMiniPad, ColourAndNoteLetterWaitForTheNextRedraw)
{
    AMiniPad pad(ARect(0, 0, 33, 40), 2, false, nullptr);
    ADisplay display;
    pad.Draw(display);
    // The new colour reaches the number text's erase colour at once but marks nothing, so the
    // display keeps the old deep blue.
    pad.SetColor(kDisplayColorRed);
    pad.SetDrawNoteLetter(true);
    EXPECT_FALSE(pad.IsDirty());
    EXPECT_EQ(pad.NumberText().EraseColor(), kDisplayColorRed);
    EXPECT_TRUE(AllOf(display, ARect(25, 20, 8, 5), kDisplayColorDeepBlue));

    // SetGroup marks both the pad and the number text dirty, so the next draw shows the red.
    pad.SetGroup("kicks");
    EXPECT_EQ(pad.GroupImage().ImageName(), "kicks");
    EXPECT_TRUE(pad.IsDirty());
    EXPECT_TRUE(pad.NumberText().IsDirty());
    pad.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(31, 20, 2, 5), kDisplayColorRed));
}

TEST(AMiniPad, DrawsBlockAndPointerInThePadColour)
{
    ADisplay display;
    AMiniPad up(ARect(0, 0, 33, 40), 1, false, nullptr);
    up.Draw(display);
    EXPECT_FALSE(up.IsDirty());
    // The rightmost two columns of the block show the pad colour.
    EXPECT_TRUE(AllOf(display, ARect(31, 7, 2, 33), kDisplayColorDeepBlue));
    // The tab: apex at (16, 0), base along y 7.
    EXPECT_TRUE(AllOf(display, ARect(14, 3, 5, 4), kDisplayColorDeepBlue));
    // The corners beside the tab's apex stay black.
    EXPECT_TRUE(IsColour(display, 1, 1, kDisplayColorBlack));
    EXPECT_TRUE(IsColour(display, 31, 1, kDisplayColorBlack));
    // The note letter stays hidden.
    EXPECT_EQ(CountOf(display, ARect(0, 28, 33, 10), kDisplayColorDeepBlue), 33 * 10);

    ADisplay bottom;
    AMiniPad down(ARect(0, 0, 33, 40), 1, true, nullptr);
    down.SetDrawNoteLetter(true);
    down.Draw(bottom);
    EXPECT_TRUE(AllOf(bottom, ARect(31, 0, 2, 33), kDisplayColorDeepBlue));
    EXPECT_TRUE(AllOf(bottom, ARect(14, 33, 5, 4), kDisplayColorDeepBlue));
    EXPECT_TRUE(IsColour(bottom, 1, 38, kDisplayColorBlack));
    // The note letter "C#" is drawn right-justified in its row.
    EXPECT_LT(CountOf(bottom, ARect(0, 23, 33, 10), kDisplayColorDeepBlue), 33 * 10);
}
