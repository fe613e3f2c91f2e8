/*
 * Clamps a value to bounds that other handlers read live from the same sample.
 */
#include "firmware/modes/sample/properties/ASamplePropertyLimiter.h"

#include "firmware/modes/sample/properties/ASamplePropertyHandler.h"

void ASamplePropertyLimiter::LimitToBounds(int& value, ASample* sample) const
{
    if (fUpperBound != nullptr)
    {
        const int upper = fUpperBound->Value(sample);
        // An exclusive bound keeps one step clear: with TrimEnd at 1000, a start point of 1200
        // becomes 999.
        if (fUpperInclusive ? value > upper : value >= upper)
            value = fUpperInclusive ? upper : upper - 1;
    }
    // This is applied last, so if TrimEnd is 0 the start point ends at 0 rather than -1.
    if (fLowerBound != nullptr)
    {
        const int lower = fLowerBound->Value(sample);
        if (fLowerInclusive ? value < lower : value <= lower)
            value = fLowerInclusive ? lower : lower + 1;
    }
}
