#pragma once

#include <cstdint>

#include "firmware/lcd/display/ASize.h"

// A position in LCD pixels: origin at the top-left pixel, x to the right, y downwards.
class APoint
{
public:
    constexpr APoint(int x, int y) : fX(x), fY(y) {}

    bool operator!=(const APoint& other) const { return fX != other.fX || fY != other.fY; }
    bool operator==(const APoint& other) const { return !(*this != other); }

    APoint operator+(const ASize& d) const { return APoint(fX + d.fWidth, fY + d.fHeight); }
    APoint& operator+=(ASize d);

    // Diagonal move: adds d to both coordinates.
    void Move(int d);

    int32_t fX;
    int32_t fY;
};
