/*
 * Handles a continuous port. A drag scale is computed once at construction, and every change is
 * added as an offset to the port's current value.
 */
#include "firmware/modes/effects/AEffectPresetFloatPropertyHandler.h"

#include "engine/effects/AEffectProperty.h"
#include "firmware/core/framework/ValueFormatters.h"

#include <cmath>

namespace
{
    float ScaleOf(const AEffectPresetPropertyHandler& handler)
    {
        // A non-zero integer range gives a tenth of it: limits 0 to 20 give a scale of 2.
        if (handler.Range() != 0 || handler.Property() == nullptr)
            return static_cast<float>(handler.Range()) / 10.0f;
        const float span = handler.Property()->GetMaximumLimit() - handler.Property()->GetMinimumLimit();
        // A range of 0 falls back to the float limits: limits 0 to 0.5 give 0.05. A non-finite or
        // non-positive span gives 0, so drags leave the value alone.
        return std::isfinite(span) && span > 0.0f ? span / 10.0f : 0.0f;
    }
}

AEffectPresetFloatPropertyHandler::AEffectPresetFloatPropertyHandler(EffectsApi::AEffectProperty* property,
                                                                     const std::string& effectName)
    : AEffectPresetPropertyHandler(property, effectName, true), fScale(ScaleOf(*this))
{
}

AEffectPresetFloatPropertyHandler::~AEffectPresetFloatPropertyHandler() = default;

void AEffectPresetFloatPropertyHandler::SetValue(bool absolute, float amount) const
{
    // For example, absolute 3 adds 0.03, and relative 2 with a scale of 2 adds 4.
    Offset(absolute ? amount * 0.01f : amount * fScale);
}

const char* AEffectPresetFloatPropertyHandler::FormattedValue() const
{
    if (fProperty == nullptr)
        return "-";
    try
    {
        return FloatToString(Value(), 2, TextBuffer(), kTextSize);
    }
    catch (...)
    {
        return "-";
    }
}

float AEffectPresetFloatPropertyHandler::Scale() const
{
    return fScale;
}

void AEffectPresetFloatPropertyHandler::Offset(float delta) const
{
    if (fProperty != nullptr)
        fProperty->SetValue(fProperty->GetValue() + delta);
}
