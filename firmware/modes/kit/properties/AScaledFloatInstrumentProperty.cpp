/*
 * Puts a float instrument field through a power curve. The setter converts the value with
 * APowerCurve::ToField before the base class writes it, and the getter converts the base class's
 * reading back with APowerCurve::ToFraction. Both conversions use the scale and exponent fixed at
 * construction.
 */
#include "firmware/modes/kit/properties/AScaledFloatInstrumentProperty.h"

#include "firmware/modes/model/kit/APowerCurve.h"

AScaledFloatInstrumentProperty::AScaledFloatInstrumentProperty(const char* name, int minimum, int maximum,
                                                               AProperty::PropertyUnits units, float scale,
                                                               ValueFormatter formatter, Setter setter,
                                                               Getter getter, bool selectable, float exponent)
    : AFloatInstrumentProperty(name, minimum, maximum, units, formatter, setter, getter, selectable),
      fScale(scale),
      fExponent(exponent)
{
}

void AScaledFloatInstrumentProperty::CallSetter(const boost::shared_ptr<D2Urod::Instrument>& instrument,
                                                float value) const
{
    // Only the value is transformed here; the base class's setter still chooses which instrument
    // field is written.
    AFloatInstrumentProperty::CallSetter(instrument, APowerCurve::ToField(value, fScale, fExponent));
}

float AScaledFloatInstrumentProperty::CallGetter(const boost::shared_ptr<D2Urod::Instrument>& instrument) const
{
    // This uses the same scale and exponent as CallSetter, so the two directions use one curve.
    return APowerCurve::ToFraction(AFloatInstrumentProperty::CallGetter(instrument), fScale, fExponent);
}
