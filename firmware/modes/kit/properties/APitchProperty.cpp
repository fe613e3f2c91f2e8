/*
 * Edits a layer's pitch as a raw value rather than as a fraction of the range, held between two
 * constant bounds by the limiter.
 */
#include "firmware/modes/kit/properties/APitchProperty.h"

#include "engine/model/InstrumentLayer.h"

#include <cmath>

// Constant handlers whose values, −24 and 24, serve as the inclusive pitch bounds for every
// APitchProperty.
AConstIntKitProperty lowerPitchBound("Pitch Lower", -24);
AConstIntKitProperty upperPitchBound("Pitch Upper", 24);

APitchProperty::APitchProperty(const char* name, bool selectable)
    : AFloatLayerProperty(name, 0, 100, AProperty::kFractionalUnits, PitchFormatter,
                          &D2Urod::InstrumentLayer::set_pitch, &D2Urod::InstrumentLayer::get_pitch, selectable),
      APropertyLimiter(&lowerPitchBound, true, &upperPitchBound, true)
{
}

void APitchProperty::Store(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, float pitch, ADrumkit* kit,
                           int note, int slot) const
{
    // NaN becomes 0 before limiting, so it never reaches the setter. For example, 23.5 + 1 = 24.5
    // is held to 24 by the inclusive upper bound.
    if (std::isnan(pitch))
        pitch = 0.0f;
    LimitToBounds<float>(pitch, kit, note, slot);
    SetValue(layer, pitch);
}

void APitchProperty::Set(ADrumkit* kit, int note, int layer, float amount) const
{
    const boost::shared_ptr<D2Urod::InstrumentLayer> slot = LayerAtIndex(kit, note, layer);
    // The amount is added straight to the pitch, not to a fraction of the range.
    Store(slot, CallGetter(slot) + amount, kit, note, layer);
}

void APitchProperty::Increment(ADrumkit* kit, int note, int layer, int steps) const
{
    const boost::shared_ptr<D2Urod::InstrumentLayer> slot = LayerAtIndex(kit, note, layer);
    Store(slot, CallGetter(slot) + PercentChange(steps * 100), kit, note, layer);
}
