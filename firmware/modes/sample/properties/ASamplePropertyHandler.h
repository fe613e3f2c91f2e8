#pragma once

#include "firmware/core/framework/AProperty.h"
#include "firmware/core/framework/ValueFormatters.h"

#include <string>

class ASample;

// A value of the editable sample that sample mode shows and edits: a named, ranged property
// bound to a getter and a setter of ASample and to a formatter. The handlers are program-wide
// constants; they keep no per-sample state (frame handlers take their maximum from the sample
// they are given), and FormattedValue returns text of its own to every caller.
class ASamplePropertyHandler : public AProperty
{
public:
    typedef int (ASample::*Getter)() const;
    typedef void (ASample::*Setter)(int);

    ASamplePropertyHandler(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                           ValueFormatter formatter, Getter getter, Setter setter, bool selectable);
    ~ASamplePropertyHandler() override;

    // Absolute: moves by the value truncated to whole steps; else by a fraction of the range.
    virtual void SetValue(ASample* sample, bool absolute, float value) const;
    virtual int Value(ASample* sample) const;
    // The formatter's text of Value; "-" when the value cannot be had.
    virtual std::string FormattedValue(ASample* sample) const;
    virtual bool Selectable() const;
    virtual void IncrementByPercentage(ASample* sample, float fraction) const;
    virtual void IncrementAbsolutely(ASample* sample, int delta) const;
    // The largest value for this sample; frame positions end at the sample's length.
    virtual int MaximumFor(ASample* sample) const;
    int RangeFor(ASample* sample) const { return MaximumFor(sample) - Minimum(); }

    // Throw APropertyHandlerException without a sample or accessor.
    int CallGetter(ASample* sample) const;
    void CallSetter(ASample* sample, int value) const;

    const char* Name() const { return fName; }
    // Position of the value in the range, 0 to 1 (0 without a sample).
    float GaugeValue(ASample* sample) const;

protected:
    ValueFormatter fFormatter;
    Getter fGetter;
    Setter fSetter;
    bool fSelectable;
};
