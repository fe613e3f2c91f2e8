#pragma once

#include "desktop/shell/ADocWindowButton.h"

// The zoom (maximise) button of the title bar.
class ADocZoomButton : public ADocWindowButton
{
public:
    ADocZoomButton() : ADocWindowButton("doc zoom button", "maxoff", "maxhilit", "maxpress") {}
};
