#pragma once

#include "firmware/modes/sample/properties/ASamplePropertyHandler.h"
#include "firmware/modes/sample/properties/ASamplePropertyLimiter.h"

// A sample value held between two other handlers' values (the trim points): a percentage step
// moves it by that fraction of its range, without a smallest step, then limits it to the bounds.
// Frame handlers take the sample's own length as their maximum.
class ASamplePointProperty : public ASamplePropertyHandler, public ASamplePropertyLimiter
{
public:
    ASamplePointProperty(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                         ValueFormatter formatter, Getter getter, Setter setter, bool selectable,
                         const ASamplePropertyHandler* lower, bool lowerInclusive,
                         const ASamplePropertyHandler* upper, bool upperInclusive, bool framesOfSample);

    void IncrementByPercentage(ASample* sample, float fraction) const override;
    int MaximumFor(ASample* sample) const override;
    // Sets the value without limiting it.
    void SetValue(ASample* sample, unsigned int value) const;
    using ASamplePropertyHandler::SetValue;

private:
    bool fFramesOfSample;
};
