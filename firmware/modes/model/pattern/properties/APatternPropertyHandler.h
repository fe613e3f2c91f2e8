#pragma once

#include "firmware/core/framework/AProperty.h"
#include "firmware/core/framework/ValueFormatters.h"

class APattern;

// A soft-key property of a pattern or of a track's Mixx strip: a name, a range and units, a
// getter and a setter of APattern (each taking a track index, which pattern-wide settings
// ignore) and a formatter for the LCD. Values change only by an amount: a count of units, or
// a fraction of the range, clamped to the range before the setter sees them.
class APatternPropertyHandler : public AProperty
{
public:
    typedef int (APattern::*Getter)(int) const;
    typedef void (APattern::*Setter)(int, int, bool);

    APatternPropertyHandler(const char* name, int minimum, int maximum, PropertyUnits units, ValueFormatter formatter,
                            Getter getter, Setter setter, bool selectable);
    ~APatternPropertyHandler() override;

    // Absolute: by a count of units (truncated); otherwise by a fraction of the range.
    virtual void SetValue(APattern* pattern, int track, bool absolute, float amount, bool broadcast) const;
    virtual int Value(APattern* pattern, int track) const;
    // The value as the LCD shows it; "-" when it cannot be had. Valid until the next call.
    virtual const char* FormattedValue(APattern* pattern, int track) const;
    virtual bool Selectable() const { return fSelectable; }
    // Moves by at least one step.
    virtual void IncrementByPercentage(APattern* pattern, int track, float fraction, bool broadcast) const;
    virtual void IncrementAbsolutely(APattern* pattern, int track, int delta, bool broadcast) const;

    // Throw APropertyHandlerException without a pattern or a bound accessor.
    int CallGetter(APattern* pattern, int track) const;
    void CallSetter(APattern* pattern, int track, int value, bool broadcast) const;

protected:
    ValueFormatter fFormatter;
    Getter fGetter;
    Setter fSetter;
    bool fSelectable;
};
