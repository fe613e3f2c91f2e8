/*
 * Implements the range arithmetic of an editable value: clamping, converting between values and
 * fractions of the range, and enlarging tiny fractions so that a step still moves the value. Every
 * fraction helper checks for an empty range first, so a property whose minimum equals its maximum
 * never divides by zero.
 */
#include "firmware/core/framework/AProperty.h"

#include <cmath>
#include <cstring>

AProperty::AProperty(const char* name, int minimum, int maximum, PropertyUnits units)
    : fMinimum(minimum), fMaximum(maximum), fUnits(units)
{
    // Zeroing the whole buffer keeps the name terminated, because strncpy writes no NUL when the
    // name has kNameSize - 1 characters or more.
    std::memset(fName, 0, sizeof(fName));
    if (name != nullptr)
        std::strncpy(fName, name, sizeof(fName) - 1);
}

AProperty::~AProperty() = default;

void AProperty::LimitToRange(int& value) const
{
    // Uses the virtual Minimum and Maximum, so a derived class's limits apply here, while Range
    // reads the fields.
    if (value > Maximum())
        value = Maximum();
    else if (value < Minimum())
        value = Minimum();
}

float AProperty::PercentChange(int delta) const
{
    const int range = Range();
    if (range == 0)
        return 0.0f;
    return static_cast<float>(delta) / static_cast<float>(range);
}

float AProperty::PercentOfRange(int value) const
{
    const int range = Range();
    if (range == 0)
        return 0.0f;
    // In 64 bits: a value far outside the range (an unset level) must not overflow.
    return static_cast<float>(static_cast<long long>(value) - fMinimum) / static_cast<float>(range);
}

float AProperty::MinimumOffset(float fraction) const
{
    const int range = Range();
    if (range == 0)
        return fraction;
    // The small margin pushes the unit just past 1/range so it rounds to a full step: with range
    // 100 the unit is 0.0101, a fraction of 0.004 becomes 0.0101, and Interpolate turns that into
    // minimum + 1.
    const float unit = 1.0f / static_cast<float>(range) + 0.0001f;
    if (std::fabs(fraction) < unit)
        return fraction < 0.0f ? -unit : unit;
    return fraction;
}

int AProperty::Interpolate(float fraction) const
{
    const int range = Range();
    if (range == 0 || std::isnan(fraction))
        return fMinimum;
    const float value = static_cast<float>(fMinimum) + static_cast<float>(range) * fraction;
    return static_cast<int>(std::lround(value));
}

void ClipPercentage(float& fraction)
{
    if (fraction > 1.0f)
        fraction = 1.0f;
    else if (fraction < 0.0f)
        fraction = 0.0f;
}
