#pragma once

#include "firmware/modes/kit/properties/AKitFieldProperty.h"

// An integer field of the instrument at a kit note, shown as itself (trigger mode, voice
// group). The layer argument is ignored.
class AIntInstrumentProperty : public AKitFieldProperty<D2Urod::Instrument, int>
{
public:
    using AKitFieldProperty::AKitFieldProperty;
    using AKitFieldProperty::SetValue;

    void SetValue(const boost::shared_ptr<D2Urod::Instrument>& instrument, int value) const
    {
        CallSetter(instrument, value);
    }
};
