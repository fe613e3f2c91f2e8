/*
 * Keeps a chop number in an atomic inside the handler. Set, Increment and SetValue all end in
 * Store, which clamps by the limiter's bounds and then by the range.
 */
#include "firmware/modes/kit/properties/AAutochopDataProperty.h"

AAutochopDataProperty::AAutochopDataProperty(const char* name, ValueFormatter formatter, bool selectable,
                                             const AKitPropertyHandler* lower, bool lowerInclusive,
                                             const AKitPropertyHandler* upper, bool upperInclusive)
    : AKitPropertyHandler(name, 0, 0, AProperty::kStepUnits, formatter, selectable),
      APropertyLimiter(lower, lowerInclusive, upper, upperInclusive)
{
}

void AAutochopDataProperty::Store(int value) const
{
    // No kit, note 0 and layer 0 are passed, and the chop handlers and constants serving as bounds
    // ignore them. The range comes last, so a bound outside it cannot leave the value outside it.
    LimitToBounds<int>(value, nullptr, 0, 0);
    LimitToRange(value);
    fValue.store(value);
}

void AAutochopDataProperty::Set(ADrumkit*, int, int, float amount) const
{
    int value = Minimum();
    // An empty range leaves only the minimum to store.
    if (Range() > 0)
    {
        value = Interpolate(Clipped(PercentOfRange(fValue.load()) + MinimumOffset(amount)));
        LimitToRange(value);
    }
    Store(value);
}

void AAutochopDataProperty::Increment(ADrumkit*, int, int, int steps) const
{
    // Widened so that a large step cannot overflow. For example, with a range of 0..100, a value
    // of 98 and 5 steps the sum is 103, which is stored as 100.
    long long value = static_cast<long long>(fValue.load()) + steps;
    if (value > Maximum())
        value = Maximum();
    if (value < Minimum())
        value = Minimum();
    Store(static_cast<int>(value));
}

int AAutochopDataProperty::Value(ADrumkit*, int, int) const
{
    return fValue.load();
}

std::string AAutochopDataProperty::FormattedValue(ADrumkit*, int, int) const
{
    return Format(fValue.load());
}

bool AAutochopDataProperty::SetValue(int value)
{
    if (value < Minimum() || value > Maximum())
        return false;
    Store(value);
    return true;
}
