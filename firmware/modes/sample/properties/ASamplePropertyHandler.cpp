/*
 * Binds a ranged AProperty to ASample member-function pointers. Reads and writes go through
 * CallGetter and CallSetter, which throw when the sample or the accessor is missing. Each edit
 * path reads the current value, computes the new one, keeps it within the range and then writes it
 * back.
 */
#include "firmware/modes/sample/properties/ASamplePropertyHandler.h"

#include "base/errors/APropertyHandlerException.h"
#include "base/util/Utility.h"
#include "firmware/modes/sample/ASample.h"

#include <cmath>
#include <exception>

namespace
{
    const char* const kNoObject = "The requested property object does not exist.";
}

ASamplePropertyHandler::ASamplePropertyHandler(const char* name, int minimum, int maximum,
                                               AProperty::PropertyUnits units, ValueFormatter formatter,
                                               Getter getter, Setter setter, bool selectable)
    : AProperty(name, minimum, maximum, units), fFormatter(formatter), fGetter(getter), fSetter(setter),
      fSelectable(selectable)
{
}

ASamplePropertyHandler::~ASamplePropertyHandler() = default;

int ASamplePropertyHandler::CallGetter(ASample* sample) const
{
    if (sample == nullptr || fGetter == nullptr)
        throw APropertyHandlerException(kNoObject);
    return (sample->*fGetter)();
}

void ASamplePropertyHandler::CallSetter(ASample* sample, int value) const
{
    if (sample == nullptr || fSetter == nullptr)
        throw APropertyHandlerException(kNoObject);
    (sample->*fSetter)(value);
}

void ASamplePropertyHandler::SetValue(ASample* sample, bool absolute, float value) const
{
    if (absolute)
        IncrementAbsolutely(sample, Utility::SaturatedInt(value));
    else
        IncrementByPercentage(sample, value);
}

int ASamplePropertyHandler::Value(ASample* sample) const
{
    return CallGetter(sample);
}

std::string ASamplePropertyHandler::FormattedValue(ASample* sample) const
{
    if (fFormatter == nullptr)
        return std::string();
    // The formatter may write into this buffer and return it. The returned std::string is built
    // before the buffer goes out of scope.
    char buffer[16];
    try
    {
        return fFormatter(Value(sample), buffer, sizeof buffer);
    }
    catch (const std::exception&)
    {
        // Any std::exception from the getter or the formatter gives this text instead of a value.
        return "-";
    }
}

bool ASamplePropertyHandler::Selectable() const
{
    return fSelectable;
}

int ASamplePropertyHandler::MaximumFor(ASample*) const
{
    return Maximum();
}

void ASamplePropertyHandler::IncrementAbsolutely(ASample* sample, int delta) const
{
    // The sum is clamped to MaximumFor and then to Minimum, so Minimum wins if the two cross. For
    // example, bit depth at 1 plus 5 gives 1. Trim bounds are not applied on this path.
    int value = Utility::SaturatedSum(CallGetter(sample), delta);
    const int maximum = MaximumFor(sample);
    if (value > maximum)
        value = maximum;
    if (value < Minimum())
        value = Minimum();
    CallSetter(sample, value);
}

void ASamplePropertyHandler::IncrementByPercentage(ASample* sample, float fraction) const
{
    // Works in range positions: the value's place in the range plus the adjusted fraction is
    // clipped, then mapped back to a value.
    float position = PercentOfRange(Value(sample)) + MinimumOffset(fraction);
    ClipPercentage(position);
    CallSetter(sample, Interpolate(position));
}

float ASamplePropertyHandler::GaugeValue(ASample* sample) const
{
    const int range = RangeFor(sample);
    // RangeFor is taken first; for frame handlers without a sample it uses the fixed maximum, and
    // the null check then returns 0.
    if (sample == nullptr || range <= 0)
        return 0.0f;
    try
    {
        // For example, input gain spans -60 to 18, so a value of 0 gives 60 / 78, about 0.77.
        return static_cast<float>(Value(sample) - Minimum()) / static_cast<float>(range);
    }
    catch (const std::exception&)
    {
        return 0.0f;
    }
}
