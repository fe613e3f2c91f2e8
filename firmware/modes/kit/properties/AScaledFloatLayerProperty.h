#pragma once

#include "firmware/modes/kit/properties/AFloatLayerProperty.h"

// A float layer field through a power curve: the engine holds scale × fraction^exponent
// (layer gain: 5 × fraction; filter resonance: 0.94 × fraction).
class AScaledFloatLayerProperty : public AFloatLayerProperty
{
public:
    AScaledFloatLayerProperty(const char* name, int minimum, int maximum, AProperty::PropertyUnits units, float scale,
                              ValueFormatter formatter, Setter setter, Getter getter, bool selectable,
                              float exponent);

    void CallSetter(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, float value) const override;
    float CallGetter(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer) const override;

private:
    float fScale;
    float fExponent;
};
