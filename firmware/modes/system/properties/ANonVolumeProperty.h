#pragma once

#include "firmware/modes/system/properties/AVolumeProperty.h"

// The empty row of volume mode: no name, no value, ignores every step.
class ANonVolumeProperty : public AVolumeProperty
{
public:
    ANonVolumeProperty();
    ~ANonVolumeProperty() override;

    // Always "".
    const char* FormattedValue(ASystemSettings* settings) const override;
};
