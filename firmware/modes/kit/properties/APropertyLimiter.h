#pragma once

#include "firmware/modes/kit/properties/AKitPropertyHandler.h"

class ADrumkit;

// Keeps a handler's value between the values of two other handlers read at the same kit,
// note and layer, each bound inclusive or exclusive. The lower bound is applied last and wins
// when the two conflict. The bound handlers are not owned; an exception of theirs passes on.
class APropertyLimiter
{
public:
    APropertyLimiter(const AKitPropertyHandler* lower, bool lowerInclusive, const AKitPropertyHandler* upper,
                     bool upperInclusive);

    void SetLowerBound(const AKitPropertyHandler* lower, bool inclusive);
    void SetUpperBound(const AKitPropertyHandler* upper, bool inclusive);

    template <class T>
    void LimitToBounds(T& value, ADrumkit* kit, int note, int layer) const
    {
        if (fUpperBound != nullptr)
        {
            const T upper = static_cast<T>(fUpperBound->Value(kit, note, layer));
            if (fUpperInclusive)
            {
                if (value > upper)
                    value = upper;
            }
            else if (value >= upper)
            {
                value = upper - static_cast<T>(1);
            }
        }
        if (fLowerBound != nullptr)
        {
            const T lower = static_cast<T>(fLowerBound->Value(kit, note, layer));
            if (fLowerInclusive)
            {
                if (value < lower)
                    value = lower;
            }
            else if (value <= lower)
            {
                value = lower + static_cast<T>(1);
            }
        }
    }

    // Upper value (0 without an upper bound) minus lower value (0 without), plus 1 for each
    // inclusive bound.
    template <class T>
    T LimiterRange(ADrumkit* kit, int note, int layer) const
    {
        const T upper = fUpperBound != nullptr ? static_cast<T>(fUpperBound->Value(kit, note, layer)) : T(0);
        const T lower = fLowerBound != nullptr ? static_cast<T>(fLowerBound->Value(kit, note, layer)) : T(0);
        T range = upper - lower;
        if (fLowerInclusive)
            range += T(1);
        if (fUpperInclusive)
            range += T(1);
        return range;
    }

private:
    const AKitPropertyHandler* fUpperBound;
    bool fUpperInclusive;
    const AKitPropertyHandler* fLowerBound;
    bool fLowerInclusive;
};
