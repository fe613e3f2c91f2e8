/*
 * Builds and fills the system screen: a header, a one-row caption table and a six-row property
 * table stacked top to bottom above the soft-key row. The constructor lays out both tables once.
 * After that the controller addresses rows by index, setting names, values and identifiers and
 * moving the selection, and Display draws header, caption and rows between PreDraw and PostDraw.
 */
#include "firmware/modes/system/ASystemScreen.h"

#include "firmware/storage/AHardwareFileManager.h"

namespace
{
    constexpr int kCaptionHeight = 26;
    constexpr int kSoftKeyRow = 34;

    // The name column's share of the width, truncated: a 480-pixel screen gives 297 for names and
    // 183 for the value.
    int NameWidth(int width)
    {
        return static_cast<int>(static_cast<float>(width) * 0.62f);
    }
}

ASystemScreen::ASystemScreen()
    : AScreenHeaderMixin(Size().fWidth, this),
      fHeaderTable(ARect(0, kHeaderHeight, Size().fWidth, kCaptionHeight), this),
      fPropertyTable(ARect(0, kHeaderHeight + kCaptionHeight, Size().fWidth,
                           Size().fHeight - (kHeaderHeight + kCaptionHeight) - kSoftKeyRow),
                     this)
{
    SetTitle(" SYSTEM");
    SetHeaderModeIcon("settings mode");
    // The location is set only when a file manager is installed, and the next line hides it either
    // way.
    if (const AHardwareFileManager* manager = AHardwareFileManager::Installed())
        SetHeaderLocation(manager->GetApplicationDataFilesystem());
    Header().ShowLocation(false);
    SetFButtonsLabelOnly(true);
    LayoutPropertyTableAndHeader();
}

ASystemScreen::~ASystemScreen() = default;

void ASystemScreen::LayoutPropertyTableAndHeader()
{
    const int width = Size().fWidth;
    const int nameWidth = NameWidth(width);

    // Styled here, then handed to Layout with the two column widths; the local itself goes away
    // when this method returns.
    AScreenText caption(ARect(0, kHeaderHeight, nameWidth, kCaptionHeight), "", nullptr);
    caption.SetEraseColor(kDisplayColorDeepBlue);
    caption.SetTextSizeInPixels(16);
    caption.SetTextColor(kDisplayColorSilver);
    caption.SetHas3dLook(true);
    const unsigned long captionWidths[2] = {static_cast<unsigned long>(nameWidth),
                                            static_cast<unsigned long>(width - nameWidth)};
    fHeaderTable.Layout(&caption, captionWidths, 1);
    fHeaderTable.CellAt(0, 0)->SetText("Setting");
    fHeaderTable.CellAt(0, 1)->SetText("Value");

    // Uses the same 0.62 fraction that NameWidth gives the caption's name column.
    APropertyWidget row(ARect(0, fPropertyTable.Bounds().Top(), width, 0), "", 0.62f, "", nullptr);
    row.SetErase(true);
    row.SetEraseColor(kDisplayColorDeepBlue);
    row.SetValueEraseColor(kDisplayColorSteelBlue);
    row.SetHas3dLook(true);
    row.SetTextSizeInPixels(18);
    row.SetTextColor(kDisplayColorWhite);
    row.SetNameTextColor(kDisplayColorSilver);
    row.SetNameJustification(kJustifyLeft);
    const unsigned long rowWidths[1] = {static_cast<unsigned long>(width)};
    fPropertyTable.Layout(&row, rowWidths, 0);
    fPropertyTable.SetCellSelectionColor(kDisplayColorWhite);
}

void ASystemScreen::Display(ADisplay& display)
{
    // Tables are drawn after the header, and PostDraw runs last.
    PreDraw(display);
    Header().Draw(display);
    fHeaderTable.Draw(display);
    fPropertyTable.Draw(display);
    PostDraw(display);
}

void ASystemScreen::SetPropertyName(int row, const std::string& name)
{
    // The cast turns a negative row into a huge index, so it is out of range just like any row
    // past 5.
    fPropertyTable.CellAt(static_cast<unsigned long>(row), 0)->SetPropertyName(name);
}

void ASystemScreen::SetPropertyValue(int row, const std::string& value)
{
    fPropertyTable.CellAt(static_cast<unsigned long>(row), 0)->SetPropertyValue(value, 0.0f);
}

void ASystemScreen::SetPropertyRowIdentifier(int row, int32_t identifier)
{
    fPropertyTable.CellAt(static_cast<unsigned long>(row), 0)->SetIdentifier(identifier);
}

void ASystemScreen::SelectPropertyAtRow(int row, bool select)
{
    fPropertyTable.SelectCell(static_cast<unsigned long>(row), 0, select);
    // Runs whether select is true or false, so any row change clears the soft-key selection.
    DeselectFButtons();
}

const APropertyWidget& ASystemScreen::Row(int row) const
{
    return *fPropertyTable.CellAt(static_cast<unsigned long>(row), 0);
}

int ASystemScreen::SelectedRow() const
{
    return static_cast<int>(fPropertyTable.SelectedRow());
}
