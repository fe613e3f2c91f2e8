/*
 * Integer volume rows. Each reads and writes an unsigned long setting through its own getter and
 * setter and leaves the base's gain functions null, so the base's decibel conversion is never
 * reached.
 */
#include "firmware/modes/system/properties/AIntVolumeProperty.h"

#include <cmath>

AIntVolumeProperty::AIntVolumeProperty(long index, const char* name, int minimum, int maximum,
                                       AProperty::PropertyUnits units, ValueFormatter formatter, Getter getter,
                                       Setter setter)
    : AVolumeProperty(index, name, minimum, maximum, units, nullptr, nullptr), fFormatter(formatter), fGetter(getter),
      fSetter(setter)
{
}

AIntVolumeProperty::~AIntVolumeProperty() = default;

void AIntVolumeProperty::SetValue(ASystemSettings* settings, float step, bool absolute) const
{
    if (fSetter == nullptr || settings == nullptr || std::isnan(step))
        return;
    const int current = Value(settings);
    int value = 0;
    if (absolute)
    {
        // The sum is formed in double so it cannot overflow int before the clamp. For example,
        // with range 0 to 3, current 2 and step 2.9, the step truncates to 2 and the sum of 4
        // clamps to 3.
        const double sum = static_cast<double>(current) + std::trunc(static_cast<double>(step));
        value = static_cast<int>(std::fmax(Minimum(), std::fmin(Maximum(), sum)));
    }
    else
    {
        value = ProportionalValue(current, step);
    }
    fSetter(*settings, static_cast<unsigned long>(value));
}

int AIntVolumeProperty::Value(ASystemSettings* settings) const
{
    if (fGetter == nullptr || settings == nullptr)
        return kNoValue;
    const unsigned long value = fGetter(*settings);
    // Settings at or above kNoValue read as kNoValue - 1, so a large setting is never taken for a
    // row without a getter.
    return value >= static_cast<unsigned long>(kNoValue) ? kNoValue - 1 : static_cast<int>(value);
}

const char* AIntVolumeProperty::FormattedValue(ASystemSettings* settings) const
{
    static char buffer[kFormatSize];
    const int value = Value(settings);
    if (value == kNoValue || fFormatter == nullptr)
        return kBadValue;
    return fFormatter(value, buffer, kFormatSize);
}
