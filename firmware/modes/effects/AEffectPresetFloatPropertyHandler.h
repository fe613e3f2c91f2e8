#pragma once

#include "firmware/modes/effects/AEffectPresetPropertyHandler.h"

// A continuous control port: stepped in hundredths of a unit, dragged in tenths of its range,
// shown with two decimals.
class AEffectPresetFloatPropertyHandler : public AEffectPresetPropertyHandler
{
public:
    // Selectable. The scale is a tenth of the integer range, or of the port's own limits when
    // they lie within one unit, so that such a port still moves.
    AEffectPresetFloatPropertyHandler(EffectsApi::AEffectProperty* property, const std::string& effectName);
    // Shares the property.
    AEffectPresetFloatPropertyHandler(const AEffectPresetFloatPropertyHandler& other) = default;
    ~AEffectPresetFloatPropertyHandler() override;

    // absolute: `amount` hundredths; otherwise `amount` tenths of the range.
    void SetValue(bool absolute, float amount) const override;
    const char* FormattedValue() const override;
    float Scale() const override;

    // The property's value plus delta; the property keeps its limits.
    void Offset(float delta) const;

protected:
    float fScale;
};
