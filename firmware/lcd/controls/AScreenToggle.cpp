/*
 * Draws a two-state button whose state picks an erase and pen colour pair from kColors. The bounds
 * are erased in the pair's erase colour and the pen is set to its pen colour before the centred
 * label and the base control's drawing. It renders only while dirty and leaves those display
 * settings changed afterwards.
 */
#include "firmware/lcd/controls/AScreenToggle.h"

#include <utility>

#include "firmware/lcd/display/ADisplay.h"

const AScreenToggle::ColorPair AScreenToggle::kColors[2] = {{kDisplayColorNavy, kDisplayColorBlack},
                                                            {kDisplayColorBlack, kDisplayColorNavy}};

AScreenToggle::AScreenToggle(const ARect& bounds, std::string label, AScreenWidget* parent)
    : AScreenControl(bounds, ARange(0, 1), 0, parent), fLabel(std::move(label))
{
}

void AScreenToggle::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    // A range widened by SetRange may let other values in; they draw as the nearer state.
    const ColorPair& colors = kColors[Value() > 0 ? 1 : 0];
    display.SetEraseColor(colors.fErase);
    display.SetColor(colors.fPen);
    display.SetJustification(kJustifyHorizontallyCentred);
    display.EraseRect(Bounds());
    display.DrawMultilineText(Bounds(), fLabel);
    AScreenControl::Draw(display);
    ClearDirty();
}
