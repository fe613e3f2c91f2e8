/*
 * Builds song mode's edit screen and keeps one kind of selection at a time: selecting an F button,
 * the song name or a table cell clears the other kinds first. The name lives in fGroup so the
 * group can select it, while cells are selected through fPatternTable. Rows are filled column by
 * column (part 0, name 1, loop count 2, current loop 3), and a row at or beyond kRows is ignored
 * by every setter and selector. Identifiers put on the name and on cells 0 to 2 tie them to the
 * mode's properties, and a cell with an identifier becomes draggable.
 */
#include "firmware/modes/song/screens/AEditSongScreen.h"

#include "firmware/lcd/widgets/AScreenHeader.h"

namespace
{
    constexpr int kNameLeft = 80;

    // The name runs from x = 80 to one and a half header heights short of the right edge; the
    // float result is truncated toward zero when cast back to int.
    int NameWidth(int width)
    {
        return static_cast<int>(static_cast<float>(width - kNameLeft) - 1.5f * AScreenHeaderMixin::kHeaderHeight);
    }
}

AEditSongScreen::AEditSongScreen()
    : fSongName(ARect(kNameLeft, 0, NameWidth(Size().fWidth), kHeaderHeight), "<no song>", this),
      fHeaderTable(ARect(0, 29, 313, 25), this),
      fPatternTable(ARect(0, 54, 313, 150), this)
{
    SetTitle(" EDIT");
    SetHeaderModeIcon(AScreenHeader::kSongModeIconId);
    Header().ShowLocation(false);
    fSongName.SetTextSizeInPixels(20);
    fSongName.SetErase(true);
    // Erasing with the header's own colour keeps the name's background the same as the header bar
    // it sits on.
    fSongName.SetEraseColor(Header().EraseColor());
    // Only widgets added to fGroup can be selected through fGroup.SelectWidget, which
    // SelectSongName relies on.
    fGroup.AddWidget(&fSongName);
    SetFButtonsLabelOnly(true);
    // The tables' widths are recomputed here from the screen width, replacing the 313 passed to
    // their constructors.
    LayoutTable(fHeaderTable, fPatternTable, Size().fWidth);
}

AEditSongScreen::~AEditSongScreen() = default;

void AEditSongScreen::Display(ADisplay& display)
{
    PreDraw(display);
    // The header is drawn before the name so the name, which lies inside the header bar, is
    // painted over it.
    Header().Draw(display);
    fSongName.Draw(display);
    fHeaderTable.Draw(display);
    fPatternTable.Draw(display);
    PostDraw(display);
}

void AEditSongScreen::SelectFButton(FButtonIndex index)
{
    // A negative index clears nothing here and goes straight to the base, so the name and cell
    // selection survive it.
    if (index >= 0)
    {
        DeselectFButtons();
        fGroup.SelectWidget(nullptr);
        fPatternTable.Deselect();
    }
    AScreen::SelectFButton(index);
}

void AEditSongScreen::SetSongName(const std::string& name)
{
    fSongName.SetText(name);
}

void AEditSongScreen::SetPatternPart(unsigned long row, const std::string& text)
{
    // Column 0 holds the part number; other columns are left unchanged.
    if (row < kRows)
        fPatternTable.CellAt(row, 0)->SetText(text);
}

void AEditSongScreen::SetPatternName(unsigned long row, const std::string& text, bool exists)
{
    if (row >= kRows)
        return;
    AScreenText* cell = fPatternTable.CellAt(row, 1);
    cell->SetText(text);
    cell->SetTextColor(exists ? kDisplayColorWhite : kDisplayColorRed);
}

void AEditSongScreen::SetPatternRepeatCount(unsigned long row, const std::string& count, const std::string& current)
{
    if (row >= kRows)
        return;
    // Column 2 gets the loop count and column 3 the current loop; column 3 has no selector or
    // identifier setter.
    fPatternTable.CellAt(row, 2)->SetText(count);
    fPatternTable.CellAt(row, 3)->SetText(current);
}

bool AEditSongScreen::SelectSongName(unsigned long, bool select)
{
    if (select)
    {
        // The base version is called directly with -1 before the name is selected, so this class's
        // clearing of the name and table does not run in between.
        AScreen::SelectFButton(FButtonIndex(-1));
        fGroup.SelectWidget(&fSongName);
        fPatternTable.Deselect();
    }
    else
    {
        // Only the name is deselected; the group and the table are left as they are.
        fSongName.Select(false);
    }
    return select;
}

bool AEditSongScreen::SelectCell(unsigned long row, unsigned long column, bool select)
{
    // Unlike SelectSongName, an out-of-range row answers false whatever the flag; the column is
    // not checked and comes only from the three wrappers below, as 0, 1 or 2.
    if (row >= kRows)
        return false;
    if (select)
    {
        AScreen::SelectFButton(FButtonIndex(-1));
        fGroup.SelectWidget(nullptr);
    }
    // Deselecting touches only this cell and leaves any F-button or name selection alone.
    fPatternTable.SelectCell(row, column, select);
    return true;
}

bool AEditSongScreen::SelectPatternIndex(unsigned long row, bool select)
{
    return SelectCell(row, 0, select);
}

bool AEditSongScreen::SelectPatternName(unsigned long row, bool select)
{
    return SelectCell(row, 1, select);
}

bool AEditSongScreen::SelectPatternRepeatCount(unsigned long row, bool select)
{
    return SelectCell(row, 2, select);
}

void AEditSongScreen::SetSongNameIdentifier(long identifier)
{
    // The long identifier is narrowed to 32 bits.
    fSongName.SetIdentifier(static_cast<int32_t>(identifier));
}

void AEditSongScreen::SetCellIdentifier(unsigned long row, unsigned long column, long identifier)
{
    if (row >= kRows)
        return;
    AScreenText* cell = fPatternTable.CellAt(row, column);
    cell->SetIdentifier(static_cast<int32_t>(identifier));
    // Clearing the identifier to kNoIdentifier also makes the cell no longer draggable.
    cell->SetDragable(identifier != AScreenWidget::kNoIdentifier);
}

void AEditSongScreen::SetPatternIndexIdentifier(unsigned long row, long identifier)
{
    SetCellIdentifier(row, 0, identifier);
}

void AEditSongScreen::SetPatternNameIdentifier(unsigned long row, long identifier)
{
    SetCellIdentifier(row, 1, identifier);
}

void AEditSongScreen::SetPatternRepeatIdentifier(unsigned long row, long identifier)
{
    SetCellIdentifier(row, 2, identifier);
}
