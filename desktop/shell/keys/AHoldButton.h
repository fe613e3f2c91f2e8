#pragma once

#include "desktop/shell/keys/AImageLampButton.h"

// The HOLD key: holds the notes of the pads, with its lamp "hold".
class AHoldButton : public AImageLampButton
{
public:
    AHoldButton();
};
