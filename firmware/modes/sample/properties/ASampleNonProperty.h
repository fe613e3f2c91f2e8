#pragma once

#include "firmware/modes/sample/properties/ASamplePropertyHandler.h"

// A placeholder soft key: no value, no text, never selected.
class ASampleNonProperty : public ASamplePropertyHandler
{
public:
    ASampleNonProperty(const char* name, ValueFormatter formatter);

    int Value(ASample* sample) const override;
    std::string FormattedValue(ASample* sample) const override;
    bool Selectable() const override;
    virtual void Increment(ASample* sample, int delta) const;
    virtual void Set(ASample* sample, float value) const;
};
