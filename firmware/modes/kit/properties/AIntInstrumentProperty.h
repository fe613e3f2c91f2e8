#pragma once

#include "firmware/modes/kit/properties/AKitPropertyHandler.h"

// An integer field of the instrument at a kit note, shown as itself (trigger mode, voice
// group). The layer argument is ignored.
class AIntInstrumentProperty : public AKitPropertyHandler
{
public:
    typedef void (D2Urod::Instrument::*Setter)(int);
    typedef int (D2Urod::Instrument::*Getter)() const;

    AIntInstrumentProperty(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                           ValueFormatter formatter, Setter setter, Getter getter, bool selectable);

    using AKitPropertyHandler::SetValue;
    using AKitPropertyHandler::Value;
    // Moves by the amount as a fraction of the range, at least one step (upwards for 0).
    void Set(ADrumkit* kit, int note, int layer, float amount) const override;
    // Moves by the steps, within the range.
    void Increment(ADrumkit* kit, int note, int layer, int steps) const override;
    int Value(ADrumkit* kit, int note, int layer) const override;

    // The getter's integer; throws APropertyHandlerException for a missing instrument or member.
    float Value(const boost::shared_ptr<D2Urod::Instrument>& instrument) const override;
    void SetValue(const boost::shared_ptr<D2Urod::Instrument>& instrument, int value) const;

private:
    Setter fSetter;
    Getter fGetter;
};
