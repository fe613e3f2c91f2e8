/*
 * Joins one effect port to AProperty's integer range handling. The constructor turns the port's
 * limits into AProperty's range. Writes go through IncrementAbsolutely or IncrementByPercentage,
 * which work out an integer or toggled value and set it directly on the port. Reads format the
 * port's live value into the handler's own buffer.
 */
#include "firmware/modes/effects/AEffectPresetPropertyHandler.h"

#include "base/util/Utility.h"
#include "engine/effects/AEffectProperty.h"
#include "firmware/core/framework/ValueFormatters.h"

#include <cmath>
#include <string>

namespace
{
    std::string NameOf(const EffectsApi::AEffectProperty* property)
    {
        return property != nullptr ? property->GetName() : std::string();
    }

    float ToggleBoolean(float x)
    {
        // Any positive value counts as on and becomes 0; zero or a negative value becomes 1.
        return x > 0.0f ? 0.0f : 1.0f;
    }
}

AEffectPresetPropertyHandler::AEffectPresetPropertyHandler(EffectsApi::AEffectProperty* property,
                                                           const std::string& effectName, bool selectable)
    : AProperty(NameOf(property).c_str(), property != nullptr ? Utility::SaturatedInt(property->GetMinimumLimit()) : 0,
                property != nullptr ? Utility::SaturatedInt(property->GetMaximumLimit()) : 0, kStepUnits),
      fProperty(property), fSelectable(selectable), fEffectName(effectName), fText{}
{
}

AEffectPresetPropertyHandler::AEffectPresetPropertyHandler(const char* name, int minimum, int maximum,
                                                           PropertyUnits units, bool selectable)
    : AProperty(name, minimum, maximum, units), fProperty(nullptr), fSelectable(selectable), fEffectName("N/A"),
      fText{}
{
}

AEffectPresetPropertyHandler::AEffectPresetPropertyHandler(const AEffectPresetPropertyHandler& other)
    : AProperty(other), fProperty(other.fProperty), fSelectable(other.fSelectable), fEffectName(other.fEffectName),
      fText{}
{
}

AEffectPresetPropertyHandler::~AEffectPresetPropertyHandler() = default;

void AEffectPresetPropertyHandler::SetValue(bool absolute, float amount) const
{
    if (fProperty == nullptr)
        return;
    if (absolute)
        IncrementAbsolutely(Utility::SaturatedInt(amount));
    else
        IncrementByPercentage(amount);
}

float AEffectPresetPropertyHandler::Value() const
{
    return fProperty != nullptr ? fProperty->GetValue() : 0.0f;
}

const char* AEffectPresetPropertyHandler::FormattedValue() const
{
    if (fProperty == nullptr)
        return "-";
    try
    {
        const int value = Utility::SaturatedInt(Value());
        if (fProperty->IsToggle())
            return ToggleFormatter(value, fText, kTextSize);
        return IntToString(value, fText, kTextSize);
    }
    catch (...)
    {
        return "-";
    }
}

float AEffectPresetPropertyHandler::Scale() const
{
    return 1.0f;
}

bool AEffectPresetPropertyHandler::IsTempoSyncable() const
{
    return fProperty != nullptr && fProperty->IsTempoSyncable();
}

void AEffectPresetPropertyHandler::SyncValueToTempo(float tempo) const
{
    if (fProperty != nullptr)
        fProperty->Sync(tempo);
}

bool AEffectPresetPropertyHandler::Selectable() const
{
    return fSelectable;
}

void AEffectPresetPropertyHandler::IncrementAbsolutely(int steps) const
{
    if (fProperty == nullptr)
        return;
    const int value = Utility::SaturatedInt(fProperty->GetValue());
    // A toggle flips on any non-zero step, so value 1 with steps -3 gives 0. Zero steps leave the
    // value as it is.
    int newValue = fProperty->IsToggle() && steps != 0 ? static_cast<int>(ToggleBoolean(static_cast<float>(value)))
                                                       : value + steps;
    // The result is kept within AProperty's integer range before it reaches the port.
    LimitToRange(newValue);
    fProperty->SetValue(static_cast<float>(newValue));
}

void AEffectPresetPropertyHandler::IncrementByPercentage(float fraction) const
{
    if (fProperty == nullptr)
        return;
    float newValue = 0.0f;
    if (fProperty->IsToggle() && fraction != 0.0f)
    {
        newValue = ToggleBoolean(Value());
    }
    else if (Range() == 0)
    {
        // No whole step fits in the range: the value stays within it.
        int value = Utility::SaturatedInt(Value());
        LimitToRange(value);
        newValue = static_cast<float>(value);
    }
    else
    {
        // The current value's percentage of the range, plus MinimumOffset(fraction), is clipped
        // and interpolated back to a value in the range.
        float position = PercentOfRange(Utility::SaturatedInt(Value())) + MinimumOffset(fraction);
        ClipPercentage(position);
        newValue = static_cast<float>(Interpolate(position));
    }
    fProperty->SetValue(newValue);
}

float AEffectPresetPropertyHandler::PositionInRange() const
{
    if (fProperty == nullptr)
        return 0.0f;
    float low = static_cast<float>(Minimum());
    float span = static_cast<float>(Range());
    // With an integer range of 0, the port's float limits are used instead: limits 0 to 0.5 with
    // value 0.25 give 0.5.
    if (Range() == 0)
    {
        low = fProperty->GetMinimumLimit();
        span = fProperty->GetMaximumLimit() - low;
    }
    // The negated test catches a zero, negative or NaN span.
    if (!(span > 0.0f))
        return 0.0f;
    float position = (Value() - low) / span;
    ClipPercentage(position);
    // A NaN value gives 0 rather than a NaN position.
    return std::isnan(position) ? 0.0f : position;
}
