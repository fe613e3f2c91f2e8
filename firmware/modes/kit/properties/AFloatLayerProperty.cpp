/*
 * Works like the instrument float handler but on one layer. LayerAtIndex picks the layer by kit,
 * note and layer index, its float member is read and written through member pointers, and changes
 * are made to the clipped fraction.
 */
#include "firmware/modes/kit/properties/AFloatLayerProperty.h"

#include "engine/model/InstrumentLayer.h"

AFloatLayerProperty::AFloatLayerProperty(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                                         ValueFormatter formatter, Setter setter, Getter getter, bool selectable)
    : AKitPropertyHandler(name, minimum, maximum, units, formatter, selectable), fSetter(setter), fGetter(getter)
{
}

void AFloatLayerProperty::Set(ADrumkit* kit, int note, int layer, float amount) const
{
    const boost::shared_ptr<D2Urod::InstrumentLayer> slot = LayerAtIndex(kit, note, layer);
    // Set has no null check of its own, so a missing layer goes to ThrowMissing through CallGetter
    // instead of reading as 0.
    SetValue(slot, Clipped(CallGetter(slot) + amount));
}

void AFloatLayerProperty::Increment(ADrumkit* kit, int note, int layer, int steps) const
{
    const boost::shared_ptr<D2Urod::InstrumentLayer> slot = LayerAtIndex(kit, note, layer);
    // Increment writes through CallSetter directly, where Set goes through SetValue; both end in
    // the same member setter.
    CallSetter(slot, Clipped(CallGetter(slot) + PercentChange(steps)));
}

int AFloatLayerProperty::Value(ADrumkit* kit, int note, int layer) const
{
    const boost::shared_ptr<D2Urod::InstrumentLayer> slot = LayerAtIndex(kit, note, layer);
    // Checked here, before CallGetter, which would call ThrowMissing for a missing layer.
    if (!slot)
        return 0;
    return Interpolate(Value(slot));
}

float AFloatLayerProperty::Value(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer) const
{
    return CallGetter(layer);
}

void AFloatLayerProperty::SetValue(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, float value) const
{
    CallSetter(layer, value);
}

void AFloatLayerProperty::CallSetter(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, float value) const
{
    if (!layer || fSetter == nullptr)
        ThrowMissing();
    ((*layer).*fSetter)(value);
}

float AFloatLayerProperty::CallGetter(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer) const
{
    if (!layer || fGetter == nullptr)
        ThrowMissing();
    return ((*layer).*fGetter)();
}
