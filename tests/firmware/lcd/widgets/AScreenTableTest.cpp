/*
 * Tests AScreenTable, a fixed grid of cells of one widget type that Layout builds from a
 * prototype, and ATableRow, whose cells are indexed by one number. The cases cover row spacing
 * when the prototype has no height, and column placement from the widths and spacing. They also
 * cover the prototype settings each cell takes, out-of-range indices that throw
 * AImplementationException, and exclusive, remembered selection. Further cases cover column
 * setters, hit testing with and without absorbing clicks, drawing with clipping and selection
 * bands, framing, and removal from the parent. LayOut and Grid build the tables that several cases
 * share.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "base/errors/AImplementationException.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/widgets/AIconAndText.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenTable.h"
#include "firmware/lcd/widgets/AScreenText.h"

using WidgetTest::AllOf;
using WidgetTest::DirtyRectRecorder;
using WidgetTest::IsColour;

namespace
{
    // Per-row geometry read back from a one-column table, measured from the table's top.
    struct Rows
    {
        std::vector<int> tops;  // below the table's top
        std::vector<int> heights;
    };

    // Lays out R rows of one 100 pixel column in a table at y 5 and returns each row's offset and
    // height. A prototype height of 0 asks the table to share its own height among the rows.
    template <unsigned long R>
    Rows LayOut(int tableHeight, int prototypeHeight)
    {
        AScreenTable<AScreenText, R, 1> table(ARect(0, 5, 100, tableHeight), nullptr);
        AScreenText prototype(ARect(0, 5, 100, prototypeHeight), "", nullptr);
        const unsigned long widths[1] = {100};
        table.Layout(&prototype, widths, 1);
        Rows rows;
        for (unsigned long r = 0; r < R; ++r)
        {
            // Subtracting 5 makes each top relative to the table's top edge.
            rows.tops.push_back(table.CellAt(r, 0)->Bounds().Top() - 5);
            rows.heights.push_back(table.CellAt(r, 0)->Bounds().Height());
        }
        return rows;
    }

    // A 4 x 3 grid at (10, 10, 200, 100): rows 25 high at y 10, 35, 60, 85; columns 60 wide at
    // x 10, 71, 132.
    struct Grid
    {
        using Table = AScreenTable<AScreenText, 4, 3>;
        Grid() : table(ARect(10, 10, 200, 100), nullptr), prototype(ARect(10, 10, 50, 0), "", nullptr)
        {
            // Layout copies this identifier into every cell. Because the prototype has zero
            // height, the four rows each get 100 / 4 = 25 pixels, and the 60 pixel widths override
            // the prototype's 50.
            prototype.SetIdentifier(-7);
            const unsigned long widths[3] = {60, 60, 60};
            table.Layout(&prototype, widths, 1);
        }
        Table table;
        AScreenText prototype;
    };

    // Returns true only for an AImplementationException whose message contains the missing-cell
    // text. No throw, or another message, gives false, and other exception types pass through.
    bool ThrowsMissingCell(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const AImplementationException& e)
        {
            return std::string(e.what()).find("AScreenTable::Requested cell does not exist.") != std::string::npos;
        }
        return false;
    }
}

TEST(AScreenTable, ZeroHeightPrototypeSpreadsRowsOverTheTable)
{
    // The row height is the table height divided by the row count, rounded down, so four rows in
    // 26 pixels are each 6 high.
    const Rows four = LayOut<4>(26, 0);
    EXPECT_EQ(four.tops, (std::vector<int>{0, 6, 12, 19}));
    EXPECT_EQ(four.heights, (std::vector<int>(4, 6)));

    // Here each top is the row index times 200 / 13 (about 15.38), rounded down: row 3 sits at 46
    // and row 12 at 184.
    const Rows thirteen = LayOut<13>(200, 0);
    EXPECT_EQ(thirteen.tops, (std::vector<int>{0, 15, 30, 46, 61, 76, 92, 107, 123, 138, 153, 169, 184}));
    EXPECT_EQ(thirteen.heights, (std::vector<int>(13, 15)));

    EXPECT_EQ(LayOut<7>(150, 0).tops, (std::vector<int>{0, 21, 42, 64, 85, 107, 128}));
    EXPECT_EQ(LayOut<13>(240, 0).tops,
              (std::vector<int>{0, 18, 36, 55, 73, 92, 110, 129, 147, 166, 184, 203, 221}));
}

TEST(AScreenTable, PrototypeHeightFixesTheRowHeight)
{
    // A non-zero prototype height stacks the rows at that pitch, whatever the table's height.
    const Rows six = LayOut<6>(150, 20);
    EXPECT_EQ(six.tops, (std::vector<int>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(six.heights, (std::vector<int>(6, 20)));

    // Rows may run past the table's bottom.
    EXPECT_EQ(LayOut<3>(30, 16).tops, (std::vector<int>{0, 16, 32}));
}

TEST(AScreenTable, ColumnsStartAtThePrototypesLeftEdge)
{
    struct Case
    {
        int prototypeLeft;
        unsigned long widths[4];
        unsigned long spacing;
        int lefts[4];
    };
    // Each column starts at the previous left plus its width plus the spacing. In the first case
    // that gives 10, then 10 + 100 + 1 = 111, then 111 + 60 + 1 = 172.
    const Case cases[] = {
        {10, {100, 60, 60, 60}, 1, {10, 111, 172, 233}},
        {0, {41, 120, 53, 10}, 1, {0, 42, 163, 217}},
        {30, {41, 120, 53, 10}, 0, {30, 71, 191, 244}},
        {5, {20, 20, 20, 20}, 4, {5, 29, 53, 77}},
    };
    for (const Case& c : cases)
    {
        // The zero-height prototype splits the 40 pixel table into two rows 20 high.
        AScreenTable<AScreenText, 2, 4> table(ARect(0, 0, 300, 40), nullptr);
        AScreenText prototype(ARect(c.prototypeLeft, 0, 10, 0), "", nullptr);
        table.Layout(&prototype, c.widths, c.spacing);
        for (unsigned long row = 0; row < 2; ++row)
            for (unsigned long column = 0; column < 4; ++column)
            {
                const ARect& cell = table.CellAt(row, column)->Bounds();
                EXPECT_EQ(cell.Left(), c.lefts[column]) << "column " << column;
                EXPECT_EQ(cell.Width(), static_cast<int>(c.widths[column]));
                EXPECT_EQ(cell.Top(), static_cast<int>(row) * 20);
            }
    }
}

TEST(AScreenTable, CellsTakeThePrototypesSettingsAndJoinTheTable)
{
    AScreenRect screen(ARect(0, 0, 500, 240), nullptr, kDisplayColorBlack);
    AScreenTable<AScreenText, 2, 2> table(ARect(0, 0, 200, 40), &screen);
    AScreenText prototype(ARect(0, 0, 10, 0), "proto", kJustifyRight, nullptr);
    prototype.SetTextColor(kDisplayColorGold);
    prototype.SetIdentifier(12);

    // Before Layout the table has no cells among its children and answers hit tests itself.
    EXPECT_EQ(table.ChildCount(), 0);
    EXPECT_EQ(table.ScreenWidgetAtPoint(APoint(50, 10)), &table);

    const unsigned long widths[2] = {90, 90};
    table.Layout(&prototype, widths, 2);
    ASSERT_EQ(table.ChildCount(), 4);
    std::vector<AScreenWidget*> children(table.ChildrenStart(), table.ChildrenEnd());
    // Cells join the table row by row, in the order (0, 0), (0, 1), (1, 0), (1, 1).
    EXPECT_EQ(children, (std::vector<AScreenWidget*>{table.CellAt(0, 0), table.CellAt(0, 1), table.CellAt(1, 0),
                                                      table.CellAt(1, 1)}));
    for (AScreenWidget* child : children)
    {
        AScreenText* cell = static_cast<AScreenText*>(child);
        EXPECT_EQ(cell->Parent(), &table);
        EXPECT_EQ(cell->Text(), "proto");
        EXPECT_EQ(cell->Justification(), kJustifyRight);
        EXPECT_EQ(cell->TextColor(), kDisplayColorGold);
        EXPECT_EQ(cell->Identifier(), 12);
    }
    using Table = AScreenTable<AScreenText, 2, 2>;
    EXPECT_EQ(Table::NumRows(), 2u);
    EXPECT_EQ(Table::NumColumns(), 2u);
}

TEST(AScreenTable, OutOfRangeCoordinatesThrowBeforeAnythingChanges)
{
    Grid grid;
    Grid::Table& table = grid.table;
    // The last cell's column 2 sits at x 10 + 2 × 61 = 132 and its row 3 at y 10 + 3 × 25 = 85.
    EXPECT_EQ(table.CellAt(3, 2)->Bounds(), ARect(132, 85, 60, 25));
    EXPECT_TRUE(ThrowsMissingCell([&] { table.CellAt(4, 0); }));
    EXPECT_TRUE(ThrowsMissingCell([&] { table.CellAt(0, 3); }));
    // Converting -1 to unsigned long gives the largest value, which fails the range check as well.
    EXPECT_TRUE(ThrowsMissingCell([&] { table.CellAt(static_cast<unsigned long>(-1), 0); }));
    EXPECT_TRUE(ThrowsMissingCell([&] { table.SelectCell(0, 3, true); }));
    EXPECT_TRUE(ThrowsMissingCell([&] { table.SetTextColorForColumn(3, kDisplayColorRed); }));
    EXPECT_TRUE(ThrowsMissingCell([&] { table.SetJustificationForColumn(99, kJustifyCentred); }));
    EXPECT_TRUE(ThrowsMissingCell([&] { table.SetEraseColorForColumn(3, kDisplayColorRed); }));

    for (unsigned long row = 0; row < 4; ++row)
        for (unsigned long column = 0; column < 3; ++column)
            table.CellAt(row, column)->ClearDirty();
    DirtyRectRecorder recorder;
    // DirtyColumn throws before marking any cell dirty, so the recorder sees no rectangle.
    EXPECT_TRUE(ThrowsMissingCell([&] { table.DirtyColumn(3); }));
    EXPECT_EQ(recorder.Count(), 0);
    // The failed SelectCell leaves the selection at its initial 0, 0.
    EXPECT_EQ(table.SelectedRow(), 0u);
    EXPECT_EQ(table.SelectedColumn(), 0u);
    EXPECT_NO_THROW(table.Deselect());

    // A bare row returns nullptr for an index past its end instead of throwing, and its spacing
    // defaults to 1.
    ATableRow<AScreenText, 3> row;
    EXPECT_NE(row.CellAt(2), nullptr);
    EXPECT_EQ(row.CellAt(3), nullptr);
    EXPECT_EQ(row.Spacing(), 1u);
}

TEST(AScreenTable, SelectionIsExclusiveAndRemembered)
{
    AScreenTable<AScreenText, 3, 1> table(ARect(0, 0, 100, 60), nullptr);
    AScreenText prototype(ARect(0, 0, 100, 0), "", nullptr);
    const unsigned long widths[1] = {100};
    table.Layout(&prototype, widths, 1);

    table.SelectCell(1, 0, true);
    // Selecting a second cell clears the first.
    table.SelectCell(2, 0, true);
    EXPECT_FALSE(table.CellAt(1, 0)->Selected());
    EXPECT_TRUE(table.CellAt(2, 0)->Selected());

    // Deselecting a cell that is not the selected one leaves the selection alone.
    table.SelectCell(1, 0, false);
    EXPECT_TRUE(table.CellAt(2, 0)->Selected());
    unsigned long row = 9;
    unsigned long column = 9;
    table.SelectedCell(row, column);
    EXPECT_EQ(row, 2u);
    EXPECT_EQ(column, 0u);

    // Deselect clears the cell's flag but keeps the remembered row.
    table.Deselect();
    EXPECT_FALSE(table.CellAt(2, 0)->Selected());
    EXPECT_EQ(table.SelectedRow(), 2u);

    // Selecting marks every cell dirty.
    for (unsigned long r = 0; r < 3; ++r)
        table.CellAt(r, 0)->ClearDirty();
    // Selecting marks every cell dirty, not only the two whose state changed.
    table.SelectCell(0, 0, true);
    for (unsigned long r = 0; r < 3; ++r)
        EXPECT_TRUE(table.CellAt(r, 0)->IsDirty());
}

TEST(AScreenTable, SelectingBeforeLayoutOnlyRemembers)
{
    AScreenTable<AScreenText, 2, 2> table(ARect(0, 0, 100, 60), nullptr);
    // Before Layout the selection is stored, but no cell is marked as selected.
    table.SelectCell(1, 1, true);
    EXPECT_EQ(table.SelectedRow(), 1u);
    EXPECT_EQ(table.SelectedColumn(), 1u);
    for (unsigned long r = 0; r < 2; ++r)
        for (unsigned long c = 0; c < 2; ++c)
            EXPECT_FALSE(table.CellAt(r, c)->Selected());
}

TEST(AScreenTable, ColumnOperationsTouchOneColumn)
{
    Grid grid;
    Grid::Table& table = grid.table;
    table.SetEraseColorForColumn(1, kDisplayColorRed);
    table.SetTextColorForColumn(2, kDisplayColorGold);
    table.SetJustificationForColumn(0, kJustifyCentred);
    for (unsigned long row = 0; row < 4; ++row)
    {
        EXPECT_EQ(table.CellAt(row, 1)->EraseColor(), kDisplayColorRed);
        // Untouched columns keep the defaults: black erase, white text and left justification.
        EXPECT_EQ(table.CellAt(row, 0)->EraseColor(), kDisplayColorBlack);
        EXPECT_EQ(table.CellAt(row, 2)->TextColor(), kDisplayColorGold);
        EXPECT_EQ(table.CellAt(row, 1)->TextColor(), kDisplayColorWhite);
        EXPECT_EQ(table.CellAt(row, 0)->Justification(), kJustifyCentred);
        EXPECT_EQ(table.CellAt(row, 2)->Justification(), kJustifyLeft);
    }

    for (unsigned long row = 0; row < 4; ++row)
        for (unsigned long column = 0; column < 3; ++column)
            table.CellAt(row, column)->ClearDirty();
    DirtyRectRecorder recorder;
    // Each dirtied cell reports its own rectangle, top row first.
    table.DirtyColumn(2);
    EXPECT_EQ(recorder.fRects, (std::vector<ARect>{ARect(132, 10, 60, 25), ARect(132, 35, 60, 25),
                                                   ARect(132, 60, 60, 25), ARect(132, 85, 60, 25)}));

    recorder.Clear();
    // Changing the selection colour dirties all twelve cells, running down each column before
    // moving to the next.
    table.SetCellSelectionColor(kDisplayColorYellow);
    ASSERT_EQ(recorder.Count(), 12);
    EXPECT_EQ(recorder.fRects[0], table.CellAt(0, 0)->Bounds());
    EXPECT_EQ(recorder.fRects[1], table.CellAt(1, 0)->Bounds());
    EXPECT_EQ(recorder.fRects[4], table.CellAt(0, 1)->Bounds());
    EXPECT_EQ(table.CellAt(3, 2)->SelectionColor(), kDisplayColorYellow);
}

TEST(AScreenTable, AbsorbingTableAnswersWithTheCellUnderThePoint)
{
    AScreenTable<AIconAndText, 2, 1> table(ARect(0, 0, 200, 40), nullptr);
    AIconAndText prototype(ARect(0, 0, 150, 16), nullptr);
    const unsigned long widths[1] = {150};
    table.Layout(&prototype, widths, 1);
    AIconAndText* first = table.CellAt(0, 0);
    ASSERT_EQ(first->Bounds(), ARect(0, 0, 150, 16));

    // On the text part inside the cell: the cell itself.
    EXPECT_EQ(table.ScreenWidgetAtPoint(APoint(60, 8)), first);
    EXPECT_EQ(table.ScreenWidgetAtPoint(APoint(60, 24)), table.CellAt(1, 0));
    // Right of the cells and below the rows: the table; outside it: nothing.
    EXPECT_EQ(table.ScreenWidgetAtPoint(APoint(180, 8)), &table);
    EXPECT_EQ(table.ScreenWidgetAtPoint(APoint(60, 38)), &table);
    EXPECT_EQ(table.ScreenWidgetAtPoint(APoint(201, 8)), nullptr);
    EXPECT_EQ(table.ScreenWidgetAtPoint(APoint(0, 8)), nullptr);
    // Hidden cells are still hit.
    first->SetVisible(false);
    EXPECT_EQ(table.ScreenWidgetAtPoint(APoint(60, 8)), first);

    // Not absorbing: the ordinary search reaches the part inside the cell.
    first->SetVisible(true);
    table.SetAbsorbsAllClicks(false);
    EXPECT_FALSE(table.AbsorbsAllClicks());
    EXPECT_EQ(table.ScreenWidgetAtPoint(APoint(60, 8)), &first->TextPart());
    // With absorbing off, a hidden cell is skipped and the table answers instead.
    first->SetVisible(false);
    EXPECT_EQ(table.ScreenWidgetAtPoint(APoint(60, 8)), &table);
}

TEST(AScreenTable, DrawsCellsClippedAndTheHighlightEveryTime)
{
    ADisplay display;
    AScreenTable<AScreenText, 4, 3> table(ARect(10, 10, 200, 100), nullptr);
    AScreenText prototype(ARect(10, 10, 50, 0), "", nullptr);
    prototype.SetErase(true);
    prototype.SetEraseColor(kDisplayColorRed);
    const unsigned long widths[3] = {60, 60, 100};  // the last column runs 1 pixel past the table
    table.Layout(&prototype, widths, 1);
    table.SelectCell(2, 1, true);
    table.ShowRowAndColumnAsSelected(true);
    table.Draw(display);
    // The table stays dirty after drawing, so it redraws on every pass, while its drawn cells
    // become clean.
    EXPECT_TRUE(table.IsDirty());

    // Cells in their erase colour, clipped at the table's right edge (x 210).
    EXPECT_TRUE(AllOf(display, ARect(12, 12, 50, 20), kDisplayColorRed));
    EXPECT_TRUE(AllOf(display, ARect(209, 12, 1, 20), kDisplayColorRed));
    // The third column, laid out from 132 to 232, is cut off at the table's right edge at 210.
    EXPECT_TRUE(AllOf(display, ARect(210, 10, 30, 100), kDisplayColorBlack));
    // Nothing below the table.
    EXPECT_TRUE(AllOf(display, ARect(10, 110, 200, 1), kDisplayColorBlack));

    // Row band: the table's left edge and width - 1 at the selected cell's top and height.
    EXPECT_TRUE(IsColour(display, 150, 60, kDisplayColorBrightGreen));
    // The selected cell (2, 1) lies at (71, 60, 60, 25), so the row band covers y 60 to 84 and x
    // 10 to 208.
    EXPECT_TRUE(IsColour(display, 150, 84, kDisplayColorBrightGreen));
    EXPECT_TRUE(IsColour(display, 10, 72, kDisplayColorBrightGreen));
    EXPECT_TRUE(IsColour(display, 208, 72, kDisplayColorBrightGreen));
    // Column band: the cell's left edge and width at the table's top and height - 1.
    EXPECT_TRUE(IsColour(display, 71, 20, kDisplayColorBrightGreen));
    // The column band covers x 71 to 130 and y 10 to 108.
    EXPECT_TRUE(IsColour(display, 130, 20, kDisplayColorBrightGreen));
    EXPECT_TRUE(IsColour(display, 100, 10, kDisplayColorBrightGreen));
    EXPECT_TRUE(IsColour(display, 100, 108, kDisplayColorBrightGreen));
    // The selected cell's own frame lies over the bands.
    EXPECT_TRUE(IsColour(display, 100, 60, kDisplayColorWhite));
    EXPECT_TRUE(IsColour(display, 71, 72, kDisplayColorWhite));

    // A second drawing redraws the highlight but not the clean cells.
    display.Erase(kDisplayColorBlack);
    // Only the table redraws: the bands come back, but the clean red cells do not.
    table.Draw(display);
    EXPECT_TRUE(IsColour(display, 150, 60, kDisplayColorBrightGreen));
    EXPECT_TRUE(IsColour(display, 100, 10, kDisplayColorBrightGreen));
    EXPECT_TRUE(AllOf(display, ARect(12, 12, 50, 20), kDisplayColorBlack));

    // The highlight follows the remembered cell even when it is deselected.
    table.Deselect();
    display.Erase(kDisplayColorBlack);
    table.Draw(display);
    EXPECT_TRUE(IsColour(display, 150, 60, kDisplayColorBrightGreen));
}

TEST(AScreenTable, FramedTableDrawsItsFrameOnEveryDrawing)
{
    ADisplay display;
    AScreenTable<AScreenText, 2, 1> table(ARect(20, 20, 100, 50), nullptr);
    AScreenText prototype(ARect(20, 20, 100, 0), "", nullptr);
    const unsigned long widths[1] = {100};
    table.Layout(&prototype, widths, 0);
    table.Frame(true, 1);
    table.SetFrameColor(kDisplayColorGold);
    // The frame lands on the table's outer columns at x 20 and 119.
    table.Draw(display);
    EXPECT_TRUE(IsColour(display, 20, 40, kDisplayColorGold));
    display.Erase(kDisplayColorBlack);
    // Because the table stays dirty, the frame reappears after the display is erased.
    table.Draw(display);
    EXPECT_TRUE(IsColour(display, 20, 40, kDisplayColorGold));
    EXPECT_TRUE(IsColour(display, 119, 40, kDisplayColorGold));
}

TEST(AScreenTable, DestroyingTheTableLeavesItsParentClean)
{
    AScreenRect screen(ARect(0, 0, 500, 240), nullptr, kDisplayColorBlack);
    {
        // The table becomes the screen's single child, and its seven cells are children of the
        // table rather than of the screen.
        AScreenTable<AIconAndText, 7, 1> table(ARect(0, 30, 300, 150), &screen);
        AIconAndText prototype(ARect(0, 30, 300, 0), nullptr);
        const unsigned long widths[1] = {300};
        table.Layout(&prototype, widths, 1);
        EXPECT_EQ(table.ChildCount(), 7);
        EXPECT_EQ(screen.ChildCount(), 1);
    }
    // Leaving the scope removes the table from the screen's children.
    EXPECT_EQ(screen.ChildCount(), 0);
}

TEST(AScreenTable, CopiedRowTakesTheGeometryOfTheSource)
{
    ATableRow<AScreenText, 3> source;
    AScreenText prototype(ARect(7, 0, 10, 12), "x", nullptr);
    const unsigned long widths[3] = {20, 30, 40};
    // With top 50 and spacing 5, the cells sit at x 7, 7 + 20 + 5 = 32 and 32 + 30 + 5 = 67.
    source.Layout(&prototype, 50, widths, 5);
    EXPECT_EQ(source.CellAt(2)->Bounds(), ARect(67, 50, 40, 12));

    // The copy keeps each cell's width, height, top and text, but its spacing is 1. Its cells
    // start at 67, the source's last left edge, and follow at 67 + 20 + 1 = 88 and 88 + 30 + 1 =
    // 119.
    ATableRow<AScreenText, 3> copy(source);
    EXPECT_EQ(copy.Spacing(), 1u);
    EXPECT_EQ(copy.CellAt(0)->Bounds(), ARect(67, 50, 20, 12));
    EXPECT_EQ(copy.CellAt(1)->Bounds(), ARect(88, 50, 30, 12));
    EXPECT_EQ(copy.CellAt(2)->Bounds(), ARect(119, 50, 40, 12));
    EXPECT_EQ(copy.CellAt(1)->Text(), "x");
}
