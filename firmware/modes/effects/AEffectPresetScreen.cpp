/*
 * Base of the effects mode screens. The constructor sizes the header to the screen's width and
 * sets the effects mode icon. DrawShadow draws two dark one-pixel lines and restores the display
 * state afterwards.
 */
#include "firmware/modes/effects/AEffectPresetScreen.h"

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/widgets/AScreenHeader.h"

const std::string AEffectPresetScreen::kDefaultEffectName = "<empty>";

AEffectPresetScreen::AEffectPresetScreen() : AScreenHeaderMixin(Size().fWidth, this)
{
    Header().SetMode(AScreenHeader::kEffectsModeIconId);
}

AEffectPresetScreen::~AEffectPresetScreen() = default;

void AEffectPresetScreen::DrawShadow(ADisplay& display, const ARect& rect) const
{
    // The state is saved first so that the caller's line width and colour survive the drawing.
    const ADisplayState saved = display.State();
    display.SetLineWidth(1);
    display.SetColor(kDisplayColorBlack);
    display.MoveTo(APoint(rect.Left(), rect.Bottom()));
    // The bottom line runs to Right() + 1, one pixel farther than the x of the vertical line.
    display.LineTo(APoint(rect.Right() + 1, rect.Bottom()));
    display.MoveTo(APoint(rect.Right(), rect.Bottom()));
    display.LineTo(APoint(rect.Right(), rect.Top()));
    display.SetState(saved);
}
