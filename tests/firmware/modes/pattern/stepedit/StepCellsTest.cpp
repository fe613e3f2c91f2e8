// The step grid's cells: note fills, ties, beat and bar marks and frame sides of a note cell,
// and the rounded pads of the pad header, read back as pixels.

#include "../screens/PatternScreenTestSupport.h"

#include "firmware/modes/pattern/stepedit/ANoteCell.h"
#include "firmware/modes/pattern/stepedit/APadCell.h"

#include <functional>

using namespace PatternScreenTest;

namespace
{
    // A 22 x 9 grid cell at (10, 10): frame slate blue, notes cyan, several red, background deep blue.
    ANoteCell GridCell()
    {
        // The tests show what each colour is used for: the note colour fills one note and draws
        // tie lines, red fills two or more notes, and deep blue is the erase colour.
        return ANoteCell(ARect(10, 10, 22, 9), nullptr, kDisplayColorSlateBlue, kDisplayColorCyan, kDisplayColorRed,
                         kDisplayColorDeepBlue);
    }

    // Paints the whole 60 x 40 display gold before the cell draws. Any pixel the cell leaves alone
    // stays gold and cannot be mistaken for one of the cell's own colours.
    ADisplay& Drawn(ADisplay& display, AScreenWidget& cell)
    {
        display.SetColor(kDisplayColorGold);
        display.FillRect(ARect(0, 0, 60, 40));
        cell.Draw(display);
        return display;
    }
}

TEST(NoteCell, TheNoteFillShowsOneOrSeveralNotes)
{
    // Zero notes leave the inner rectangle in the erase colour, one note fills it with the note
    // colour, and two or more fill it red.
    const struct
    {
        const char* what;
        int notes;
        DisplayColors fill;
    } rows[] = {{"empty", 0, kDisplayColorDeepBlue}, {"one", 1, kDisplayColorCyan}, {"two", 2, kDisplayColorRed}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        ANoteCell cell = GridCell();
        for (int i = 0; i < row.notes; ++i)
            cell.AddNote(ANoteCell::kNoTie);
        ADisplay display(ASize(60, 40));
        Drawn(display, cell);
        // Inner rectangle (12, 12, 19, 6).
        EXPECT_EQ(ARect(12, 12, 19, 6), cell.InnerRect());
        // All 19 × 6 = 114 inner pixels must show the row's fill.
        EXPECT_EQ(19 * 6, CountOf(display, ARect(12, 12, 19, 6), row.fill));
        EXPECT_TRUE(IsColour(display, 10, 15, kDisplayColorSlateBlue)); // left side
        EXPECT_TRUE(IsColour(display, 20, 10, kDisplayColorSlateBlue)); // top side
        // (31, 18) is the cell's bottom-right pixel. Only the left and top sides are framed by
        // default, so it shows the erase colour.
        EXPECT_TRUE(IsColour(display, 31, 18, kDisplayColorDeepBlue));   // no right or bottom side
    }
    ANoteCell cell = GridCell();
    cell.AddNote(ANoteCell::kTieToNext);
    cell.AddNote(ANoteCell::kTieToNext);
    // Clear must drop the notes and the tie state left by AddNote, so nothing cyan or red is drawn
    // anywhere in the cell's bounds.
    cell.Clear();
    EXPECT_EQ(0u, cell.NoteCount());
    EXPECT_EQ(ANoteCell::kNoTie, cell.Ties());
    ADisplay display(ASize(60, 40));
    Drawn(display, cell);
    EXPECT_EQ(0, CountOf(display, ARect(10, 10, 22, 9), kDisplayColorCyan));
    EXPECT_EQ(0, CountOf(display, ARect(10, 10, 22, 9), kDisplayColorRed));
}

TEST(NoteCell, TiesDrawALineAlongTheSecondRow)
{
    // The tie line is in the pen (note) colour at y = 11; its ends by kind.
    const struct
    {
        const char* what;
        std::vector<ANoteCell::NoteTie> ties;
        int from;
        int to;
    } rows[] = {
        {"none", {ANoteCell::kNoTie}, 0, 0},
        {"to next", {ANoteCell::kTieToNext}, 12, 32},
        {"from previous", {ANoteCell::kTieFromPrevious}, 10, 31},
        {"through", {ANoteCell::kTieThrough}, 10, 32},
        {"both ends", {ANoteCell::kTieToNext, ANoteCell::kTieFromPrevious}, 10, 32},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        ANoteCell cell = GridCell();
        // A to-next note followed by a from-previous note spans the same pixels as a through tie.
        for (ANoteCell::NoteTie tie : row.ties)
            cell.AddNote(tie);
        ADisplay display(ASize(60, 40));
        Drawn(display, cell);
        // Counting across the whole 60-pixel row proves the line stays within the cell's x 10..31.
        // To next covers 12..31 (20 pixels), from previous 10..30 (21), and through the full 22.
        EXPECT_EQ(row.to - row.from, CountOf(display, ARect(0, 11, 60, 1), kDisplayColorCyan));
        if (row.to > row.from)
        {
            EXPECT_TRUE(IsColour(display, row.from, 11, kDisplayColorCyan));
            EXPECT_TRUE(IsColour(display, row.to - 1, 11, kDisplayColorCyan));
        }
    }
}

