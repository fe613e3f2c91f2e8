/*
 * Gives every sample screen its shared construction and defaults. The header mixin is built with
 * 500 and the screen itself. Each optional setter has an empty body, so a screen overrides only
 * what it shows. Two Style helpers apply several widget settings in one call.
 */
#include "firmware/modes/sample/screens/ASampleScreen.h"

#include "engine/samples/Sample.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"

ASampleScreen::ASampleScreen() : AScreen(), AScreenHeaderMixin(500, this)
{
}

ASampleScreen::~ASampleScreen() = default;

void ASampleScreen::SetInputLevel(float, float, float, float) {}
void ASampleScreen::SetInputGain(float) {}
void ASampleScreen::SetFreakSend(float) {}
void ASampleScreen::SetDelaySend(float) {}
void ASampleScreen::SetVerbSend(float) {}
void ASampleScreen::SetTimeAvailable(const std::string&) {}
void ASampleScreen::SetTimeAvailableLevel(float) {}
void ASampleScreen::SetSample(boost::shared_ptr<D2Urod::Sample>) {}
void ASampleScreen::UpdateTrimPoints() {}
void ASampleScreen::SetViewMode(int) {}
void ASampleScreen::SetTrimPoints(const std::string&, const std::string&) {}
void ASampleScreen::SetLoopPoints(unsigned long, unsigned long) {}

void ASampleScreen::Style(AScreenText& text, int pixels, int textColor, bool erase, int eraseColor, bool look3d)
{
    text.SetTextSizeInPixels(pixels);
    text.SetTextColor(static_cast<DisplayColors>(textColor));
    text.SetErase(erase);
    // With erase off the erase colour is left as it was, so eraseColor is ignored then.
    if (erase)
        text.SetEraseColor(static_cast<DisplayColors>(eraseColor));
    text.SetHas3dLook(look3d);
}

void ASampleScreen::Style(AScreenRect& rect, int color, bool look3d)
{
    rect.SetEraseColor(static_cast<DisplayColors>(color));
    rect.SetHas3dLook(look3d);
}
