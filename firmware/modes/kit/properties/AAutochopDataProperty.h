#pragma once

#include "firmware/modes/kit/properties/AKitPropertyHandler.h"
#include "firmware/modes/kit/properties/APropertyLimiter.h"

#include <atomic>

// The first or last chop of an autochop, held in the handler itself; the kit, note and layer
// arguments are ignored. Besides its range the value is kept by its limiter, whose bounds are
// the other chop handler; it always ends within the range.
class AAutochopDataProperty : public AKitPropertyHandler, public APropertyLimiter
{
public:
    AAutochopDataProperty(const char* name, ValueFormatter formatter, bool selectable,
                          const AKitPropertyHandler* lower, bool lowerInclusive, const AKitPropertyHandler* upper,
                          bool upperInclusive);

    using AKitPropertyHandler::Value;
    void Set(ADrumkit* kit, int note, int layer, float amount) const override;
    void Increment(ADrumkit* kit, int note, int layer, int steps) const override;
    int Value(ADrumkit* kit, int note, int layer) const override;
    std::string FormattedValue(ADrumkit* kit, int note, int layer) const override;

    int GetValue() const { return fValue.load(); }
    // For a value within the range: limits it by the bounds, stores it and answers true.
    bool SetValue(int value);

private:
    // Applies the bounds, then the range, and stores.
    void Store(int value) const;

    mutable std::atomic<int> fValue{0};
};
