#pragma once

#include "firmware/modes/kit/properties/AKitPropertyHandler.h"

// A soft-key slot that shows text but edits nothing: range 0..0, value 0, its text the
// formatter's text of 0. Never selectable.
class AKitNonProperty : public AKitPropertyHandler
{
public:
    AKitNonProperty(const char* name, ValueFormatter formatter);

    using AKitPropertyHandler::Value;
    void Set(ADrumkit* kit, int note, int layer, float amount) const override;
    void Increment(ADrumkit* kit, int note, int layer, int steps) const override;
    int Value(ADrumkit* kit, int note, int layer) const override;
    std::string FormattedValue(ADrumkit* kit, int note, int layer) const override;
};
