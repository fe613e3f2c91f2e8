#pragma once

#include "firmware/modes/kit/properties/AFloatLayerProperty.h"

// The pan of a layer: right pan = fraction, left pan = 1 − fraction, shown from L70 to R70.
class APanProperty : public AFloatLayerProperty
{
public:
    explicit APanProperty(const char* name);

    // Stores the right pan, then the left pan as its complement.
    void CallSetter(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, float value) const override;
};
