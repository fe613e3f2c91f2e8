/*
 * The HOLD key: 72 by 87, fitted "hold" pictures and lamp.
 */
#include "desktop/shell/keys/AHoldButton.h"

AHoldButton::AHoldButton() : AImageLampButton("hold button", "hold", "hold", "HOLD", 72, 87, Placement::kFitted)
{
}
