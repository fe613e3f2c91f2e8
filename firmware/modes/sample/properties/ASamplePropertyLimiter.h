#pragma once

class ASample;
class ASamplePropertyHandler;

// Holds a value between the values two other handlers read from the same sample: the upper
// bound is applied first, then the lower, so the lower bound wins when the two cross.
class ASamplePropertyLimiter
{
public:
    ASamplePropertyLimiter(const ASamplePropertyHandler* lower, bool lowerInclusive,
                           const ASamplePropertyHandler* upper, bool upperInclusive)
        : fUpperBound(upper), fUpperInclusive(upperInclusive), fLowerBound(lower), fLowerInclusive(lowerInclusive)
    {
    }

    void LimitToBounds(int& value, ASample* sample) const;

private:
    const ASamplePropertyHandler* fUpperBound;
    bool fUpperInclusive;
    const ASamplePropertyHandler* fLowerBound;
    bool fLowerInclusive;
};
