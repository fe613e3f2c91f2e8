/*
 * Reads and writes one integer field of a layer at a kit note through member-function pointers to
 * the field's getter and setter. Set and Increment each resolve the layer with LayerAtIndex, read
 * the current value through Value, compute the new value and write it through SetValue. Both typed
 * accessors call ThrowMissing when the layer or the member pointer is missing, so a missing layer
 * becomes an APropertyHandlerException rather than a null dereference.
 */
#include "firmware/modes/kit/properties/AIntLayerProperty.h"

#include "engine/model/InstrumentLayer.h"

AIntLayerProperty::AIntLayerProperty(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                                     ValueFormatter formatter, Setter setter, Getter getter, bool selectable)
    : AKitPropertyHandler(name, minimum, maximum, units, formatter, selectable), fSetter(setter), fGetter(getter)
{
}

void AIntLayerProperty::Set(ADrumkit* kit, int note, int layer, float amount) const
{
    const boost::shared_ptr<D2Urod::InstrumentLayer> slot = LayerAtIndex(kit, note, layer);
    const float step = MinimumOffset(amount);
    const int current = static_cast<int>(Value(slot));
    // The value is moved in fraction space: it becomes its fraction of the range, is shifted by
    // the step MinimumOffset gives for the amount, is clamped to 0..1, is mapped back to an
    // integer and is then held in the range.
    int value = Interpolate(Clipped(PercentOfRange(current) + step));
    LimitToRange(value);
    SetValue(slot, value);
}

void AIntLayerProperty::Increment(ADrumkit* kit, int note, int layer, int steps) const
{
    const boost::shared_ptr<D2Urod::InstrumentLayer> slot = LayerAtIndex(kit, note, layer);
    // The sum is taken in long long so that a value near INT_MAX plus steps cannot overflow before
    // the clamp. For example, on 0..127, 125 + 5 = 130 clamps to 127, and 3 − 10 = −7 clamps to 0.
    long long value = static_cast<long long>(Value(slot)) + steps;
    if (value > Maximum())
        value = Maximum();
    if (value < Minimum())
        value = Minimum();
    SetValue(slot, static_cast<int>(value));
}

int AIntLayerProperty::Value(ADrumkit* kit, int note, int layer) const
{
    return static_cast<int>(Value(LayerAtIndex(kit, note, layer)));
}

float AIntLayerProperty::Value(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer) const
{
    if (!layer || fGetter == nullptr)
        ThrowMissing();
    return static_cast<float>(((*layer).*fGetter)());
}

void AIntLayerProperty::SetValue(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, int value) const
{
    if (!layer || fSetter == nullptr)
        ThrowMissing();
    ((*layer).*fSetter)(value);
}
