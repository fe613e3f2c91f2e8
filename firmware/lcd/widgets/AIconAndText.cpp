/*
 * Lays out and draws a list cell made of an image part and a text part, both children of the cell.
 * Each setter forwards to the part it changes and then marks the whole cell dirty. The cell's
 * SetDirty marks both parts too, so Draw, which runs only for a dirty cell, repaints the
 * background, the icon and the text together.
 */
#include "firmware/lcd/widgets/AIconAndText.h"

#include "firmware/lcd/display/ADisplay.h"

AIconAndText::AIconAndText()
    : AScreenWidget(ARect(0, 0, 40, 16), nullptr, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite),
      fIcon(ARect(0, 0, 16, 16), "", this),
      fText(ARect(16, 0, 24, 16), "", this)
{
}

AIconAndText::AIconAndText(const ARect& bounds, AScreenWidget* parent)
    : AScreenWidget(bounds, parent, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite),
      fIcon(ARect(bounds.Left() + 2, bounds.Top(), bounds.Height() - 2, bounds.Height()), "", this),
      fText(ARect(bounds.Height() - 2, bounds.Top(), bounds.Width() - (bounds.Height() - 2), bounds.Height()), "",
            this)
{
}

AIconAndText& AIconAndText::operator=(const AIconAndText& other)
{
    if (this == &other)
        return *this;
    fIcon = other.fIcon;
    // Re-parenting right after each copy keeps the parts attached to this cell rather than to
    // other.
    fIcon.SetParent(this);
    fText = other.fText;
    fText.SetParent(this);
    fIndent = other.fIndent;
    CopySettingsFrom(other);
    RedrawAll();
    return *this;
}

void AIconAndText::SetBounds(const ARect& bounds)
{
    const int height = bounds.Height();
    AScreenWidget::SetBounds(bounds);
    // Example: bounds at left 10 and 16 high with indent 8 give an 18 x 18 icon at left 20; the
    // text starts two pixels past the icon's right edge and keeps the row height.
    const ARect icon(bounds.Left() + fIndent + 2, bounds.Top(), height + 2, height + 2);
    const ARect text(icon.Right() + 2, icon.Top(), bounds.Width() - icon.Width() + 4, height);
    fIcon.SetBounds(icon);
    fText.SetBounds(text);
    SetDirty();
}

void AIconAndText::SetIndent(int indent)
{
    fIndent = indent;
    // Re-running the layout with the current bounds moves the icon and the text by the new indent.
    SetBounds(Bounds());
}

void AIconAndText::SetText(const std::string& text)
{
    fText.SetText(text);
    SetDirty();
}

void AIconAndText::SetTextSizeInPixels(int height)
{
    fText.SetTextSizeInPixels(height);
    SetDirty();
}

void AIconAndText::SetTextColor(DisplayColors color)
{
    fText.AScreenWidget::SetTextColor(color);
    SetDirty();
}

void AIconAndText::SetIcon(const AImage* image)
{
    fIcon.SetImage(image);
    SetDirty();
}

void AIconAndText::SetIcon(const std::string& name)
{
    fIcon.SetImage(name);
    SetDirty();
}

const std::string& AIconAndText::IconName() const
{
    return fIcon.ImageName();
}

const std::string& AIconAndText::Text() const
{
    return fText.Text();
}

void AIconAndText::SetDirty()
{
    AScreenWidget::SetDirty();
    // Qualified base calls mark each part without running any SetDirty override the parts may
    // have.
    fIcon.AScreenWidget::SetDirty();
    fText.AScreenWidget::SetDirty();
}

void AIconAndText::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    AScreenWidget::Draw(display);
    fIcon.Draw(display);
    fText.Draw(display);
    ClearDirty();
}
