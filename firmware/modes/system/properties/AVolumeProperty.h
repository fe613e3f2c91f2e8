#pragma once

#include "firmware/core/framework/AProperty.h"

#include <climits>

class ASystemSettings;

// A row of volume mode: a system setting shown, stepped and placed on its gauge as a whole
// number. This class is the decibel row: the setting is a linear gain, shown and stepped in
// whole decibels; a gain of 0 shows "-inf.". Its subclasses carry plain integers and the pan.
//
// Each class formats into an 8-byte buffer of its own; the text stays valid until the next
// row of the same class formats (firmware thread only).
class AVolumeProperty : public AProperty
{
public:
    typedef float (*GainGetter)(const ASystemSettings& settings);
    typedef void (*GainSetter)(ASystemSettings& settings, float gain);

    // Value of a row without a getter.
    static constexpr int kNoValue = INT_MAX;
    // Value of a gain of 0 (minus infinity decibels).
    static constexpr int kMinusInfinity = INT_MIN;
    static constexpr int kFormatSize = 8;

    AVolumeProperty(long index, const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                    GainGetter getter, GainSetter setter);
    ~AVolumeProperty() override;

    // absolute: a step in the row's own units; otherwise a fraction of the range, moving at
    // least one unit. Clamped to the range, then stored through the setter (none: nothing).
    virtual void SetValue(ASystemSettings* settings, float step, bool absolute) const;
    // The whole-number value, kNoValue without a getter.
    virtual int Value(ASystemSettings* settings) const;
    // "bad value" for a row without a value.
    virtual const char* FormattedValue(ASystemSettings* settings) const;

    // The row's place in its table.
    long Index() const { return fIndex; }

protected:
    // The value a proportional step leads to from `current`.
    int ProportionalValue(int current, float step) const;

private:
    long fIndex;
    GainGetter fGainGetter;
    GainSetter fGainSetter;
};
