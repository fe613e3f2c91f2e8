#pragma once

#include "desktop/shell/keys/AImageLampButton.h"

// The play key of the transport, with its lamp "Play".
class APlayButton : public AImageLampButton
{
public:
    APlayButton();
};
