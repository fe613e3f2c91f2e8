#pragma once

#include "firmware/modes/kit/properties/AKitPropertyHandler.h"

// A float field of a layer of the instrument at a kit note, seen as a fraction 0..1 of the
// handler's integer range. A missing layer shows 0.
class AFloatLayerProperty : public AKitPropertyHandler
{
public:
    typedef void (D2Urod::InstrumentLayer::*Setter)(float);
    typedef float (D2Urod::InstrumentLayer::*Getter)() const;

    AFloatLayerProperty(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                        ValueFormatter formatter, Setter setter, Getter getter, bool selectable);

    using AKitPropertyHandler::SetValue;
    using AKitPropertyHandler::Value;
    void Set(ADrumkit* kit, int note, int layer, float amount) const override;
    void Increment(ADrumkit* kit, int note, int layer, int steps) const override;
    int Value(ADrumkit* kit, int note, int layer) const override;

    float Value(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer) const override;
    void SetValue(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, float value) const override;

    // The field through the getter and setter; throw APropertyHandlerException for a missing
    // layer or member.
    virtual void CallSetter(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, float value) const;
    virtual float CallGetter(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer) const;

protected:
    Setter fSetter;
    Getter fGetter;
};
