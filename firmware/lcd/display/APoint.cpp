/*
 * Moves a point by a size, or diagonally by one amount.
 */
#include "firmware/lcd/display/APoint.h"

APoint& APoint::operator+=(ASize d)
{
    fX += d.fWidth;
    fY += d.fHeight;
    return *this;
}

void APoint::Move(int d)
{
    fX += d;
    fY += d;
}
