#pragma once

#include "base/messages/AListener.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace EffectsApi
{
    class AEffectProperty;

    // Effect slots: the numbers of the effect buses.
    enum
    {
        kReverbEffectSlot = 0,
        kDelayEffectSlot = 1,
        kFreakEffectSlot = 2,
        kEqEffectSlot = 3,
        kCompressorEffectSlot = 4,
        kEffectSlotCount = 5
    };

    // The firmware's door to the effect buses: which effects exist, which bus an effect
    // lives on, switching buses on and off, choosing the extra effect, and the buses'
    // exposed controls as properties. It keeps tempo-synced properties in step with the
    // tempo broadcast.
    //
    // Used on the firmware thread; its lists are not locked.
    class AEffectManager : public AListener
    {
    public:
        static AEffectManager* GetInstance();
        // Destroys the instance, for a process that tears its engine down and builds a new
        // one; the next GetInstance starts afresh.
        static void DeleteInstance();

        ~AEffectManager() override;

        AEffectManager(const AEffectManager&) = delete;
        AEffectManager& operator=(const AEffectManager&) = delete;

        // Syncs every property of every slot to a tempo broadcast; throws
        // AImplementationException when the message carries no tempo.
        void ListenerMessage(const MessageInfo& info) override;

        // Descriptor names of the plug-ins of the fixed buses; empty when missing.
        std::string ReverbEffectName() const { return fReverbEffectName; }
        std::string DelayEffectName() const { return fDelayEffectName; }
        std::string EqEffectName() const { return fEqEffectName; }
        std::string CompressorEffectName() const { return fCompressorEffectName; }
        // Display name of the extra effect last selected.
        std::string SelectedFreakEffect() const { return fSelectedFreakEffect; }

        // Display names of all known effects found among the plug-ins, in plug-in order.
        std::vector<std::string> EffectPlugins();
        // The slot of an effect: one of the fixed buses' names, or else the extra effect.
        int EffectSlot(const std::string& name) const;
        bool EffectEnabled(int slot) const;
        // Switches both instances of the bus; an empty bus stays off.
        void EnableEffect(int slot, bool on);
        // The descriptor name behind a display name (the name itself when it has none).
        std::string DisplayNameToRealName(const std::string& name) const;
        // Rebuilds the extra-effect bus with the named effect, keeping it on or off.
        bool SelectFreakEffect(const std::string& displayName);
        // The exposed controls of the bus; the manager keeps them. They stay valid until the
        // slot's list is cleared (a change of extra effect clears slot 2).
        std::vector<AEffectProperty*> EffectPluginProperties(int slot);
        void ClearEffectPropertyList(int slot);

    private:
        AEffectManager();

        static AEffectManager* fInstance;

        std::string fReverbEffectName;
        std::string fDelayEffectName;
        std::string fEqEffectName;
        std::string fCompressorEffectName;
        std::string fSelectedFreakEffect;
        std::vector<std::string> fEffectNames;
        std::map<std::string, std::string> fDisplayToRealNames;
        std::vector<AEffectProperty*> fProperties[kEffectSlotCount];
        // The bus generation each list was built from.
        uint64_t fPropertyStamps[kEffectSlotCount] = {};
    };
}
