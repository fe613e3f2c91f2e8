#pragma once

#include "desktop/shell/app/ADocWindowButton.h"

// The zoom (maximise) button of the title bar.
class ADocZoomButton : public ADocWindowButton
{
public:
    ADocZoomButton() : ADocWindowButton("doc zoom button", "maxoff", "maxhilit", "maxpress") {}
};