TEST(NoteCell, MarksSitOnTheRightEdgeAndABarWinsOverABeat)
{
    // A beat mark takes one column from the fill (19 → 18) and a bar mark three (19 → 16); with
    // both flags set, the bar mark is drawn. In the mark's column, no mark leaves only the top
    // frame pixel, while a mark fills all 9 rows.
    const struct
    {
        const char* what;
        bool bar;
        bool beat;
        int fillWidth;
        int markPixels; // frame-coloured pixels in the mark's column x = 31
    } rows[] = {
        {"no mark", false, false, 19, 1},
        {"beat", false, true, 18, 9},
        {"bar", true, false, 16, 9},
        {"both", true, true, 16, 9},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        ANoteCell cell = GridCell();
        cell.SetBarStart(row.bar);
        cell.SetBeatStart(row.beat);
        cell.AddNote(ANoteCell::kNoTie);
        ADisplay display(ASize(60, 40));
        Drawn(display, cell);
        // One note fills with the note colour, 6 rows high, so fill width × 6 counts every cyan
        // pixel.
        EXPECT_EQ(row.fillWidth * 6, CountOf(display, ARect(10, 10, 22, 9), kDisplayColorCyan));
        EXPECT_EQ(row.markPixels, CountOf(display, ARect(31, 10, 1, 9), kDisplayColorSlateBlue));
        if (row.bar)
        {
            EXPECT_TRUE(IsColour(display, 30, 15, kDisplayColorSlateBlue)) << "three pixels wide";
        }
    }
}

TEST(NoteCell, ARightSideNarrowsTheFillAndSidesAloneDoNotRedraw)
{
    ANoteCell cell = GridCell();
    cell.SetFrameSides(ANoteCell::kFrameLeft | ANoteCell::kFrameTop | ANoteCell::kFrameRight);
    // A right side takes one column from the inner width, 19 → 18.
    EXPECT_EQ(18, cell.InnerRect().Width());
    cell.AddNote(ANoteCell::kNoTie);
    ADisplay display(ASize(60, 40));
    Drawn(display, cell);
    EXPECT_EQ(18 * 6, CountOf(display, ARect(10, 10, 22, 9), kDisplayColorCyan));
    // Draw clears the dirty flag, and a later change of frame sides does not set it again.
    EXPECT_FALSE(cell.IsDirty());
    cell.SetFrameSides(ANoteCell::kFrameLeft);
    EXPECT_FALSE(cell.IsDirty());

    // A default-built cell is 10 x 10 at the origin, with a deep-blue erase colour, a steel-blue
    // frame and left and top sides.
    const ANoteCell plain;
    EXPECT_EQ(ARect(0, 0, 10, 10), plain.Bounds());
    EXPECT_EQ(kDisplayColorDeepBlue, plain.EraseColor());
    EXPECT_EQ(kDisplayColorSteelBlue, plain.FrameColor());
    EXPECT_EQ(ANoteCell::kFrameLeft | ANoteCell::kFrameTop, plain.FrameSides());
}

TEST(PadCell, PadsAreRoundedOnTheirSideAndCarryTheirName)
{
    // A 32 x 9 header cell at x 35 on a slate-blue background: the body is (38, y + 1, 24, 8).
    const struct
    {
        const char* what;
        APadCell::PadDirection direction;
        int roundedRow;
        int squareRow;
    } rows[] = {
        {"up", APadCell::kPadDirectionUp, 11, 18},
        {"down", APadCell::kPadDirectionDown, 18, 11},
        {"neither", static_cast<APadCell::PadDirection>(5), -1, 11},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The body (38, 11, 24, 8) sits 3 pixels in from the cell's left and 1 down from its top.
        // Up rounds the top row 11 and down the bottom row 18; an unknown direction such as 5
        // rounds neither, so row 11 keeps its black corners.
        APadCell cell(ARect(35, 10, 32, 9), nullptr);
        cell.SetErase(true);
        // A slate-blue erase colour lets the cut-away corners be told apart from both the black
        // body and the gold backdrop.
        cell.SetEraseColor(kDisplayColorSlateBlue);
        cell.SetName("C#");
        cell.SetDirection(row.direction);
        ADisplay display(ASize(80, 40));
        Drawn(display, cell);
        EXPECT_EQ(ARect(38, 11, 24, 8), cell.Body());
        // The body's corner pixels of the rounded row take the background colour.
        if (row.roundedRow >= 0)
        {
            EXPECT_TRUE(IsColour(display, 38, row.roundedRow, kDisplayColorSlateBlue));
            EXPECT_TRUE(IsColour(display, 61, row.roundedRow, kDisplayColorSlateBlue));
        }
        EXPECT_TRUE(IsColour(display, 38, row.squareRow, kDisplayColorBlack));
        EXPECT_TRUE(IsColour(display, 61, row.squareRow, kDisplayColorBlack));
        // The name is drawn in white inside the body.
        EXPECT_GT(CountOf(display, ARect(41, 11, 18, 8), kDisplayColorWhite), 0);
        EXPECT_EQ("C#", cell.Name());
    }
}
