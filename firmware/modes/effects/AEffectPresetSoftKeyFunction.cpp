/*
 * Marks soft-key entries as value-less preset entries whose Selectable() answers true
 * unconditionally, so page selection can stop on them.
 */
#include "firmware/modes/effects/AEffectPresetSoftKeyFunction.h"

AEffectPresetSoftKeyFunction::AEffectPresetSoftKeyFunction(const char* label, ValueFormatter formatter)
    : AEffectPresetNonProperty(label, formatter)
{
}

AEffectPresetSoftKeyFunction::~AEffectPresetSoftKeyFunction() = default;

bool AEffectPresetSoftKeyFunction::Selectable() const
{
    return true;
}
