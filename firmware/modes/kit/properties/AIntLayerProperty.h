#pragma once

#include "firmware/modes/kit/properties/AKitPropertyHandler.h"

// An integer field of a layer, shown as itself. (Kit mode builds none; the class completes
// the family.)
class AIntLayerProperty : public AKitPropertyHandler
{
public:
    typedef void (D2Urod::InstrumentLayer::*Setter)(int);
    typedef int (D2Urod::InstrumentLayer::*Getter)() const;

    AIntLayerProperty(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                      ValueFormatter formatter, Setter setter, Getter getter, bool selectable);

    using AKitPropertyHandler::SetValue;
    using AKitPropertyHandler::Value;
    void Set(ADrumkit* kit, int note, int layer, float amount) const override;
    void Increment(ADrumkit* kit, int note, int layer, int steps) const override;
    int Value(ADrumkit* kit, int note, int layer) const override;

    float Value(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer) const override;
    void SetValue(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, int value) const;

private:
    Setter fSetter;
    Getter fGetter;
};
