#pragma once

#include "firmware/modes/song/properties/ASongNonProperty.h"

// A soft key of song mode that starts an action (its label is all it shows).
class ASongSoftKeyFunction : public ASongNonProperty
{
public:
    ASongSoftKeyFunction(const char* name, Formatter formatter);
    ~ASongSoftKeyFunction() override;

    bool Selectable() const override { return true; }
};
