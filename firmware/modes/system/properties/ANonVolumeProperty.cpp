/*
 * A placeholder row. With no gain functions the base ignores every step, and its value text is
 * empty rather than the bad-value text.
 */
#include "firmware/modes/system/properties/ANonVolumeProperty.h"

ANonVolumeProperty::ANonVolumeProperty()
    : AVolumeProperty(kNoValue, "", 0, 0, AProperty::kStepUnits, nullptr, nullptr)
{
}

ANonVolumeProperty::~ANonVolumeProperty() = default;

const char* ANonVolumeProperty::FormattedValue(ASystemSettings*) const
{
    return "";
}
