#pragma once

#include "firmware/lcd/display/ARect.h"

class ADisplay;

// A flat bar three quarters of the bounds' smaller side wide, golden-section high, centred in
// the bounds and filled in the display's pen colour.
class ADrawHorizontalRect
{
public:
    void Draw(ADisplay& display, const ARect& bounds) const;
};
