#pragma once

#include "firmware/modes/effects/AEffectPresetNonProperty.h"

// A soft key of the effects mode that triggers one of its functions ("File", "Edit", "New",
// "On/Off"); selectable, without a value.
class AEffectPresetSoftKeyFunction : public AEffectPresetNonProperty
{
public:
    AEffectPresetSoftKeyFunction(const char* label, ValueFormatter formatter);
    ~AEffectPresetSoftKeyFunction() override;

    bool Selectable() const override;
};
