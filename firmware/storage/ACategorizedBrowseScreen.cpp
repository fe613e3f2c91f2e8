/*
 * Lays out and fills the browse screen: a one-cell category table under the header and a file
 * table below it, both placed from the display size and the fixed heights here. BrowseObjects and
 * Refresh set the top index and call PopulateTable, which pages files out of the context. Step,
 * SelectObjectAtIndex and SelectRow move the page and the selection, and SelectedObject maps the
 * selected row back to a context index. Every set of the top index is clamped by LimitTopIndex
 * against the context's filtered size.
 */
#include "firmware/storage/ACategorizedBrowseScreen.h"

#include "base/util/Utility.h"
#include "firmware/lcd/display/ADisplay.h"
#include "base/files/AHardwareFile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    const int kCategoryRowHeight = 25;
    const int kSoftKeyRowHeight = 34;
    const int kTextSize = 18;
    const int kFileIndent = 10;
}

ACategorizedBrowseScreen::ACategorizedBrowseScreen()
    : AScreenHeaderMixin(Size().fWidth, this),
      fCategoryTable(ARect(0, kHeaderHeight, Size().fWidth, kCategoryRowHeight), this),
      fFileTable(ARect(0, kHeaderHeight + kCategoryRowHeight, Size().fWidth,
                       Size().fHeight - (kHeaderHeight + kCategoryRowHeight) - kSoftKeyRowHeight),
                 this)
{
    const int width = Size().fWidth;
    SetFButtonsLabelOnly(true);

    // Whole rows only: when seven do not fit exactly, six share the height and the seventh
    // lies below them, never used.
    const int tableHeight = fFileTable.Bounds().Height();
    // With a 152-pixel table, 152 / 7 is about 21.7, which is not whole, so the rows become 152 /
    // 6 = 25 pixels and fLastRowHidden drops the seventh row from NumObjectRows.
    const double exact = tableHeight / static_cast<double>(kFileTableRows);
    int rowHeight = static_cast<int>(exact);
    if (exact != std::floor(exact))
    {
        rowHeight = tableHeight / static_cast<int>(kFileTableRows - 1);
        fLastRowHidden = 1;
    }
    const unsigned long widths[1] = {static_cast<unsigned long>(width)};

    AFileWidget fileRow(ARect(0, kHeaderHeight, width, rowHeight), nullptr);
    fileRow.SetErase(true);
    fileRow.SetEraseColor(kDisplayColorSteelBlue);
    fileRow.SetTextSizeInPixels(kTextSize);
    fileRow.SetHas3dLook(true);
    fileRow.SetIndent(kFileIndent);
    fFileTable.Layout(&fileRow, widths, 0);

    AIconAndText categoryRow(ARect(0, kHeaderHeight, width, rowHeight), nullptr);
    categoryRow.SetErase(true);
    categoryRow.SetEraseColor(kDisplayColorDeepBlue);
    categoryRow.SetTextSizeInPixels(kTextSize);
    categoryRow.SetHas3dLook(true);
    fCategoryTable.Layout(&categoryRow, widths, 0);
}

ACategorizedBrowseScreen::~ACategorizedBrowseScreen() = default;

void ACategorizedBrowseScreen::BrowseObjects(AFileList::AContext* context)
{
    fContext = context;
    // Starts the page at the context's current file; the clamp pulls the top back so that the page
    // stays full when it can.
    SetTopIndex(context != nullptr ? static_cast<int>(context->CurrentIndex()) : 0);
    PopulateTable();
}

void ACategorizedBrowseScreen::Refresh()
{
    SetTopIndex(0);
    PopulateTable();
}

void ACategorizedBrowseScreen::PopulateTable()
{
    if (fContext == nullptr)
        return;
    // The header location shows the context's filesystem filter, and the icon name is the
    // lowercased category.
    SetHeaderLocation(fContext->FilesystemFilter());

    const std::string category = fContext->Category();
    AIconAndText* categoryCell = fCategoryTable.CellAt(0, 0);
    categoryCell->SetTextColor(kDisplayColorWhite);
    categoryCell->SetText("Group: " + category);
    categoryCell->SetIcon(Utility::LowerCase(category));

    const long size = static_cast<long>(fContext->Size(true));
    // Example: 10 files, top index 8 and 6 rows give min(6, 2) = 2 files, and the other four rows
    // are set to kInvalidFile. The max with 0 covers a top index past the size.
    const long count = std::max(0L, std::min(static_cast<long>(NumObjectRows()), size - fTopIndex));
    const std::vector<AHardwareFile> page =
        fContext->GetListSubset(static_cast<unsigned>(std::max(0, fTopIndex)), static_cast<unsigned>(count));
    for (unsigned row = 0; row < NumObjectRows(); ++row)
    {
        AFileWidget* cell = fFileTable.CellAt(row, 0);
        if (row < page.size())
            cell->SetFile(page[row]);
        else
            cell->SetFile(AHardwareFile::kInvalidFile);
    }
}

