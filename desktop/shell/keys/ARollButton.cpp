#include "desktop/shell/keys/ARollButton.h"

ARollButton::ARollButton() : AImageLampButton("", "roll", "roll", "ROLL", 72, 87, Placement::kFitted)
{
}
