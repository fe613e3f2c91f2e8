#pragma once

#include "firmware/lcd/widgets/AIconAndText.h"
#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"
#include "firmware/lcd/widgets/AScreenTable.h"
#include "firmware/storage/AFileList.h"
#include "firmware/storage/AFileWidget.h"

#include <cstdint>
#include <string>

// The screen of browse mode: under the header a "Group: " row naming the category of the
// browsing context's current file, and below it a page of file rows from the context's
// filtered range, one file per row with its location icon. It keeps the index of the file on
// the first file row (the top index) and a selected row (0 the category row, 1 and up the
// file rows), scrolls by whole rows and reports the file under the selected row. It handles no
// events: browse mode drives it and owns the context.
//
// On the 500 x 240 LCD the file table is 152 pixels high: six rows of 25 pixels are used and
// a seventh is laid out below them but never filled or selected.
class ACategorizedBrowseScreen : public AScreen, public AScreenHeaderMixin
{
public:
    static constexpr unsigned kFileTableRows = 7;

    ACategorizedBrowseScreen();
    ~ACategorizedBrowseScreen() override;

    // Shows the context (not owned) from its current file on.
    void BrowseObjects(AFileList::AContext* context);
    // The range again from its first file.
    void Refresh();
    // Fills the category row and the file rows from the context; nothing without one.
    void PopulateTable();
    // Row 0 is the category row; a file row without a file is refused (false).
    bool SelectRow(unsigned row, bool select);
    unsigned SelectedRow() const { return fSelectedRow; }
    unsigned NumObjectRows() const { return kFileTableRows - static_cast<unsigned>(fLastRowHidden); }
    unsigned NumRows() const { return NumObjectRows() + 1; }
    int TopIndex() const { return fTopIndex; }
    void SetTopIndex(int index);
    void LimitTopIndex();
    // The largest top index: the range's size less the rows, or the size itself for a range
    // shorter than the rows.
    int MaxIndex() const;
    // Scrolls by whole rows; the selected row stays where it is on the screen.
    void Step(int rows);
    // Shows the file of that index of the range and selects its row; the selected row.
    unsigned SelectObjectAtIndex(unsigned index);
    // The file under the selected row (the page's first for the category row), made the
    // context's current file; AHardwareFile::kInvalidFile without files.
    AHardwareFile SelectedObject();
    // Row 0 the category cell, r the file cell of row r.
    void SetRowIdentifier(unsigned row, int32_t identifier);
    void SetTitle(const std::string& title);
    void SetMode(const std::string& mode);
    void SelectLocation(bool select);
    AScreenFilesystem& LocationWidget();

    void Display(ADisplay& display) override;

    AFileList::AContext* Context() const { return fContext; }
    const AIconAndText& CategoryCell() const { return *fCategoryTable.CellAt(0, 0); }
    // The file cell of file row r (1 and up).
    const AFileWidget& FileCell(unsigned row) const { return *fFileTable.CellAt(row - 1, 0); }

private:
    AFileList::AContext* fContext = nullptr;
    AScreenTable<AIconAndText, 1, 1> fCategoryTable;
    AScreenTable<AFileWidget, kFileTableRows, 1> fFileTable;
    int32_t fTopIndex = 0;
    uint32_t fSelectedRow = 0;
    int32_t fLastRowHidden = 0;
};
