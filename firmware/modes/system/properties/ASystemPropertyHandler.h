#pragma once

#include "firmware/core/framework/AProperty.h"
#include "firmware/core/framework/ValueFormatters.h"

class ASystemSettings;

// One row of system mode: a named integer range bound to a getter and a setter of the system
// settings, with the formatter that shows its value. Steps are clamped to the range before the
// setter sees them. A handler never changes after construction.
//
// FormattedValue writes into one 16-character buffer shared by every handler: the text stays
// valid until the next handler formats (firmware thread only; callers copy it at once).
class ASystemPropertyHandler : public AProperty
{
public:
    typedef unsigned long (*Getter)(const ASystemSettings& settings);
    typedef void (*Setter)(ASystemSettings& settings, unsigned long value);

    static constexpr int kFormatSize = 16;

    ASystemPropertyHandler(const char* name, long minimum, long maximum, AProperty::PropertyUnits units,
                           ValueFormatter formatter, Getter getter, Setter setter, bool selectable);
    ~ASystemPropertyHandler() override;

    // absolute: IncrementAbsolutely by the amount truncated; otherwise IncrementByPercentage.
    virtual void SetValue(ASystemSettings* settings, bool absolute, float amount) const;
    // The getter's value; throws APropertyHandlerException without a getter or settings.
    virtual long Value(ASystemSettings* settings) const;
    // The formatter applied to Value, or "-" when that fails.
    virtual const char* FormattedValue(ASystemSettings* settings) const;
    // By a fraction of the range, moving at least one value.
    virtual void IncrementByPercentage(ASystemSettings* settings, float fraction) const;
    // By whole values, clamped to the range; the setter is called even when nothing changes.
    virtual void IncrementAbsolutely(ASystemSettings* settings, long step) const;

    bool Selectable() const { return fSelectable; }
    long CallGetter(ASystemSettings* settings) const;
    void CallSetter(ASystemSettings* settings, long value) const;

protected:
    ValueFormatter fFormatter;

private:
    Getter fGetter;
    Setter fSetter;
    bool fSelectable;
};
