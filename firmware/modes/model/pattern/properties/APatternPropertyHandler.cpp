/*
 * Implements the generic pattern property handler. CallGetter and CallSetter call the APattern
 * member functions bound at construction and throw APropertyHandlerException when the pattern or
 * the accessor is null. SetValue sends absolute amounts, saturated to an int, to
 * IncrementAbsolutely and fractions to IncrementByPercentage. Both of those read the current
 * value, keep the result within the range and only then call the setter. FormattedValue writes
 * into one buffer shared by every handler of this class.
 */
#include "firmware/modes/model/pattern/properties/APatternPropertyHandler.h"

#include "base/errors/APropertyHandlerException.h"
#include "base/util/Utility.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <cmath>
#include <exception>

namespace
{
    // Shared by all instances, so FormattedValue's text is overwritten by the next FormattedValue
    // call on any handler that uses this buffer.
    char sBuffer[16];
}

APatternPropertyHandler::APatternPropertyHandler(const char* name, int minimum, int maximum, PropertyUnits units,
                                                 ValueFormatter formatter, Getter getter, Setter setter,
                                                 bool selectable)
    : AProperty(name, minimum, maximum, units), fFormatter(formatter), fGetter(getter), fSetter(setter),
      fSelectable(selectable)
{
}

APatternPropertyHandler::~APatternPropertyHandler() = default;

int APatternPropertyHandler::CallGetter(APattern* pattern, int track) const
{
    if (pattern == nullptr || fGetter == nullptr)
        throw APropertyHandlerException("The requested property object does not exist.");
    return (pattern->*fGetter)(track);
}

void APatternPropertyHandler::CallSetter(APattern* pattern, int track, int value, bool broadcast) const
{
    if (pattern == nullptr || fSetter == nullptr)
        throw APropertyHandlerException("The requested property object does not exist.");
    (pattern->*fSetter)(track, value, broadcast);
}

void APatternPropertyHandler::SetValue(APattern* pattern, int track, bool absolute, float amount, bool broadcast) const
{
    if (absolute)
        IncrementAbsolutely(pattern, track, Utility::SaturatedInt(amount), broadcast);
    else
        IncrementByPercentage(pattern, track, amount, broadcast);
}

int APatternPropertyHandler::Value(APattern* pattern, int track) const
{
    return CallGetter(pattern, track);
}

const char* APatternPropertyHandler::FormattedValue(APattern* pattern, int track) const
{
    try
    {
        if (fFormatter == nullptr)
            return "-";
        // The formatter writes into sBuffer and returns the text to show; Value throws before this
        // when the pattern or getter is null.
        return fFormatter(Value(pattern, track), sBuffer, sizeof sBuffer);
    }
    catch (...)
    {
        // Any exception, including the handler's own "does not exist" error, shows as "-" instead
        // of reaching the LCD code.
        return "-";
    }
}

void APatternPropertyHandler::IncrementAbsolutely(APattern* pattern, int track, int delta, bool broadcast) const
{
    // SaturatedSum keeps a huge delta from overflowing. With range 0 to 127, value 120 and delta
    // 10, the sum is 130 and LimitToRange brings it to 127.
    int value = Utility::SaturatedSum(CallGetter(pattern, track), delta);
    LimitToRange(value);
    CallSetter(pattern, track, value, broadcast);
}

void APatternPropertyHandler::IncrementByPercentage(APattern* pattern, int track, float fraction, bool broadcast) const
{
    const float range = static_cast<float>(fMaximum - fMinimum);
    // A range of zero or less has no fractions to step through, so the value is pinned to the
    // minimum.
    if (!(range > 0.0f))
    {
        CallSetter(pattern, track, fMinimum, broadcast);
        return;
    }
    // Unit is one step of the range plus a small margin, so rounding cannot land back on the old
    // value. A zero fraction also becomes +unit. Range 0 to 127: unit ≈ 0.007974; value 64 and
    // fraction 0.001 give p ≈ 0.5039 + 0.0080 = 0.5119, times 127 ≈ 65.01, so the value is 65.
    const float unit = 1.0f / range + 0.0001f;
    if (std::fabs(fraction) < unit)
        fraction = fraction < 0.0f ? -unit : unit;
    float p = static_cast<float>(Value(pattern, track) - fMinimum) / range + fraction;
    ClipPercentage(p);
    // The fraction is mapped back onto the range; lround rounds halves away from zero.
    const int value = static_cast<int>(std::lround(static_cast<float>(fMinimum) + range * p));
    CallSetter(pattern, track, value, broadcast);
}
