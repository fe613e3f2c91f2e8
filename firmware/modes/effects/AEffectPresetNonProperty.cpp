/*
 * A soft key with no port: its range is 0 to 0 in step units, it is not selectable, it ignores
 * writes, and its text comes from the formatter applied to 0.
 */
#include "firmware/modes/effects/AEffectPresetNonProperty.h"

AEffectPresetNonProperty::AEffectPresetNonProperty(const char* label, ValueFormatter formatter)
    : AEffectPresetPropertyHandler(label, 0, 0, kStepUnits, false), fFormatter(formatter)
{
}

AEffectPresetNonProperty::~AEffectPresetNonProperty() = default;

const char* AEffectPresetNonProperty::FormattedValue() const
{
    // Without a formatter, the key shows empty text.
    return fFormatter != nullptr ? fFormatter(0, TextBuffer(), kTextSize) : "";
}

bool AEffectPresetNonProperty::IsTempoSyncable() const
{
    return false;
}

void AEffectPresetNonProperty::SyncValueToTempo(float) const
{
}

bool AEffectPresetNonProperty::Selectable() const
{
    return false;
}

void AEffectPresetNonProperty::SetValue(float) const
{
}

int AEffectPresetNonProperty::Value(int) const
{
    return 0;
}
