#pragma once

#include "firmware/lcd/display/ARect.h"

class ADisplay;

// A disc: the largest square of the bounds, shrunk by a quarter of its side on every side,
// centred in the bounds and filled in the display's pen colour.
class ADrawCircle
{
public:
    void Draw(ADisplay& display, const ARect& bounds) const;
};
