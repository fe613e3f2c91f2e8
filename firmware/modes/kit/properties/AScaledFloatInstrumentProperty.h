#pragma once

#include "firmware/modes/kit/properties/AFloatInstrumentProperty.h"

// A float instrument field through a power curve: the engine holds scale × fraction^exponent
// (envelope times: 441000 × fraction^2.5 frames).
class AScaledFloatInstrumentProperty : public AFloatInstrumentProperty
{
public:
    AScaledFloatInstrumentProperty(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                                   float scale, ValueFormatter formatter, Setter setter, Getter getter,
                                   bool selectable, float exponent);

    void CallSetter(const boost::shared_ptr<D2Urod::Instrument>& instrument, float value) const override;
    float CallGetter(const boost::shared_ptr<D2Urod::Instrument>& instrument) const override;

private:
    float fScale;
    float fExponent;
};
