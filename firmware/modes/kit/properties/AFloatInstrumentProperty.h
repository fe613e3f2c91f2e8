#pragma once

#include "firmware/modes/kit/properties/AKitFieldProperty.h"

// A float field of the instrument at a kit note, seen as a fraction 0..1 of the handler's
// integer range (shown as minimum + range × fraction). The layer argument is ignored.
class AFloatInstrumentProperty : public AKitFieldProperty<D2Urod::Instrument, float>
{
public:
    using AKitFieldProperty::AKitFieldProperty;
    using AKitFieldProperty::SetValue;

    void SetValue(const boost::shared_ptr<D2Urod::Instrument>& instrument, float value) const override
    {
        CallSetter(instrument, value);
    }
};
