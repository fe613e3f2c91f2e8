#pragma once

#include "base/messages/AListener.h"

#include <string>

namespace D2Urod
{
    class LadspaControlPort;
}

namespace EffectsApi
{
    // The firmware's handle on one exposed control port of an effect bus: its name, limits
    // and kind, its value, and for tempo-syncable ports a lock of the value to the tempo at
    // a note value (the quantization, 0 = off, 1 quarter … 8 sixty-fourth).
    class AEffectProperty : public AListener
    {
    public:
        // Number of quantizations, "none" included.
        static constexpr int kQuantizeCount = 9;

        // Without a port: it ignores writes and reports the limits 0 and 1.
        AEffectProperty();
        // On a port; a tempo-syncable port makes the property follow the tempo broadcast.
        explicit AEffectProperty(D2Urod::LadspaControlPort* port);
        // The copy does not listen to the tempo.
        AEffectProperty(const AEffectProperty& other);
        AEffectProperty& operator=(const AEffectProperty&) = delete;
        ~AEffectProperty() override;

        // Syncs to every tempo broadcast; throws AImplementationException when the message
        // carries no tempo.
        void ListenerMessage(const MessageInfo& info) override;
        virtual std::string GetName() const;
        virtual float GetValue() const;
        virtual void SetValue(float value);
        virtual float GetMinimumLimit() const;
        virtual float GetMaximumLimit() const;
        virtual bool IsInteger() const;
        virtual bool IsToggle() const;
        virtual bool IsTempoSyncable() const;
        // While syncing, sets the value to the length (milliseconds) or rate (hertz) of the
        // quantization's note value at this tempo.
        virtual void Sync(float tempo);

        // Turns tempo sync on (quantization 1 to 8, syncing at once to the last tempo) or off
        // (0, the value stays where it is). Quantizations outside 0 to 8 are clamped.
        void EnableTempoSync(int quantization);
        bool TempoSyncEnabled() const { return fSyncEnabled; }
        int Quantization() const { return fQuantization; }
        void SyncHertz(float tempo, int quantization);
        void SyncMilleseconds(float tempo, int quantization);

        // The firmware's value for a plug-in value, and the plug-in value (within the
        // port's bounds) for a firmware value.
        float GetWithBias(float value) const;
        float SetWithBias(float value) const;

    private:
        D2Urod::LadspaControlPort* fPort;
        bool fSyncEnabled;
        int fQuantization;
        float fTempo;
        float fValue;
    };
}
