/*
 * Builds a soft key on the non-property base; it is always selectable.
 */
#include "firmware/modes/kit/mode/AKitSoftKeyFunction.h"

AKitSoftKeyFunction::AKitSoftKeyFunction(const char* name, ValueFormatter formatter)
    : AKitNonProperty(name, formatter)
{
}

bool AKitSoftKeyFunction::Selectable() const
{
    return true;
}
