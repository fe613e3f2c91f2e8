#pragma once

#include "firmware/modes/kit/properties/AKitNonProperty.h"

// A soft key that triggers an action ("Keyspan", "Browse" …): holds no value, always selectable.
class AKitSoftKeyFunction : public AKitNonProperty
{
public:
    AKitSoftKeyFunction(const char* name, ValueFormatter formatter);

    bool Selectable() const override;
};
