/*
 * Tests whether ranges nest, or whether one holds another's end members.
 */
#include "firmware/lcd/display/ARange.h"

bool ARange::ContainedWithin(const ARange& outer) const
{
    return outer.fLower <= fLower && fUpper <= outer.fUpper;
}

bool ARange::Overlaps(const ARange& other) const
{
    return Contains(other.fLower) || Contains(other.fUpper - 1);
}
