#pragma once

#include "firmware/modes/kit/properties/AKitPropertyHandler.h"

// A constant, used as a fixed bound of a limiter: its value whatever the kit; Set and
// Increment change nothing. Not selectable.
class AConstIntKitProperty : public AKitPropertyHandler
{
public:
    AConstIntKitProperty(const char* name, int value);

    using AKitPropertyHandler::Value;
    void Set(ADrumkit* kit, int note, int layer, float amount) const override;
    void Increment(ADrumkit* kit, int note, int layer, int steps) const override;
    int Value(ADrumkit* kit, int note, int layer) const override;

private:
    int fValue;
};
