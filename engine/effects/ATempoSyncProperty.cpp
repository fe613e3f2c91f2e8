/*
 * Presents a wrapped property's quantization as a separate integer property from 0 to 8. It
 * forwards writes to EnableTempoSync and tempo syncs to the wrapped property.
 */
#include "engine/effects/ATempoSyncProperty.h"

#include <cmath>

namespace EffectsApi
{
const char* ATempoSyncProperty::kName = "Sync";

// The base is built without a port, so this object does not register for tempo broadcasts itself.
ATempoSyncProperty::ATempoSyncProperty(AEffectProperty* property)
    : fProperty(property)
{
}

ATempoSyncProperty::ATempoSyncProperty(const ATempoSyncProperty& other)
    : AEffectProperty(other)
    , fProperty(other.fProperty)
{
}

ATempoSyncProperty::~ATempoSyncProperty() = default;

std::string ATempoSyncProperty::GetName() const
{
    return kName;
}

float ATempoSyncProperty::GetValue() const
{
    return fProperty != nullptr ? static_cast<float>(fProperty->Quantization()) : 0.0f;
}

void ATempoSyncProperty::SetValue(float value)
{
    if (fProperty == nullptr)
        return;
    // The negated test also sends NaN to 0; inside the range, 3.7 truncates to 3 and 8.5 to 8.
    if (!(value >= 0.0f))
        value = 0.0f;
    else if (value >= 9.0f)
        value = 8.0f;
    fProperty->EnableTempoSync(static_cast<int>(std::trunc(value)));
}

float ATempoSyncProperty::GetMinimumLimit() const
{
    return 0.0f;
}

float ATempoSyncProperty::GetMaximumLimit() const
{
    return 8.0f;
}

bool ATempoSyncProperty::IsInteger() const
{
    return true;
}

bool ATempoSyncProperty::IsToggle() const
{
    return false;
}

bool ATempoSyncProperty::IsTempoSyncable() const
{
    return false;
}

void ATempoSyncProperty::Sync(float tempo)
{
    if (fProperty != nullptr)
        fProperty->Sync(tempo);
}
}
