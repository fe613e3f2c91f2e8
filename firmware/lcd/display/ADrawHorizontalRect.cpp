/*
 * Fills a centred bar using integer arithmetic. Example: bounds 40 x 32 give side 32, width 24 and
 * height 24 * 618 / 1000 = 14.
 */
#include "firmware/lcd/display/ADrawHorizontalRect.h"

#include <algorithm>

#include "firmware/lcd/display/ADisplay.h"

void ADrawHorizontalRect::Draw(ADisplay& display, const ARect& bounds) const
{
    const int side = std::min(bounds.Width(), bounds.Height());
    const int width = 3 * side / 4;
    const int height = width * 618 / 1000;
    ARect bar(0, 0, width, height);
    bar.CenterIn(bounds);
    display.FillRect(bar);
}
