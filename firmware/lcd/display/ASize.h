#pragma once

#include <cstdint>

// A width and a height in LCD pixels; also used as a displacement.
// Negative values are legal and nothing normalises them.
class ASize
{
public:
    constexpr ASize(int width, int height) : fWidth(width), fHeight(height) {}

    bool operator!=(const ASize& other) const
    {
        return fWidth != other.fWidth || fHeight != other.fHeight;
    }
    bool operator==(const ASize& other) const { return !(*this != other); }

    ASize operator+(const ASize& other) const { return ASize(fWidth + other.fWidth, fHeight + other.fHeight); }
    ASize operator+(int n) const { return ASize(fWidth + n, fHeight + n); }
    ASize operator-() const { return ASize(-fWidth, -fHeight); }
    ASize operator-(const ASize& other) const { return *this + (-other); }

    // Each component divided with truncation towards zero.
    ASize operator/(int n) const { return ASize(fWidth / n, fHeight / n); }

    ASize& operator+=(int n);
    ASize& Grow(int n) { return *this += n; }

    int32_t fWidth;
    int32_t fHeight;
};
