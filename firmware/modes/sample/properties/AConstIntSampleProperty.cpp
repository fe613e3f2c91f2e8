/*
 * Serves one fixed integer as a property value, whatever sample is asked, so it can be read as a
 * trim bound.
 */
#include "firmware/modes/sample/properties/AConstIntSampleProperty.h"

AConstIntSampleProperty::AConstIntSampleProperty(const char* name, int value)
    : ASamplePropertyHandler(name, value, value, AProperty::kStepUnits, IntToString, nullptr, nullptr, false),
      fValue(value)
{
}

int AConstIntSampleProperty::Value(ASample*) const
{
    return fValue;
}
