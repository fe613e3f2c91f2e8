#pragma once

#include "desktop/shell/keys/AImageLampButton.h"

// The ROLL key: repeats the notes of the pads held, with its lamp "roll".
class ARollButton : public AImageLampButton
{
public:
    ARollButton();
};
