/*
 * A read-only system row whose range is just its fixed value. Value returns that number, so
 * formatting works, while the null getter and setter make any step throw.
 */
#include "firmware/modes/system/properties/AConstIntSystemProperty.h"

AConstIntSystemProperty::AConstIntSystemProperty(const char* name, long value)
    : ASystemPropertyHandler(name, value, value, AProperty::kStepUnits, IntToString, nullptr, nullptr, false),
      fValue(value)
{
}

AConstIntSystemProperty::~AConstIntSystemProperty() = default;

long AConstIntSystemProperty::Value(ASystemSettings*) const
{
    return fValue;
}
