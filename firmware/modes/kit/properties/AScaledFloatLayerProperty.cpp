/*
 * Puts a float layer field through a power curve. The setter converts the value with
 * APowerCurve::ToField before the base class writes it to the layer, and the getter converts the
 * layer's reading back with APowerCurve::ToFraction. Both use the scale and exponent given at
 * construction.
 */
#include "firmware/modes/kit/properties/AScaledFloatLayerProperty.h"

#include "firmware/modes/model/kit/APowerCurve.h"

AScaledFloatLayerProperty::AScaledFloatLayerProperty(const char* name, int minimum, int maximum,
                                                     AProperty::PropertyUnits units, float scale,
                                                     ValueFormatter formatter, Setter setter, Getter getter,
                                                     bool selectable, float exponent)
    : AFloatLayerProperty(name, minimum, maximum, units, formatter, setter, getter, selectable),
      fScale(scale),
      fExponent(exponent)
{
}

void AScaledFloatLayerProperty::CallSetter(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer,
                                           float value) const
{
    // Only the value is transformed; the base class's setter still writes the field.
    AFloatLayerProperty::CallSetter(layer, APowerCurve::ToField(value, fScale, fExponent));
}

float AScaledFloatLayerProperty::CallGetter(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer) const
{
    // This is the inverse direction of CallSetter, with the same scale and exponent.
    return APowerCurve::ToFraction(AFloatLayerProperty::CallGetter(layer), fScale, fExponent);
}
