/*
 * A placeholder handler whose edits do nothing and whose value is always 0.
 */
#include "firmware/modes/kit/properties/AKitNonProperty.h"

AKitNonProperty::AKitNonProperty(const char* name, ValueFormatter formatter)
    : AKitPropertyHandler(name, 0, 0, AProperty::kStepUnits, formatter, false)
{
}

void AKitNonProperty::Set(ADrumkit*, int, int, float) const
{
}

void AKitNonProperty::Increment(ADrumkit*, int, int, int) const
{
}

int AKitNonProperty::Value(ADrumkit*, int, int) const
{
    return 0;
}

std::string AKitNonProperty::FormattedValue(ADrumkit*, int, int) const
{
    // This calls Format directly, because Value here cannot throw and needs no "-" fallback.
    return Format(0);
}
