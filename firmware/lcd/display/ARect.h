#pragma once

#include "firmware/lcd/display/APoint.h"
#include "firmware/lcd/display/ASize.h"

// A rectangle in LCD pixels: a top-left corner and a size. Right() and Bottom()
// are left + width and top + height. Never normalised.
class ARect
{
public:
    ARect() : fOrigin(0, 0), fSize(0, 0) {}
    ARect(int x, int y, int width, int height) : fOrigin(x, y), fSize(width, height) {}
    ARect(APoint origin, ASize size) : fOrigin(origin), fSize(size) {}

    bool operator!=(const ARect& other) const { return fOrigin != other.fOrigin || fSize != other.fSize; }
    bool operator==(const ARect& other) const { return !(*this != other); }

    int Left() const { return fOrigin.fX; }
    int Top() const { return fOrigin.fY; }
    int Right() const { return fOrigin.fX + fSize.fWidth; }
    int Bottom() const { return fOrigin.fY + fSize.fHeight; }
    int Width() const { return fSize.fWidth; }
    int Height() const { return fSize.fHeight; }

    // Hit test: the left and top edges are outside, the right and bottom
    // edges (Right(), Bottom()) inside.
    bool Contains(const APoint& p) const;

    // Grows by n on every side (a negative n shrinks); the centre stays.
    void Expand(int n);
    void Contract(int n) { Expand(-n); }

    void MoveTo(const APoint& p) { fOrigin = p; }
    void Move(ASize d) { fOrigin += d; }

    // Places this rectangle, size unchanged, in the middle of the outer one
    // (offsets truncated towards zero).
    void CenterIn(const ARect& outer);

    APoint fOrigin;
    ASize fSize;
};
