#pragma once

#include "firmware/modes/kit/properties/AKitPropertyHandler.h"
#include "firmware/modes/kit/properties/APropertyLimiter.h"

// A velocity bound (0..1) of a layer, seen as a fraction of the handler's range and kept
// between two other handlers' values by its limiter: a start velocity stays a unit below its
// layer's end velocity, an end velocity a unit above the start. A handler without a setter
// only reads (a bound of another).
class ALayerVelocityProperty : public AKitPropertyHandler, public APropertyLimiter
{
public:
    typedef void (D2Urod::InstrumentLayer::*Setter)(float);
    typedef float (D2Urod::InstrumentLayer::*Getter)() const;

    ALayerVelocityProperty(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                           ValueFormatter formatter, Setter setter, Getter getter, bool selectable,
                           const AKitPropertyHandler* lower, bool lowerInclusive, const AKitPropertyHandler* upper,
                           bool upperInclusive);

    using AKitPropertyHandler::Value;
    void Set(ADrumkit* kit, int note, int layer, float amount) const override;
    void Increment(ADrumkit* kit, int note, int layer, int steps) const override;
    int Value(ADrumkit* kit, int note, int layer) const override;

    // The getter's velocity; throws APropertyHandlerException for a missing layer or getter.
    float Value(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer) const override;

private:
    // Moves the velocity by a fraction, keeps it within the bounds and stores it.
    void Move(ADrumkit* kit, int note, int layer, float change) const;

    Setter fSetter;
    Getter fGetter;
};
