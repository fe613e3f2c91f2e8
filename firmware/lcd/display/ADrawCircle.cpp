/*
 * Fills a centred disc. Example: bounds 40 x 30 give side 30, contracted by 7 on each side to a 16
 * x 16 disc.
 */
#include "firmware/lcd/display/ADrawCircle.h"

#include <algorithm>

#include "firmware/lcd/display/ADisplay.h"

void ADrawCircle::Draw(ADisplay& display, const ARect& bounds) const
{
    const int side = std::min(bounds.Width(), bounds.Height());
    ARect disc(0, 0, side, side);
    disc.Contract(side / 4);
    disc.CenterIn(bounds);
    display.FillEllipse(disc);
}
