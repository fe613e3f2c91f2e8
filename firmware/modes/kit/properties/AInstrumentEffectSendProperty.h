#pragma once

#include "firmware/modes/kit/properties/AKitPropertyHandler.h"

// One effect-send level (0..1) of the instrument at a kit note, seen as a fraction of the
// handler's range. The layer argument is ignored.
class AInstrumentEffectSendProperty : public AKitPropertyHandler
{
public:
    typedef void (D2Urod::Instrument::*Setter)(float, int);
    typedef float (D2Urod::Instrument::*Getter)(int) const;

    AInstrumentEffectSendProperty(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                                  ValueFormatter formatter, int send, Setter setter, Getter getter,
                                  bool selectable);

    using AKitPropertyHandler::SetValue;
    using AKitPropertyHandler::Value;
    void Set(ADrumkit* kit, int note, int layer, float amount) const override;
    void Increment(ADrumkit* kit, int note, int layer, int steps) const override;
    int Value(ADrumkit* kit, int note, int layer) const override;

    // The level of the handler's send; throw APropertyHandlerException for a missing
    // instrument or member.
    float Value(const boost::shared_ptr<D2Urod::Instrument>& instrument) const override;
    void SetValue(const boost::shared_ptr<D2Urod::Instrument>& instrument, float value) const override;

private:
    Setter fSetter;
    Getter fGetter;
    int fEffectIndex;
};
