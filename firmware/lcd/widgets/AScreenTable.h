#pragma once

#include <vector>

#include "base/errors/AImplementationException.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/widgets/AScreenWidget.h"
#include "firmware/lcd/widgets/ATableRow.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"
#include "firmware/lcd/display/DisplayJustify.h"

// The LCD's grid widget: Rows rows of Cols cells of one widget type, held by value and laid
// out once from a prototype cell. Owners address cells by (row, column), select one, recolour
// or re-justify whole columns and refill the cells themselves; the table never scrolls.
// It draws its cells clipped to its bounds, can frame the selected cell's row and column, and
// turns a click anywhere in a cell into that cell. A coordinate out of range throws
// AImplementationException before anything changes.
template <class Cell, unsigned long Rows, unsigned long Cols>
class AScreenTable : public AScreenWidget
{
    static_assert(Rows > 0 && Cols > 0, "a table needs at least one row and one column");

public:
    using Row = ATableRow<Cell, Cols>;

    AScreenTable(const ARect& bounds, AScreenWidget* parent)
        : AScreenWidget(bounds, parent, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite), fRows(Rows)
    {
    }

    ~AScreenTable() override
    {
        for (Row& row : fRows)
            for (unsigned long column = 0; column < Cols; ++column)
                RemoveChild(row.CellAt(column));
    }

    AScreenTable(const AScreenTable&) = delete;
    AScreenTable& operator=(const AScreenTable&) = delete;

    static unsigned long NumRows() { return Rows; }
    static unsigned long NumColumns() { return Cols; }

    // Places every cell from the prototype: a prototype of height 0 spreads the rows over the
    // table's height, any other height fixes the row height. Then the cells become the table's
    // children and group members. Owners call it once. Needs a prototype and Cols widths.
    void Layout(Cell* prototype, const unsigned long* widths, unsigned long spacing)
    {
        if (prototype == nullptr || widths == nullptr)
            return;
        int height = prototype->Bounds().Height();
        float fraction = 0.0f;
        if (height == 0)
        {
            const unsigned long tableHeight = Bounds().Height() > 0 ? static_cast<unsigned long>(Bounds().Height()) : 0;
            height = static_cast<int>(tableHeight / Rows);
            fraction = static_cast<float>(tableHeight) / static_cast<float>(Rows) - static_cast<float>(height);
        }
        EnforceRowHeight(prototype, height);
        Format(prototype, widths, spacing, fraction);
        GroupWidgets();
    }

    Cell* CellAt(unsigned long row, unsigned long column) const
    {
        if (row >= Rows || column >= Cols)
            throw AImplementationException("AScreenTable::Requested cell does not exist.");
        return fRows[row].CellAt(column);
    }

    // With select true the cell becomes the group's only selected member and its place is
    // remembered; with false only that cell is deselected.
    void SelectCell(unsigned long row, unsigned long column, bool select)
    {
        Cell* cell = CellAt(row, column);
        if (select)
        {
            fGroup.SelectWidget(cell);
            fSelectedRow = row;
            fSelectedColumn = column;
        }
        else
        {
            cell->Select(false);
        }
    }

    void Deselect() { SelectCell(fSelectedRow, fSelectedColumn, false); }

    void SelectedCell(unsigned long& row, unsigned long& column) const
    {
        row = fSelectedRow;
        column = fSelectedColumn;
    }
    unsigned long SelectedRow() const { return fSelectedRow; }
    unsigned long SelectedColumn() const { return fSelectedColumn; }

    // Takes effect at the table's next drawing.
    void ShowRowAndColumnAsSelected(bool show) { fShowRowAndColumn = show; }
    bool ShowsRowAndColumnAsSelected() const { return fShowRowAndColumn; }

    bool AbsorbsAllClicks() const { return fAbsorbsAllClicks; }
    void SetAbsorbsAllClicks(bool absorbs) { fAbsorbsAllClicks = absorbs; }

    // Every cell, column 0 first, each column top row first.
    void SetCellSelectionColor(DisplayColors color)
    {
        for (unsigned long column = 0; column < Cols; ++column)
            ApplyToColumn(column, [color](Cell* cell) { cell->SetSelectionColor(color); });
    }

