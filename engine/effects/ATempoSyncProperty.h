#pragma once

#include "engine/effects/AEffectProperty.h"

namespace EffectsApi
{
    // The tempo-sync choice of a syncable property, shown as a property of its own named
    // "Sync": its value is the wrapped property's quantization, 0 (off) to 8.
    class ATempoSyncProperty : public AEffectProperty
    {
    public:
        static const char* kName;

        // Wraps `property`, which it does not own and which must outlive it.
        explicit ATempoSyncProperty(AEffectProperty* property);
        ATempoSyncProperty(const ATempoSyncProperty& other);
        ATempoSyncProperty& operator=(const ATempoSyncProperty&) = delete;
        ~ATempoSyncProperty() override;

        std::string GetName() const override;
        float GetValue() const override;
        // Clamped to 0 … 8 and truncated to a whole quantization.
        void SetValue(float value) override;
        float GetMinimumLimit() const override;
        float GetMaximumLimit() const override;
        bool IsInteger() const override;
        bool IsToggle() const override;
        bool IsTempoSyncable() const override;
        void Sync(float tempo) override;

    private:
        AEffectProperty* fProperty;
    };
}
