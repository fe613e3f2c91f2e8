#pragma once

#include "firmware/modes/effects/AEffectPresetFloatPropertyHandler.h"

namespace EffectsApi
{
    class ATempoSyncProperty;
}

// The tempo-sync choice of a syncable port, named "Sync": a quantize index from 0 (off, the
// port keeps its own value) to 8 (1/64), shown as "off", "1/4" … "1/64".
class AEffectPresetTempoSyncPropertyHandler : public AEffectPresetFloatPropertyHandler
{
public:
    // Takes over the tempo-sync property.
    AEffectPresetTempoSyncPropertyHandler(EffectsApi::ATempoSyncProperty* property, const std::string& effectName);
    // Owns a copy of the other's tempo-sync property (over the same port).
    AEffectPresetTempoSyncPropertyHandler(const AEffectPresetTempoSyncPropertyHandler& other);
    ~AEffectPresetTempoSyncPropertyHandler() override;

    // absolute: `amount` note values; otherwise a share of the range, at least one note value.
    // Either way the index moves to the nearest whole note value.
    void SetValue(bool absolute, float amount) const override;
    const char* FormattedValue() const override;

    void Offset(float delta) const;
};
