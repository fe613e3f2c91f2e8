/*
 * Bridges a float setting to an integer volume row. Reads go through its own getter and are
 * truncated to whole numbers, writes go through its own setter as floats, and the base's gain
 * getter and setter stay null.
 */
#include "firmware/modes/system/properties/AFloatVolumeProperty.h"

#include <cmath>

AFloatVolumeProperty::AFloatVolumeProperty(long index, const char* name, float minimum, float maximum,
                                           AProperty::PropertyUnits units, ValueFormatter formatter, Getter getter,
                                           Setter setter)
    : AVolumeProperty(index, name, static_cast<int>(minimum), static_cast<int>(maximum), units, nullptr, nullptr),
      fFormatter(formatter), fGetter(getter), fSetter(setter)
{
}

AFloatVolumeProperty::~AFloatVolumeProperty() = default;

void AFloatVolumeProperty::SetValue(ASystemSettings* settings, float step, bool absolute) const
{
    if (fSetter == nullptr || settings == nullptr || std::isnan(step))
        return;
    const int current = Value(settings);
    // Absolute steps add the float step to the truncated current value, unclamped, so a setting of
    // 10.7 stepped by 5 is stored as 15. Proportional steps use the base's range mapping.
    const float value = absolute ? static_cast<float>(current) + step
                                 : static_cast<float>(ProportionalValue(current, step));
    fSetter(*settings, value);
}

int AFloatVolumeProperty::Value(ASystemSettings* settings) const
{
    if (fGetter == nullptr || settings == nullptr)
        return kNoValue;
    const float value = fGetter(*settings);
    if (std::isnan(value))
        return 0;
    // NaN reads as 0. The clamp to plus or minus 1e6 keeps the cast in int range, and the cast
    // truncates toward zero (-3.7 gives -3).
    return static_cast<int>(std::fmax(-1.0e6f, std::fmin(1.0e6f, value)));
}

const char* AFloatVolumeProperty::FormattedValue(ASystemSettings* settings) const
{
    // One buffer serves every row of this class and is overwritten on each call.
    static char buffer[kFormatSize];
    const int value = Value(settings);
    if (value == kNoValue || fFormatter == nullptr)
        return kBadValue;
    return fFormatter(value, buffer, kFormatSize);
}
