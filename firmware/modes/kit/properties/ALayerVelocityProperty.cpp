/*
 * Edits a layer's velocity bound as a fraction but checks it against the neighbouring handlers in
 * the handler's integer scale. Set adds the amount and Increment adds the PercentChange of its
 * steps, both through Move. Value maps the stored fraction onto the integer scale with
 * Interpolate.
 */
#include "firmware/modes/kit/properties/ALayerVelocityProperty.h"

#include "engine/model/InstrumentLayer.h"

ALayerVelocityProperty::ALayerVelocityProperty(const char* name, int minimum, int maximum,
                                               AProperty::PropertyUnits units, ValueFormatter formatter,
                                               Setter setter, Getter getter, bool selectable,
                                               const AKitPropertyHandler* lower, bool lowerInclusive,
                                               const AKitPropertyHandler* upper, bool upperInclusive)
    : AKitPropertyHandler(name, minimum, maximum, units, formatter, selectable),
      APropertyLimiter(lower, lowerInclusive, upper, upperInclusive),
      fSetter(setter),
      fGetter(getter)
{
}

void ALayerVelocityProperty::Move(ADrumkit* kit, int note, int layer, float change) const
{
    if (fSetter == nullptr)
        return;
    const boost::shared_ptr<D2Urod::InstrumentLayer> slot = LayerAtIndex(kit, note, layer);
    // Value throws for a missing layer, so slot is never dereferenced while empty below.
    float fraction = Clipped(Value(slot) + change);
    const int shown = Interpolate(fraction);
    int limited = shown;
    LimitToBounds<int>(limited, kit, note, layer);
    // The fraction is replaced only when the limiter moved the shown value, so an unlimited edit
    // keeps its exact fraction. With range 0..100, 0.5 + 0.3 shows 80, and an upper bound of 70
    // stores 0.70 instead.
    if (limited != shown)
        fraction = Clipped(PercentOfRange(limited));
    ((*slot).*fSetter)(fraction);
}

void ALayerVelocityProperty::Set(ADrumkit* kit, int note, int layer, float amount) const
{
    Move(kit, note, layer, amount);
}

void ALayerVelocityProperty::Increment(ADrumkit* kit, int note, int layer, int steps) const
{
    Move(kit, note, layer, PercentChange(steps));
}

int ALayerVelocityProperty::Value(ADrumkit* kit, int note, int layer) const
{
    return Interpolate(Value(LayerAtIndex(kit, note, layer)));
}

float ALayerVelocityProperty::Value(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer) const
{
    if (!layer || fGetter == nullptr)
        ThrowMissing();
    return ((*layer).*fGetter)();
}
