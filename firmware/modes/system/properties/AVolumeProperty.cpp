/*
 * Decibel rows read a linear gain through the gain getter and show and step it in whole decibels.
 * The chosen decibel value is converted back to a gain for the gain setter. Subclasses reuse
 * ProportionalValue and the range but supply their own value functions.
 */
#include "firmware/modes/system/properties/AVolumeProperty.h"

#include "base/util/Utility.h"
#include "firmware/core/framework/ValueFormatters.h"

#include <cmath>

AVolumeProperty::AVolumeProperty(long index, const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                                 GainGetter getter, GainSetter setter)
    : AProperty(name, minimum, maximum, units), fIndex(index), fGainGetter(getter), fGainSetter(setter)
{
}

AVolumeProperty::~AVolumeProperty() = default;

int AVolumeProperty::ProportionalValue(int current, float step) const
{
    // -0 compares equal to 0, so a negative-zero step becomes +0 before MinimumOffset.
    float position = PercentOfRange(current) + MinimumOffset(step == 0.0f ? 0.0f : step);
    ClipPercentage(position);
    return Interpolate(position);
}

void AVolumeProperty::SetValue(ASystemSettings* settings, float step, bool absolute) const
{
    if (fGainSetter == nullptr || settings == nullptr || std::isnan(step))
        return;
    const int current = Value(settings);
    int decibels = 0;
    // Absolute steps round half away from zero (2.5 gives 3) and are clamped to the range. For
    // example, Main Output at -10 dB stepped by 2.4 becomes -8 dB.
    if (absolute)
    {
        // From minus infinity any step lands on the minimum.
        const double sum = static_cast<double>(current) + std::round(static_cast<double>(step));
        decibels = static_cast<int>(std::fmax(Minimum(), std::fmin(Maximum(), sum)));
    }
    else
    {
        decibels = ProportionalValue(current, step);
    }
    fGainSetter(*settings, Utility::DecibelsToLinearGain(decibels));
}

int AVolumeProperty::Value(ASystemSettings* settings) const
{
    if (fGainGetter == nullptr || settings == nullptr)
        return kNoValue;
    const float gain = fGainGetter(*settings);
    // The negated test lets NaN and negative gains, not only 0, read as minus infinity.
    if (!(gain > 0.0f))
        return kMinusInfinity; // never through an infinite number of decibels
    // For example, a gain of 0.5 gives -6.02, shown as -6 dB, and a gain of 2 gives 6 dB.
    const double decibels = 20.0 * std::log10(static_cast<double>(gain));
    if (!std::isfinite(decibels))
        return kMinusInfinity;
    return static_cast<int>(std::fmax(-1.0e6, std::fmin(1.0e6, std::round(decibels))));
}

const char* AVolumeProperty::FormattedValue(ASystemSettings* settings) const
{
    static char buffer[kFormatSize];
    const int value = Value(settings);
    if (value == kNoValue)
        return kBadValue;
    return DBToString(value, buffer, kFormatSize);
}
