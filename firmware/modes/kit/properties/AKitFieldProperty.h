#pragma once

#include "firmware/modes/kit/properties/AKitPropertyHandler.h"

// One field of the instrument (Object = D2Urod::Instrument) or of a layer of the instrument
// (Object = D2Urod::InstrumentLayer) at a kit note, reached through its getter and setter.
// A float field is seen as a fraction 0..1 of the handler's integer range (shown as minimum +
// range × fraction); an integer field is shown as itself. An instrument field ignores the
// layer argument; a float layer field shows 0 for a missing layer.
template <class Object, class Field>
class AKitFieldProperty : public AKitPropertyHandler
{
public:
    typedef void (Object::*Setter)(Field);
    typedef Field (Object::*Getter)() const;

    AKitFieldProperty(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                      ValueFormatter formatter, Setter setter, Getter getter, bool selectable);

    using AKitPropertyHandler::SetValue;
    using AKitPropertyHandler::Value;
    // A float field: adds the amount to the fraction (no minimum step), within 0..1. An
    // integer field: moves by the amount as a fraction of the range, at least one step
    // (upwards for 0).
    void Set(ADrumkit* kit, int note, int layer, float amount) const override;
    // Moves by the steps (a float field: by that many percent of the range), within the range.
    void Increment(ADrumkit* kit, int note, int layer, int steps) const override;
    int Value(ADrumkit* kit, int note, int layer) const override;

    // The getter's value; throws APropertyHandlerException for a missing object or member.
    float Value(const boost::shared_ptr<Object>& object) const override;

    // The field through the getter and setter; throw APropertyHandlerException for a missing
    // object or member.
    virtual void CallSetter(const boost::shared_ptr<Object>& object, Field value) const;
    virtual Field CallGetter(const boost::shared_ptr<Object>& object) const;

protected:
    // The object the field belongs to at the kit note (and layer); null when there is none.
    boost::shared_ptr<Object> ObjectAt(ADrumkit* kit, int note, int layer) const;

    Setter fSetter;
    Getter fGetter;
};
