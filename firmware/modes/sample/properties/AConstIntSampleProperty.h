#pragma once

#include "firmware/modes/sample/properties/ASamplePropertyHandler.h"

// A fixed value, serving as a bound of the trim points.
class AConstIntSampleProperty : public ASamplePropertyHandler
{
public:
    AConstIntSampleProperty(const char* name, int value);
    int Value(ASample* sample) const override;

private:
    int fValue;
};
