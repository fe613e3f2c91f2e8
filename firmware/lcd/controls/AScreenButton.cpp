/*
 * Builds a soft-key button from three children: a 26-pixel label line at the top, the value line
 * below it, and a dial at the right edge whose 31 pixels the two text lines give up in normal
 * mode. Label-only mode widens the text lines back over the dial, copies the label into the value
 * line and stops drawing the label and the dial. Children draw on their own dirty marks, and
 * SetDirty chooses which of them are marked. The erase, the frame and the divider are drawn only
 * when the button itself is dirty.
 */
#include "firmware/lcd/controls/AScreenButton.h"

#include "firmware/lcd/display/ADisplay.h"

namespace
{
    constexpr int kLabelHeight = 26;
    constexpr int kDialWidth = 31;
}

AScreenButton::AScreenButton(const ARect& bounds, std::string label, AScreenWidget* parent)
    : AScreenControl(bounds, ARange(0, 1), 0, parent),
      fLabel(ARect(bounds.Left(), bounds.Top(), bounds.Width(), kLabelHeight), label, kJustifyHorizontallyCentred,
             this),
      fValueLine(ARect(bounds.Left(), bounds.Top() + kLabelHeight, bounds.Width(), bounds.Height() - kLabelHeight), "",
                 kJustifyHorizontallyCentred, this),
      fDial(ARect(bounds.Left() + bounds.Width() - 30, bounds.Top() + 1, 29, bounds.Height() - 2),
            ARect(bounds.Left() + bounds.Width() - 29, bounds.Top() + bounds.Height() / 2 - 12, 24, 24), this)
{
    Frame(false, 1);
    // Without a parent, the text and dial backgrounds are black.
    const DisplayColors background = parent != nullptr ? parent->EraseColor() : kDisplayColorBlack;
    fLabel.SetErase(true);
    fLabel.SetEraseColor(background);
    fValueLine.SetErase(true);
    fValueLine.SetEraseColor(background);
    fDial.SetColor(kDisplayColorGrayBlue);
    fDial.SetEraseColor(background);
    fDial.SetErase(true);
    fDial.Frame(false, 1);
    // Starts narrowed by 31 pixels, leaving the right side to the dial, whose bounds begin 30
    // pixels from the right edge.
    AdjustForDataDial(kNarrow);
}

void AScreenButton::SetLabel(std::string label)
{
    fLabel.SetText(label);
    // In label-only mode the value line shows the label, so it must follow each change.
    if (fLabelOnly)
        fValueLine.SetText(label);
    SetDirty();
}

const std::string& AScreenButton::Label() const
{
    return fLabel.Text();
}

void AScreenButton::SetValue(const std::string& text)
{
    if (fLabelOnly)
        return;
    fValueLine.SetText(text);
    SetDirty();
}

bool AScreenButton::SetValue(int value)
{
    if (fLabelOnly)
        return false;
    const bool accepted = AScreenControl::SetValue(value);
    // With the constructor's range 0 to 1, a value of 5 is refused, yet "5" is displayed.
    fValueLine.SetText(std::to_string(value));
    return accepted;
}

std::string AScreenButton::Value() const
{
    return fValueLine.Text();
}

void AScreenButton::SetPercentage(float percentage)
{
    fDial.SetValue(percentage);
    SetDirty();
}

void AScreenButton::SetLabelOnly(bool on)
{
    // Widths change only on a real switch, so repeating the same mode does not widen or narrow the
    // lines twice.
    if (on != fLabelOnly)
        AdjustForDataDial(on ? kWiden : kNarrow);
    fLabelOnly = on;
    if (on)
        fValueLine.SetText(fLabel.Text());
    SetDirty();
}

void AScreenButton::SetTextSizeInPixels(int pixels)
{
    fLabel.SetTextSizeInPixels(pixels);
    fValueLine.SetTextSizeInPixels(pixels);
    SetDirty();
}

ARect AScreenButton::ValueTextBounds() const
{
    return fValueLine.Bounds();
}

void AScreenButton::AdjustForDataDial(Adjustment adjustment)
{
    ARect value = fValueLine.Bounds();
    // Adjustment is -1 or +1, so the width changes by exactly 31 pixels, and kNarrow followed by
    // kWiden restores it.
    value.fSize.fWidth += kDialWidth * adjustment;
    fValueLine.SetBounds(value);
    ARect label = fLabel.Bounds();
    label.fSize.fWidth += kDialWidth * adjustment;
    fLabel.SetBounds(label);
}

void AScreenButton::Select(bool selected)
{
    if (!Enabled() && selected)
        return;
    AScreenWidget::Select(selected);
    SetDirty();
}

bool AScreenButton::Selected() const
{
    return Enabled() && AScreenWidget::Selected();
}

void AScreenButton::SetDirty()
{
    AScreenWidget::SetDirty();
    fValueLine.SetDirty();
    if (!fLabelOnly)
    {
        fLabel.SetDirty();
        fDial.SetDirty();
    }
}

AScreenWidget* AScreenButton::ScreenWidgetAtPoint(const APoint& point) const
{
    const ARect& area = fLabelOnly ? fValueLine.Bounds() : Bounds();
    return area.Contains(point) ? const_cast<AScreenButton*>(this) : nullptr;
}

bool AScreenButton::IsDragable()
{
    return !fLabelOnly;
}

void AScreenButton::Draw(ADisplay& display)
{
    // Read before the children draw, so the erase and the frame follow the button's own mark.
    const bool dirty = IsDirty();
    if (dirty)
    {
        ApplyColors(display);
        display.EraseRect(Bounds());
    }
    fValueLine.Draw(display);
    if (!fLabelOnly)
        fLabel.Draw(display);
    if (!dirty)
        return;

    ApplyColors(display);
    display.SetColor(Selected() ? SelectionColor() : FrameColor());
    display.SetLineWidth(1);
    display.FrameRect(Bounds());
    const ARect& label = fLabel.Bounds();
    // The line under the label rectangle is drawn in label-only mode too.
    display.MoveTo(APoint(label.Left(), label.Bottom()));
    display.LineTo(APoint(label.Right(), label.Bottom()));
    if (!fLabelOnly)
        fDial.Draw(display);
    ClearDirty();
}
