#pragma once

#include "firmware/modes/kit/properties/AKitFieldProperty.h"

// An integer field of a layer, shown as itself. (Kit mode builds none; the class completes
// the family.)
class AIntLayerProperty : public AKitFieldProperty<D2Urod::InstrumentLayer, int>
{
public:
    using AKitFieldProperty::AKitFieldProperty;
    using AKitFieldProperty::SetValue;

    void SetValue(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, int value) const
    {
        CallSetter(layer, value);
    }
};
