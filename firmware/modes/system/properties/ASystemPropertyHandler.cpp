/*
 * Carries out system-mode rows. SetValue sends an amount either as a whole-number step or as a
 * fraction of the range; both paths read the current value and end in CallSetter. CallGetter and
 * CallSetter throw APropertyHandlerException when the row has no function or no settings, and
 * FormattedValue turns that into "-".
 */
#include "firmware/modes/system/properties/ASystemPropertyHandler.h"

#include "base/errors/APropertyHandlerException.h"

#include <cmath>
#include <exception>

namespace
{
    const char* const kNoObject = "The requested property object does not exist.";

    // NaN becomes 0, and the amount is clamped to plus or minus 1e9 before the cast, which
    // truncates toward zero: 2.7 gives 2 and -2.7 gives -2.
    long Truncate(float amount)
    {
        if (std::isnan(amount))
            return 0;
        return static_cast<long>(std::fmax(-1.0e9f, std::fmin(1.0e9f, amount)));
    }
}

ASystemPropertyHandler::ASystemPropertyHandler(const char* name, long minimum, long maximum,
                                               AProperty::PropertyUnits units, ValueFormatter formatter, Getter getter,
                                               Setter setter, bool selectable)
    : AProperty(name, static_cast<int>(minimum), static_cast<int>(maximum), units), fFormatter(formatter),
      fGetter(getter), fSetter(setter), fSelectable(selectable)
{
}

ASystemPropertyHandler::~ASystemPropertyHandler() = default;

void ASystemPropertyHandler::SetValue(ASystemSettings* settings, bool absolute, float amount) const
{
    if (absolute)
        IncrementAbsolutely(settings, Truncate(amount));
    else
        IncrementByPercentage(settings, amount);
}

long ASystemPropertyHandler::Value(ASystemSettings* settings) const
{
    return CallGetter(settings);
}

const char* ASystemPropertyHandler::FormattedValue(ASystemSettings* settings) const
{
    static char buffer[kFormatSize];
    // Any exception from Value, such as a missing getter or null settings, ends in "-" instead of
    // leaving the screen code.
    try
    {
        const long value = Value(settings);
        if (fFormatter == nullptr)
            return "-";
        return fFormatter(static_cast<int>(value), buffer, kFormatSize);
    }
    catch (...)
    {
        return "-";
    }
}

void ASystemPropertyHandler::IncrementByPercentage(ASystemSettings* settings, float fraction) const
{
    // Maps the current value to its place in the range, moves it by MinimumOffset of the fraction,
    // clips the place to the range and maps it back to a value.
    float position = PercentOfRange(static_cast<int>(Value(settings))) + MinimumOffset(fraction);
    ClipPercentage(position);
    CallSetter(settings, Interpolate(position));
}

void ASystemPropertyHandler::IncrementAbsolutely(ASystemSettings* settings, long step) const
{
    const long current = CallGetter(settings);
    // The sum is formed as long long so a large step cannot overflow long. For example, with range
    // 0 to 10, current 9 and step 5, the sum of 14 clamps to 10.
    long long sum = static_cast<long long>(current) + step;
    if (sum < Minimum())
        sum = Minimum();
    if (sum > Maximum())
        sum = Maximum();
    CallSetter(settings, static_cast<long>(sum));
}

long ASystemPropertyHandler::CallGetter(ASystemSettings* settings) const
{
    if (fGetter == nullptr || settings == nullptr)
        throw APropertyHandlerException(kNoObject);
    return static_cast<long>(fGetter(*settings));
}

void ASystemPropertyHandler::CallSetter(ASystemSettings* settings, long value) const
{
    if (fSetter == nullptr || settings == nullptr)
        throw APropertyHandlerException(kNoObject);
    fSetter(*settings, static_cast<unsigned long>(value));
}
