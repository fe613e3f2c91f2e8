/*
 * Handles a tempo-sync property's quantize index as a float-property handler that owns its
 * ATempoSyncProperty: it deletes the property when destroyed and deep-copies it when copied.
 * Absolute and relative changes both go through Offset, which adds the delta to the property's
 * current value and rounds the sum before storing it. The text shown comes from QuantizeFormatter,
 * with "-" when there is no property or formatting throws.
 */
#include "firmware/modes/effects/AEffectPresetTempoSyncPropertyHandler.h"

#include "engine/effects/ATempoSyncProperty.h"
#include "firmware/core/framework/ValueFormatters.h"

#include <cmath>

AEffectPresetTempoSyncPropertyHandler::AEffectPresetTempoSyncPropertyHandler(EffectsApi::ATempoSyncProperty* property,
                                                                             const std::string& effectName)
    : AEffectPresetFloatPropertyHandler(property, effectName)
{
}

AEffectPresetTempoSyncPropertyHandler::AEffectPresetTempoSyncPropertyHandler(
    const AEffectPresetTempoSyncPropertyHandler& other)
    : AEffectPresetFloatPropertyHandler(other)
{
    // The copy owns a fresh property, so each handler's destructor deletes only its own.
    const auto* sync = static_cast<const EffectsApi::ATempoSyncProperty*>(other.fProperty);
    fProperty = sync != nullptr ? new EffectsApi::ATempoSyncProperty(*sync) : nullptr;
}

AEffectPresetTempoSyncPropertyHandler::~AEffectPresetTempoSyncPropertyHandler()
{
    delete fProperty;
    fProperty = nullptr;
}

void AEffectPresetTempoSyncPropertyHandler::SetValue(bool absolute, float amount) const
{
    // Absolute amounts pass straight to Offset; relative ones are scaled by Range() through
    // MinimumOffset first. Either way Offset rounds, so an absolute 1.4 from index 3 gives 4.4 and
    // lands on 4.
    Offset(absolute ? amount : static_cast<float>(Range()) * MinimumOffset(amount));
}

const char* AEffectPresetTempoSyncPropertyHandler::FormattedValue() const
{
    if (fProperty == nullptr)
        return "-";
    try
    {
        // The float value is truncated to an int index before formatting into this handler's text
        // buffer.
        return QuantizeFormatter(static_cast<int>(Value()), TextBuffer(), kTextSize);
    }
    catch (...)
    {
        return "-";
    }
}

// For example, value 5 with delta -1.2 gives 3.8, which rounds to 4 rather than truncating to 3.
void AEffectPresetTempoSyncPropertyHandler::Offset(float delta) const
{
    // The property truncates: rounding first keeps a step of just over one note value
    // downward from landing two note values lower.
    if (fProperty != nullptr)
        fProperty->SetValue(std::round(fProperty->GetValue() + delta));
}
