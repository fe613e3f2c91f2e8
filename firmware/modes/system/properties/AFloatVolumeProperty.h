#pragma once

#include "firmware/core/framework/ValueFormatters.h"
#include "firmware/modes/system/properties/AVolumeProperty.h"

// A volume-mode row over a float setting shown as a whole number (the input pan). Absolute
// steps are not clamped here: the setting's setter limits them.
class AFloatVolumeProperty : public AVolumeProperty
{
public:
    typedef float (*Getter)(const ASystemSettings& settings);
    typedef void (*Setter)(ASystemSettings& settings, float value);

    // The bounds are truncated toward zero.
    AFloatVolumeProperty(long index, const char* name, float minimum, float maximum, AProperty::PropertyUnits units,
                         ValueFormatter formatter, Getter getter, Setter setter);
    ~AFloatVolumeProperty() override;

    void SetValue(ASystemSettings* settings, float step, bool absolute) const override;
    // The setting truncated toward zero.
    int Value(ASystemSettings* settings) const override;
    const char* FormattedValue(ASystemSettings* settings) const override;

private:
    ValueFormatter fFormatter;
    Getter fGetter;
    Setter fSetter;
};
