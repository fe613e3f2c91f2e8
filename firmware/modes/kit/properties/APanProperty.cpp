/*
 * Writes pan as a pair whose left and right values sum to 1.
 */
#include "firmware/modes/kit/properties/APanProperty.h"

#include "engine/model/InstrumentLayer.h"

APanProperty::APanProperty(const char* name)
    : AFloatLayerProperty(name, -70, 70, AProperty::kPanUnits, PanFormatter, &D2Urod::InstrumentLayer::set_pan_r,
                          &D2Urod::InstrumentLayer::get_pan_r, true)
{
}

void APanProperty::CallSetter(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, float value) const
{
    AFloatLayerProperty::CallSetter(layer, value);
    // The right pan is stored first through the base setter; a right pan of 0.25 then writes a
    // left pan of 0.75.
    layer->set_pan_l(1.0f - value);
}
