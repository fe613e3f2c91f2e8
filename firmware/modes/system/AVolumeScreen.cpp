/*
 * Lays out and draws the volume overlay. A property table fills four-fifths of the width between
 * the header and the soft-key strip, and a panel in the remaining width holds the level meter and
 * its label. The constructor styles one row widget and lays the table out from it as a single
 * column, and every row setter forwards to that column's cell in the given row. Display draws the
 * panel before the meter and label that sit inside it.
 */
#include "firmware/modes/system/AVolumeScreen.h"

namespace
{
    constexpr int kSoftKeyRow = 34;

    // For example, a width of 480 gives a table 383 wide, running from the header's bottom to
    // kSoftKeyRow above the screen's foot.
    ARect TableBounds(const ASize& size)
    {
        return ARect(0, AScreenHeaderMixin::kHeaderHeight, 4 * size.fWidth / 5 - 1,
                     size.fHeight - AScreenHeaderMixin::kHeaderHeight - kSoftKeyRow);
    }

    // The panel starts at the table's right edge and takes the width the table leaves, such as 97
    // of 480, at the table's height.
    ARect PanelBounds(const ASize& size)
    {
        const ARect table = TableBounds(size);
        return ARect(table.Right(), table.Top(), size.fWidth - table.Width(), table.Height());
    }
}

// fMeterLabel and fMeter take &fMeterPanel as their parent, so fMeterPanel must stay declared, and
// thus constructed, before them.
AVolumeScreen::AVolumeScreen()
    : AScreenHeaderMixin(Size().fWidth, this),
      fPropertyTable(TableBounds(Size()), this),
      fMeterPanel(PanelBounds(Size()), this, kDisplayColorDeepBlue),
      fMeterLabel(ARect(PanelBounds(Size()).Left(), PanelBounds(Size()).Bottom() - 22, PanelBounds(Size()).Width(), 18),
                  "", kJustifyHorizontallyCentred, &fMeterPanel),
      fMeter(ARect(PanelBounds(Size()).Left() + 10, PanelBounds(Size()).Top() + 6, PanelBounds(Size()).Width() - 20, 152),
             &fMeterPanel)
{
    SetZOrder(kModalPlane);
    SetFButtonsLabelOnly(true);

    const ARect table = fPropertyTable.Bounds();
    // This row is the prototype handed to Layout, and the single width makes one column spanning
    // the whole table.
    APropertyWidget row(ARect(table.Left(), table.Top(), table.Width(), 0), "", 0.62f, "", nullptr);
    row.SetErase(true);
    row.SetEraseColor(kDisplayColorDeepBlue);
    row.SetValueEraseColor(kDisplayColorSteelBlue);
    row.SetHas3dLook(true);
    row.SetTextSizeInPixels(18);
    row.SetTextColor(kDisplayColorWhite);
    const unsigned long widths[1] = {static_cast<unsigned long>(table.Width())};
    fPropertyTable.Layout(&row, widths, 0);
    fPropertyTable.SetCellSelectionColor(kDisplayColorWhite);
    fPropertyTable.SetAbsorbsAllClicks(false);

    fMeterPanel.SetErase(true);
    fMeterPanel.SetHas3dLook(true);
    fMeter.SetEraseColor(kDisplayColorDeepBlue);
    fMeterLabel.SetEraseColor(kDisplayColorDeepBlue);
    fMeterLabel.SetTextSizeInPixels(18);
}

AVolumeScreen::~AVolumeScreen() = default;

// The panel is drawn before the meter and label that lie within its bounds, and the header before
// the table.
void AVolumeScreen::Display(ADisplay& display)
{
    PreDraw(display);
    Header().Draw(display);
    fPropertyTable.Draw(display);
    fMeterPanel.Draw(display);
    fMeter.Draw(display);
    fMeterLabel.Draw(display);
    PostDraw(display);
}

void AVolumeScreen::SetPropertyName(int row, const std::string& name)
{
    // The name doubles as the gauge identifier that ScreenControlChanged receives and
    // ApplyControlChanges looks up among the property names.
    APropertyWidget* cell = fPropertyTable.CellAt(static_cast<unsigned long>(row), 0);
    cell->SetPropertyName(name);
    cell->SetGaugeIdentifierString(name);
}

void AVolumeScreen::SetPropertyValue(int row, const std::string& text, float fraction)
{
    fPropertyTable.CellAt(static_cast<unsigned long>(row), 0)->SetPropertyValue(text, fraction);
}

void AVolumeScreen::SetPropertyNumTicks(int row, int ticks)
{
    fPropertyTable.CellAt(static_cast<unsigned long>(row), 0)->SetPropertyNumTicks(ticks);
}

void AVolumeScreen::ShowPropertyGauge(int row, bool show)
{
    fPropertyTable.CellAt(static_cast<unsigned long>(row), 0)->ShowGauge(show);
}

void AVolumeScreen::SelectProperty(int row, bool select)
{
    fPropertyTable.SelectCell(static_cast<unsigned long>(row), 0, select);
    DeselectFButtons();
}

void AVolumeScreen::SetMeterLabel(const std::string& text)
{
    fMeterLabel.SetText(text);
}

void AVolumeScreen::SetMeterRange(float lowest, float highest)
{
    fMeter.SetDisplayRange(lowest, highest);
}

void AVolumeScreen::SetMeter(float levelLeft, float levelRight, float peakLeft, float peakRight)
{
    fMeter.Update(levelLeft, levelRight, peakLeft, peakRight);
}

void AVolumeScreen::AddControlListener(AScreenControlListener* listener)
{
    // Registers the listener on all kNumRows rows, so a drag on any gauge reaches it.
    for (int row = 0; row < kNumRows; ++row)
        fPropertyTable.CellAt(static_cast<unsigned long>(row), 0)->AddControlListener(listener);
}

const APropertyWidget& AVolumeScreen::Row(int row) const
{
    return *fPropertyTable.CellAt(static_cast<unsigned long>(row), 0);
}

int AVolumeScreen::SelectedRow() const
{
    return static_cast<int>(fPropertyTable.SelectedRow());
}
