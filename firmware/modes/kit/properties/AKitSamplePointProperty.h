#pragma once

#include "firmware/modes/kit/properties/AKitPropertyHandler.h"
#include "firmware/modes/kit/properties/APropertyLimiter.h"

// A frame position of a layer's sample (start or end point, or the frame count as a bound),
// kept in order by its limiter: the start stays at or above 0 and below the end, the end
// above the start and at most the sample's length. The range only scales Set amounts. A
// handler without a setter only reads.
class AKitSamplePointProperty : public AKitPropertyHandler, public APropertyLimiter
{
public:
    typedef void (D2Urod::Sample::*Setter)(unsigned);
    typedef unsigned (D2Urod::Sample::*Getter)() const;

    AKitSamplePointProperty(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                            ValueFormatter formatter, Setter setter, Getter getter, bool selectable,
                            const AKitPropertyHandler* lower, bool lowerInclusive, const AKitPropertyHandler* upper,
                            bool upperInclusive);

    using AKitPropertyHandler::SetValue;
    using AKitPropertyHandler::Value;
    // Moves by the amount as a fraction of the range, at least one frame: backwards for a
    // negative amount, forwards otherwise.
    void Set(ADrumkit* kit, int note, int layer, float amount) const override;
    void Increment(ADrumkit* kit, int note, int layer, int steps) const override;
    // The frame number.
    int Value(ADrumkit* kit, int note, int layer) const override;

    // The getter's frame number; throws APropertyHandlerException for a missing sample or getter.
    float Value(const boost::shared_ptr<D2Urod::Sample>& sample) const override;
    // Nothing without a setter; throws for a missing sample.
    void SetValue(const boost::shared_ptr<D2Urod::Sample>& sample, unsigned value) const;

private:
    // Keeps a position within the bounds and stores it.
    void Store(const boost::shared_ptr<D2Urod::Sample>& sample, long long position, ADrumkit* kit, int note,
               int layer) const;

    Setter fSetter;
    Getter fGetter;
};
