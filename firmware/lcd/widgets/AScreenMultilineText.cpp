/*
 * Draws the string of an AScreenText wrapped inside its rectangle, after the base widget has drawn
 * and the text settings are applied.
 */
#include "firmware/lcd/widgets/AScreenMultilineText.h"

#include "firmware/lcd/display/ADisplay.h"

AScreenMultilineText::AScreenMultilineText(const ARect& bounds, const std::string& text, AScreenWidget* parent)
    : AScreenText(bounds, text, parent)
{
}

AScreenMultilineText::AScreenMultilineText(const ARect& bounds, const std::string& text,
                                           DisplayJustify justification, AScreenWidget* parent)
    : AScreenText(bounds, text, justification, parent)
{
}

void AScreenMultilineText::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    AScreenWidget::Draw(display);
    ApplyTextSettings(display);

    // The text area shrinks by the display's line width when the widget is selected, by the frame
    // width when framed, and then by a 3-pixel margin.
    ARect area = Bounds();
    // Saved after ApplyTextSettings, so restoring it keeps those settings on the display.
    const ADisplayState saved = display.State();
    if (Selected())
        area.Contract(saved.fLineWidth);
    if (Framed())
        area.Contract(FrameLineWidth());
    area.Contract(3);
    display.DrawMultilineText(area, fText);

    display.SetState(saved);
    ClearDirty();
}