bool ACategorizedBrowseScreen::SelectRow(unsigned row, bool select)
{
    // Refuses rows past the visible ones, so the hidden seventh file row is never selected.
    if (row >= NumRows())
        return false;
    if (row == 0)
    {
        fCategoryTable.SelectCell(0, 0, select);
        fFileTable.Deselect();
        fSelectedRow = 0;
        return true;
    }
    // Deselecting, or choosing a row without a file, only clears that cell; fSelectedRow keeps its
    // old value.
    const bool hasFile = !fFileTable.CellAt(row - 1, 0)->Name().empty();
    if (select && hasFile)
    {
        fFileTable.SelectCell(row - 1, 0, true);
        fCategoryTable.SelectCell(0, 0, false);
        fSelectedRow = row;
    }
    else
    {
        fFileTable.SelectCell(row - 1, 0, false);
    }
    return hasFile;
}

void ACategorizedBrowseScreen::SetTopIndex(int index)
{
    fTopIndex = index;
    LimitTopIndex();
}

void ACategorizedBrowseScreen::LimitTopIndex()
{
    if (fTopIndex < 0)
        fTopIndex = 0;
    // Example with 6 rows: 10 files give a maximum of 4, and 3 files give 3, because MaxIndex
    // returns the size itself for short ranges.
    const int maximum = MaxIndex();
    if (fTopIndex > maximum)
        fTopIndex = maximum;
}

int ACategorizedBrowseScreen::MaxIndex() const
{
    const int size = fContext != nullptr ? static_cast<int>(fContext->Size(true)) : 0;
    const int maximum = size - static_cast<int>(NumObjectRows());
    return maximum < 0 ? size : maximum;
}

void ACategorizedBrowseScreen::Step(int rows)
{
    const int old = fTopIndex;
    SetTopIndex(fTopIndex + rows);
    // At either limit SetTopIndex leaves the index unchanged, and then neither the context's
    // current file nor the rows are touched.
    if (fTopIndex == old || fContext == nullptr)
        return;
    // The context's current file follows the top row, not the selected row.
    fContext->SelectIndex(static_cast<unsigned>(fTopIndex));
    PopulateTable();
}

unsigned ACategorizedBrowseScreen::SelectObjectAtIndex(unsigned index)
{
    if (fContext != nullptr && index < fContext->Size(true))
    {
        SetTopIndex(static_cast<int>(index));
        PopulateTable();
        // The clamp may leave the top below index, which moves the file further down the page.
        // Example: 10 files, 6 rows, index 8: the top becomes 4, and row 8 - 4 + 1 = 5 is
        // selected.
        SelectRow(index - static_cast<unsigned>(fTopIndex) + 1, true);
    }
    // Without a context, or with an index out of range, nothing changes and the previous selected
    // row is returned.
    return fSelectedRow;
}

AHardwareFile ACategorizedBrowseScreen::SelectedObject()
{
    if (fContext == nullptr || fContext->Size(true) == 0)
        return AHardwareFile::kInvalidFile;
    // Row r (1 and up) holds file top + r - 1, and the category row maps to the top file.
    // SelectIndex makes that file current, so CurrentFile returns it.
    const int index = fSelectedRow >= 1 ? fTopIndex + static_cast<int>(fSelectedRow) - 1 : fTopIndex;
    fContext->SelectIndex(static_cast<unsigned>(index));
    return fContext->CurrentFile();
}

void ACategorizedBrowseScreen::SetRowIdentifier(unsigned row, int32_t identifier)
{
    // Row kFileTableRows still reaches the hidden last cell; larger rows are ignored.
    if (row == 0)
        fCategoryTable.CellAt(0, 0)->SetIdentifier(identifier);
    else if (row <= kFileTableRows)
        fFileTable.CellAt(row - 1, 0)->SetIdentifier(identifier);
}

void ACategorizedBrowseScreen::SetTitle(const std::string& title)
{
    Header().SetTitle(title);
}

void ACategorizedBrowseScreen::SetMode(const std::string& mode)
{
    Header().SetMode(mode);
}

void ACategorizedBrowseScreen::SelectLocation(bool select)
{
    Header().SelectLocation(select);
}

AScreenFilesystem& ACategorizedBrowseScreen::LocationWidget()
{
    return Header().LocationWidget();
}

void ACategorizedBrowseScreen::Display(ADisplay& display)
{
    PreDraw(display);
    Header().Draw(display);
    fCategoryTable.Draw(display);
    fFileTable.Draw(display);
    PostDraw(display);
}
