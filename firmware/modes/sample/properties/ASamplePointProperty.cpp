/*
 * Adds trim-bound limiting and a sample-length maximum to a sample property handler. The
 * percentage step turns the fraction into a frame offset from the range, passes the sum through
 * LimitToBounds and only then calls the setter.
 */
#include "firmware/modes/sample/properties/ASamplePointProperty.h"

#include "firmware/modes/sample/ASample.h"

ASamplePointProperty::ASamplePointProperty(const char* name, int minimum, int maximum,
                                           AProperty::PropertyUnits units, ValueFormatter formatter,
                                           Getter getter, Setter setter, bool selectable,
                                           const ASamplePropertyHandler* lower, bool lowerInclusive,
                                           const ASamplePropertyHandler* upper, bool upperInclusive,
                                           bool framesOfSample)
    : ASamplePropertyHandler(name, minimum, maximum, units, formatter, getter, setter, selectable),
      ASamplePropertyLimiter(lower, lowerInclusive, upper, upperInclusive), fFramesOfSample(framesOfSample)
{
}

void ASamplePointProperty::IncrementByPercentage(ASample* sample, float fraction) const
{
    // The offset is truncated toward zero: with 48000 frames a fraction of 0.00001 gives 0.48 and
    // no move, while 0.01 from 1000 gives 1480 before limiting.
    int value = Value(sample) + static_cast<int>(static_cast<float>(RangeFor(sample)) * fraction);
    LimitToBounds(value, sample);
    CallSetter(sample, value);
}

int ASamplePointProperty::MaximumFor(ASample* sample) const
{
    // Without a sample this falls back to the fixed maximum, which is 23000 for the frame
    // handlers.
    if (fFramesOfSample && sample != nullptr)
        return sample->TotalFrames();
    return Maximum();
}

// Neither the range nor the trim bounds are applied here.
void ASamplePointProperty::SetValue(ASample* sample, unsigned int value) const
{
    CallSetter(sample, static_cast<int>(value));
}
