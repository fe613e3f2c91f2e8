#pragma once

#include "firmware/modes/effects/AEffectPresetPropertyHandler.h"
#include "firmware/core/framework/ValueFormatters.h"

// A soft key of the effects mode that only shows a label and its formatter's text; never
// selected.
class AEffectPresetNonProperty : public AEffectPresetPropertyHandler
{
public:
    AEffectPresetNonProperty(const char* label, ValueFormatter formatter);
    ~AEffectPresetNonProperty() override;

    // The formatter's text for 0.
    const char* FormattedValue() const override;
    bool IsTempoSyncable() const override;
    void SyncValueToTempo(float tempo) const override;
    bool Selectable() const override;
    // Nothing, and 0.
    virtual void SetValue(float value) const;
    virtual int Value(int) const;

    using AEffectPresetPropertyHandler::SetValue;
    using AEffectPresetPropertyHandler::Value;

private:
    ValueFormatter fFormatter;
};
