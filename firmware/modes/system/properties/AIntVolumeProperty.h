#pragma once

#include "firmware/core/framework/ValueFormatters.h"
#include "firmware/modes/system/properties/AVolumeProperty.h"

// A volume-mode row over an integer setting (line level, input configuration, sends).
class AIntVolumeProperty : public AVolumeProperty
{
public:
    typedef unsigned long (*Getter)(const ASystemSettings& settings);
    typedef void (*Setter)(ASystemSettings& settings, unsigned long value);

    AIntVolumeProperty(long index, const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                       ValueFormatter formatter, Getter getter, Setter setter);
    ~AIntVolumeProperty() override;

    // absolute: the step truncated, added and clamped.
    void SetValue(ASystemSettings* settings, float step, bool absolute) const override;
    int Value(ASystemSettings* settings) const override;
    // "bad value" without a getter.
    const char* FormattedValue(ASystemSettings* settings) const override;

private:
    ValueFormatter fFormatter;
    Getter fGetter;
    Setter fSetter;
};