    void SetEraseColorForColumn(unsigned long column, DisplayColors color)
    {
        ApplyToColumn(column, [color](Cell* cell) { cell->SetEraseColor(color); });
    }

    void SetTextColorForColumn(unsigned long column, DisplayColors color)
    {
        ApplyToColumn(column, [color](Cell* cell) { cell->SetTextColor(color); });
    }

    void SetJustificationForColumn(unsigned long column, DisplayJustify justification)
    {
        ApplyToColumn(column, [justification](Cell* cell) { cell->SetJustification(justification); });
    }

    void DirtyColumn(unsigned long column)
    {
        ApplyToColumn(column, [](Cell* cell) { cell->SetDirty(); });
    }

    // Applies the operation to the cell of each row of the column, top row first.
    template <class F>
    void ApplyToColumn(unsigned long column, const F& operation)
    {
        for (unsigned long row = 0; row < Rows; ++row)
            operation(CellAt(row, column));
    }

    // Draws while the table is dirty, which it stays: its own frame and highlight are drawn
    // anew every time, the cells only when they are dirty themselves.
    void Draw(ADisplay& display) override
    {
        if (!IsDirty())
            return;
        AScreenWidget::Draw(display);
        display.SaveClipRegion();
        display.ReduceClipRegion(Bounds());
        fGroup.Draw(display);
        DrawSelectionFrame(display);
        if (fShowRowAndColumn)
            DrawRowAndColumnSelection(display);
        display.RestoreSavedClipRegion();
    }

    // An absorbing table answers with the first child whose bounds contain the point (without
    // looking inside it or at visibility), or itself; outside its bounds with null.
    AScreenWidget* ScreenWidgetAtPoint(const APoint& point) const override
    {
        if (!fAbsorbsAllClicks)
            return AScreenWidget::ScreenWidgetAtPoint(point);
        if (!Bounds().Contains(point))
            return nullptr;
        for (auto child = ChildrenStart(); child != ChildrenEnd(); ++child)
            if ((*child)->Bounds().Contains(point))
                return *child;
        return const_cast<AScreenTable*>(this);
    }

protected:
    void EnforceRowHeight(Cell* cell, int height)
    {
        const ARect& bounds = cell->Bounds();
        cell->SetBounds(ARect(bounds.Left(), bounds.Top(), bounds.Width(), height));
    }

    // Row tops from the table's top; the fraction of a pixel lost per row gathers into
    // one-pixel gaps between rows.
    void Format(Cell* prototype, const unsigned long* widths, unsigned long spacing, float fraction)
    {
        const int height = prototype->Bounds().Height();
        int y = Bounds().Top();
        float accumulator = 0.0f;
        for (unsigned long row = 0; row < Rows; ++row)
        {
            accumulator += fraction;
            int advance = height;
            if (row + 1 < Rows && accumulator > 1.0f)
            {
                advance = height + 1;
                accumulator -= 1.0f;
            }
            EnforceRowHeight(prototype, height);
            fRows[row].Layout(prototype, y, widths, spacing);
            y += advance;
        }
    }

    void GroupWidgets()
    {
        for (Row& row : fRows)
            for (unsigned long column = 0; column < Cols; ++column)
            {
                Cell* cell = row.CellAt(column);
                AddChild(cell);
                fGroup.AddWidget(cell);
            }
    }

    void DrawRowAndColumnSelection(ADisplay& display)
    {
        Cell* cell = CellAt(fSelectedRow, fSelectedColumn);
        const ARect selected = cell->Bounds();
        const ARect& table = Bounds();
        const ADisplayState saved = display.State();
        display.SetColor(kDisplayColorBrightGreen);
        display.SetLineWidth(1);
        display.FrameRect(ARect(table.Left(), selected.Top(), table.Width() - 1, selected.Height()));
        display.FrameRect(ARect(selected.Left(), table.Top(), selected.Width(), table.Height() - 1));
        display.SetState(saved);
        cell->DrawSelectionFrame(display);
    }

private:
    std::vector<Row> fRows;
    AWidgetGroup fGroup;
    unsigned long fSelectedRow = 0;
    unsigned long fSelectedColumn = 0;
    bool fShowRowAndColumn = false;
    bool fAbsorbsAllClicks = true;
};
