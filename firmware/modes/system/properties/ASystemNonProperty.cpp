/*
 * A label-only system row with a zero range and no getter or setter. Value answers 0 by itself, so
 * formatting never reaches the missing getter.
 */
#include "firmware/modes/system/properties/ASystemNonProperty.h"

ASystemNonProperty::ASystemNonProperty(const char* name, ValueFormatter formatter)
    : ASystemPropertyHandler(name, 0, 0, AProperty::kStepUnits, formatter, nullptr, nullptr, false)
{
}

ASystemNonProperty::~ASystemNonProperty() = default;

long ASystemNonProperty::Value(ASystemSettings*) const
{
    return 0;
}

long ASystemNonProperty::Increment(ASystemSettings*, long step) const
{
    return step;
}

void ASystemNonProperty::Set(ASystemSettings*, float) const
{
}

// Both arguments are ignored, and without a formatter the text is empty.
const char* ASystemNonProperty::FormattedValue(const ASystemSettings*, long) const
{
    static char buffer[kFormatSize];
    return fFormatter != nullptr ? fFormatter(0, buffer, kFormatSize) : "";
}
