#pragma once

#include "firmware/modes/kit/properties/AKitPropertyHandler.h"

// A float field of the instrument at a kit note, seen as a fraction 0..1 of the handler's
// integer range (shown as minimum + range × fraction). The layer argument is ignored.
class AFloatInstrumentProperty : public AKitPropertyHandler
{
public:
    typedef void (D2Urod::Instrument::*Setter)(float);
    typedef float (D2Urod::Instrument::*Getter)() const;

    AFloatInstrumentProperty(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                             ValueFormatter formatter, Setter setter, Getter getter, bool selectable);

    using AKitPropertyHandler::SetValue;
    using AKitPropertyHandler::Value;
    // Adds the amount to the fraction (no minimum step), within 0..1.
    void Set(ADrumkit* kit, int note, int layer, float amount) const override;
    void Increment(ADrumkit* kit, int note, int layer, int steps) const override;
    int Value(ADrumkit* kit, int note, int layer) const override;

    float Value(const boost::shared_ptr<D2Urod::Instrument>& instrument) const override;
    void SetValue(const boost::shared_ptr<D2Urod::Instrument>& instrument, float value) const override;

    // The field through the getter and setter; throw APropertyHandlerException for a missing
    // instrument or member.
    virtual void CallSetter(const boost::shared_ptr<D2Urod::Instrument>& instrument, float value) const;
    virtual float CallGetter(const boost::shared_ptr<D2Urod::Instrument>& instrument) const;

protected:
    Setter fSetter;
    Getter fGetter;
};
