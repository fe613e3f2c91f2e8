#pragma once

#include <cstdint>

// A span of integers [lower, upper): the lower bound is a member, the upper one not.
// No order between the bounds is enforced.
class ARange
{
public:
    ARange(int32_t lower, int32_t upper) : fLower(lower), fUpper(upper) {}

    int32_t Size() const { return fUpper - fLower; }
    bool Contains(int32_t v) const { return fLower <= v && v < fUpper; }
    bool ContainedWithin(const ARange& outer) const;

    // True when the other range's first or last member lies in this range.
    // Not symmetric: when this range lies strictly inside the other one the
    // answer is false (callers add ContainedWithin for "shares a member").
    bool Overlaps(const ARange& other) const;

    int32_t fLower;
    int32_t fUpper;
};
