/*
 * Stores the two bound handlers and their inclusive flags for LimitToBounds and LimiterRange in
 * the header. The fields start null and false, then the setters fill them, so passing nullptr
 * leaves that side unbounded. The setters can later replace or clear a bound.
 */
#include "firmware/modes/kit/properties/APropertyLimiter.h"

APropertyLimiter::APropertyLimiter(const AKitPropertyHandler* lower, bool lowerInclusive,
                                   const AKitPropertyHandler* upper, bool upperInclusive)
    : fUpperBound(nullptr), fUpperInclusive(false), fLowerBound(nullptr), fLowerInclusive(false)
{
    SetLowerBound(lower, lowerInclusive);
    SetUpperBound(upper, upperInclusive);
}

void APropertyLimiter::SetLowerBound(const AKitPropertyHandler* lower, bool inclusive)
{
    fLowerBound = lower;
    fLowerInclusive = inclusive;
}

void APropertyLimiter::SetUpperBound(const AKitPropertyHandler* upper, bool inclusive)
{
    fUpperBound = upper;
    fUpperInclusive = inclusive;
}
