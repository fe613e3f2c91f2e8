/*
 * Gives kit screens a header bar as wide as the screen, plus empty defaults for the bank and field
 * identifiers that screens without those fields keep.
 */
#include "firmware/modes/kit/mode/AKitScreen.h"

AKitScreen::AKitScreen() : AScreenHeaderMixin(Size().fWidth, this)
{
}

AKitScreen::~AKitScreen() = default;

void AKitScreen::SetBank(int)
{
}

void AKitScreen::SetKitNameIdentifier(int32_t)
{
}

void AKitScreen::SetPadNameIdentifier(int32_t)
{
}

void AKitScreen::SetCategoryIdentifier(int32_t)
{
}

void AKitScreen::SetSampleNameIdentifer(int32_t)
{
}

void AKitScreen::SetLayerIdentifier(int32_t)
{
}
