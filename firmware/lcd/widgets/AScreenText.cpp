/*
 * Draws a line of text inside a widget's bounds. The constructors and setters store the text,
 * justification, height, style and typeface, and each marks the widget dirty. Draw paints the base
 * widget's background and frame first, then draws the text into an inset area. It saves the
 * display state first and restores it afterwards, so the text settings reach no other widget, and
 * it clears the dirty flag only once the text is drawn.
 */
#include "firmware/lcd/widgets/AScreenText.h"

#include "firmware/lcd/display/ADisplay.h"

AScreenText::AScreenText()
    : AScreenWidget(ARect(0, 0, 40, 16), nullptr, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite)
{
    SetToDefaults();
}

AScreenText::AScreenText(const ARect& bounds, const std::string& text, AScreenWidget* parent)
    : AScreenWidget(bounds, parent, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite)
{
    SetToDefaults();
    SetText(text);
}

AScreenText::AScreenText(const ARect& bounds, const std::string& text, DisplayJustify justification,
                         AScreenWidget* parent)
    : AScreenText(bounds, text, parent)
{
    SetJustification(justification);
}

AScreenText::AScreenText(const AScreenText& other)
    : AScreenWidget(other.Bounds(), other.Parent(), kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite)
{
    // The base is built with the other's parent, so this copy is appended to that parent's
    // children before the settings are copied; CopySettingsFrom then replaces the bounds given to
    // the base constructor.
    operator=(other);
}

AScreenText& AScreenText::operator=(const AScreenText& other)
{
    if (this == &other)
        return *this;
    CopySettingsFrom(other);
    fText = other.fText;
    fJustification = other.fJustification;
    fTextHeight = other.fTextHeight;
    fTypeface = other.fTypeface;
    fTextStyle = other.fTextStyle;
    fDragable = other.fDragable;
    return *this;
}

void AScreenText::SetToDefaults()
{
    SetIdentifier(kNoIdentifier);
    SetJustification(kJustifyLeft);
    SetTextSizeInPixels(kSizeTextToBounds);
    SetTextStyle(kTextStyleBold);
    SetTypeface("Arial");
}

void AScreenText::SetText(const std::string& text)
{
    fText = text;
    SetDirty();
}

void AScreenText::SetJustification(DisplayJustify justification)
{
    fJustification = justification;
    SetDirty();
}

void AScreenText::SetTextSizeInPixels(int height)
{
    fTextHeight = height;
    SetDirty();
}

void AScreenText::SetTextStyle(DisplayTextStyles style)
{
    fTextStyle = style;
    SetDirty();
}

void AScreenText::SetTypeface(const std::string& typeface)
{
    fTypeface = typeface;
    SetDirty();
}

void AScreenText::ApplyTextSettings(ADisplay& display) const
{
    display.SetJustification(fJustification);
    if (fTextHeight != kSizeTextToBounds)
        display.SetTextHeight(fTextHeight);
    display.SetTextStyle(fTextStyle);
}

void AScreenText::Draw(ADisplay& display)
{
    // A clean text skips everything, including the base drawing, so nothing is repainted until a
    // setter or RedrawAll marks it dirty.
    if (!IsDirty())
        return;
    AScreenWidget::Draw(display);
    // The saved state is restored after the text, so the justification, height, style and typeface
    // set here do not leak into the next widget drawn.
    const ADisplayState saved = display.State();
    ApplyTextSettings(display);
    display.SetTypeface(fTypeface);

    const ARect& bounds = Bounds();
    // Two pixels come off each side. Bounds (0, 0, 40, 16) give an area of (2, 0, 36, 16), and
    // with the 3-D look (2, 2, 36, 12), which keeps the text off the 3-D look's top and bottom
    // lines.
    ARect area(bounds.Left() + 2, bounds.Top(), bounds.Width() - 4, bounds.Height());
    if (Has3dLook())
        area = ARect(area.Left(), area.Top() + 2, area.Width(), area.Height() - 4);
    display.DrawText(area, fText);

    display.SetState(saved);
    ClearDirty();
}
