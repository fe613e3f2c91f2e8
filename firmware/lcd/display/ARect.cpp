/*
 * Hit-tests, grows and centres rectangles through their origin and size.
 */
#include "firmware/lcd/display/ARect.h"

bool ARect::Contains(const APoint& p) const
{
    return Left() < p.fX && Top() < p.fY && p.fX <= Right() && p.fY <= Bottom();
}

void ARect::Expand(int n)
{
    fOrigin.Move(-n);
    fSize.Grow(2 * n);
}

void ARect::CenterIn(const ARect& outer)
{
    // Example: outer width 100 and inner width 31 give an offset of (100 - 31) / 2 = 34.
    fOrigin = outer.fOrigin;
    Move((outer.fSize - fSize) / 2);
}
