#pragma once

#include "firmware/lcd/display/APoint.h"
#include "firmware/lcd/display/ARect.h"
#include "firmware/lcd/display/ASize.h"

// One row of an AScreenTable: Cols cells held by value, column 0 first, and the spacing in
// pixels between one cell's right edge and the next cell's left edge.
template <class Cell, unsigned long Cols>
class ATableRow
{
    static_assert(Cols > 0, "a table row needs at least one column");

public:
    // Cols default cells, spacing 1.
    ATableRow() = default;
    // A new row laid out again from the other row's geometry.
    ATableRow(const ATableRow& other) { *this = other; }

    // Lays this row out again from the other's geometry: the other's last cell is the prototype
    // of every cell, its first cell's top the row's top, and each cell takes the width of the
    // other's cell in the same column. The row keeps its own spacing.
    ATableRow& operator=(const ATableRow& other)
    {
        if (this == &other)
            return *this;
        unsigned long widths[Cols];
        for (unsigned long column = 0; column < Cols; ++column)
            widths[column] = static_cast<unsigned long>(other.fCells[column].Bounds().Width());
        Cell* prototype = const_cast<Cell*>(&other.fCells[Cols - 1]);
        Layout(prototype, other.fCells[0].Bounds().Top(), widths, fSpacing);
        return *this;
    }

    // The cell of that column, or null for a column of Cols or more.
    Cell* CellAt(unsigned long column) const
    {
        if (column >= Cols)
            return nullptr;
        return const_cast<Cell*>(&fCells[column]);
    }

    // Stores the spacing, then copies the prototype into every cell, placing the cells from the
    // prototype's left edge at top y with the given widths. Without a prototype or widths only
    // the spacing is stored.
    void Layout(Cell* prototype, int y, const unsigned long* widths, unsigned long spacing)
    {
        fSpacing = spacing;
        if (prototype == nullptr || widths == nullptr)
            return;
        APoint pen(prototype->Bounds().Left(), y);
        for (unsigned long column = 0; column < Cols; ++column)
        {
            Cell& cell = fCells[column];
            if (&cell != prototype)
                cell = *prototype;
            const int width = static_cast<int>(widths[column]);
            SetOriginAndWidth(&cell, pen, width);
            pen.fX += width + static_cast<int>(spacing);
        }
    }

    // The cell keeps its height and gets the origin and width, through its SetBounds.
    static void SetOriginAndWidth(Cell* cell, APoint origin, int width)
    {
        cell->SetBounds(ARect(origin, ASize(width, cell->Bounds().Height())));
    }

    unsigned long Spacing() const { return fSpacing; }

private:
    Cell fCells[Cols];
    unsigned long fSpacing = 1;
};
