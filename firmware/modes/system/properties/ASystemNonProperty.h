#pragma once

#include "firmware/modes/system/properties/ASystemPropertyHandler.h"

// A soft key of system mode with no setting behind it: it shows its label and what its
// formatter makes of 0; stepping it throws.
class ASystemNonProperty : public ASystemPropertyHandler
{
public:
    ASystemNonProperty(const char* name, ValueFormatter formatter);
    ~ASystemNonProperty() override;

    long Value(ASystemSettings* settings) const override;
    // Returns the step and changes nothing.
    virtual long Increment(ASystemSettings* settings, long step) const;
    // Nothing.
    virtual void Set(ASystemSettings* settings, float value) const;
    // The formatter applied to 0, in a buffer of this class.
    virtual const char* FormattedValue(const ASystemSettings* settings, long value) const;
    using ASystemPropertyHandler::FormattedValue;
};
