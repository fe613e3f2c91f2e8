/*
 * Adds one amount to both width and height, as Grow does.
 */
#include "firmware/lcd/display/ASize.h"

ASize& ASize::operator+=(int n)
{
    fWidth += n;
    fHeight += n;
    return *this;
}
