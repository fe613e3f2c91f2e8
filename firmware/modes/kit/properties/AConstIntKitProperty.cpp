/*
 * Minimum, maximum and value are the same number, so the range is zero and Set and Increment have
 * nothing to change.
 */
#include "firmware/modes/kit/properties/AConstIntKitProperty.h"

AConstIntKitProperty::AConstIntKitProperty(const char* name, int value)
    : AKitPropertyHandler(name, value, value, AProperty::kStepUnits, IntToString, false), fValue(value)
{
}

void AConstIntKitProperty::Set(ADrumkit*, int, int, float) const
{
}

void AConstIntKitProperty::Increment(ADrumkit*, int, int, int) const
{
}

int AConstIntKitProperty::Value(ADrumkit*, int, int) const
{
    return fValue;
}
