#include "firmware/modes/effects/AEffectManagerAccess.h"

#include "engine/effects/AEffectManager.h"

#include <atomic>

namespace
{
    // Atomic because Use and Get may run on different threads. It holds only a pointer, never
    // ownership.
    std::atomic<AEffectManagerAccess*> sStandIn{nullptr};

    EffectsApi::AEffectManager& Manager()
    {
        // The effect manager's instance must exist before any forwarding call.
        return *EffectsApi::AEffectManager::GetInstance();
    }
}

AEffectManagerAccess::~AEffectManagerAccess() = default;

AEffectManagerAccess& AEffectManagerAccess::Get()
{
    static AEffectManagerAccess sManagerAccess;
    AEffectManagerAccess* standIn = sStandIn.load();
    return standIn != nullptr ? *standIn : sManagerAccess;
}

void AEffectManagerAccess::Use(AEffectManagerAccess* access)
{
    sStandIn.store(access);
}

std::string AEffectManagerAccess::DelayEffectName()
{
    return Manager().DelayEffectName();
}

std::string AEffectManagerAccess::ReverbEffectName()
{
    return Manager().ReverbEffectName();
}

std::string AEffectManagerAccess::CompressorEffectName()
{
    return Manager().CompressorEffectName();
}

std::string AEffectManagerAccess::EqEffectName()
{
    return Manager().EqEffectName();
}

std::string AEffectManagerAccess::SelectedFreakEffect()
{
    return Manager().SelectedFreakEffect();
}

std::vector<std::string> AEffectManagerAccess::EffectPlugins()
{
    return Manager().EffectPlugins();
}

int AEffectManagerAccess::EffectSlot(const std::string& name)
{
    return Manager().EffectSlot(name);
}

bool AEffectManagerAccess::EffectEnabled(int slot)
{
    return Manager().EffectEnabled(slot);
}

void AEffectManagerAccess::EnableEffect(int slot, bool on)
{
    Manager().EnableEffect(slot, on);
}

void AEffectManagerAccess::SelectFreakEffect(const std::string& displayName)
{
    Manager().SelectFreakEffect(displayName);
}

std::vector<EffectsApi::AEffectProperty*> AEffectManagerAccess::EffectPluginProperties(int slot)
{
    return Manager().EffectPluginProperties(slot);
}

int AEffectManagerAccess::RunningEffectSlot(const std::string& name)
{
    const int slot = EffectSlot(name);
    // Example: "Chorus", unknown to the manager, gets slot 2 and counts as running only if it is
    // the selected extra effect. An empty name never counts as running.
    if (slot != kFreakSlot)
        return slot;
    // The manager answers the extra effect's slot for every name it does not know.
    return !name.empty() && name == SelectedFreakEffect() ? slot : -1;
}
