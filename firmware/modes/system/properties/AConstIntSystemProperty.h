#pragma once

#include "firmware/modes/system/properties/ASystemPropertyHandler.h"

// A system row that shows a fixed number; it has no getter or setter, so stepping it throws.
class AConstIntSystemProperty : public ASystemPropertyHandler
{
public:
    AConstIntSystemProperty(const char* name, long value);
    ~AConstIntSystemProperty() override;

    long Value(ASystemSettings* settings) const override;

private:
    long fValue;
};
