#pragma once

#include "firmware/modes/kit/properties/AKitFieldProperty.h"

// A float field of a layer of the instrument at a kit note, seen as a fraction 0..1 of the
// handler's integer range. A missing layer shows 0.
class AFloatLayerProperty : public AKitFieldProperty<D2Urod::InstrumentLayer, float>
{
public:
    using AKitFieldProperty::AKitFieldProperty;
    using AKitFieldProperty::SetValue;

    void SetValue(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, float value) const override
    {
        CallSetter(layer, value);
    }
};
