/*
 * A soft-key slot with no song value: it is built with a 0 to 0 range and no getter or setter, and
 * only ever displays its formatter's text for 0.
 */
#include "firmware/modes/song/properties/ASongNonProperty.h"

ASongNonProperty::ASongNonProperty(const char* name, Formatter formatter)
    : ASongPropertyHandler(name, 0, 0, AProperty::kStepUnits, formatter, nullptr, nullptr, false)
{
}

ASongNonProperty::~ASongNonProperty() = default;

const char* ASongNonProperty::FormattedValue(const ASong*) const
{
    return Format(0);
}
