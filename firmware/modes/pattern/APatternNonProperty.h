#pragma once

#include "firmware/modes/model/pattern/properties/APatternPropertyHandler.h"

#include <string>

// A soft-key entry of pattern mode's pages with a label and no value behind it: range 0 to
// 0, step units, not selectable; setting it does nothing.
class APatternNonProperty : public APatternPropertyHandler
{
public:
    APatternNonProperty(const char* label, ValueFormatter formatter);
    ~APatternNonProperty() override;

    void SetValue(APattern* pattern, int track, bool absolute, float amount, bool broadcast) const override;
    int Value(APattern* pattern, int track) const override;
    bool Selectable() const override { return false; }
    virtual void Increment(APattern* pattern, int track, int amount) const;
    virtual void Set(APattern* pattern, int track, float value) const;
    // The formatter's text for 0, in a buffer of the entry's own.
    virtual std::string FormattedValue(const APattern* pattern, int track) const;
    using APatternPropertyHandler::FormattedValue;
};

// A soft key that triggers a function: a non-property entry that can be selected.
class APatternSoftKeyFunction : public APatternNonProperty
{
public:
    using APatternNonProperty::APatternNonProperty;
    bool Selectable() const override { return true; }
};
