/*
 * Builds, once, the list of known effects present among the loaded plug-ins. It also records which
 * plug-in serves each fixed bus and which descriptor name stands behind each display name. Slots
 * are bus numbers passed to the Effects singleton, whose instance 0 and optional instance 1 hold
 * each bus's plug-ins. For each slot it owns a lazily built list of AEffectProperty objects over
 * the exposed control ports, rebuilt when the bus stamp changes or the list is cleared. A tempo
 * broadcast walks every slot's list and syncs each property.
 */
#include "engine/effects/AEffectManager.h"

#include "engine/effects/AEffectProperty.h"
#include "engine/effects/Effects.h"
#include "engine/effects/LadspaControlPort.h"
#include "engine/effects/LadspaFX.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AFloatMessage.h"
#include "base/errors/AImplementationException.h"

#include <algorithm>
#include <mutex>

using D2Urod::Effects;
using D2Urod::LadspaFX;

namespace EffectsApi
{
namespace
{
    // How a known plug-in is listed.
    enum class Role
    {
        kPlain,         // under its descriptor name
        kReverb,        // and the reverb bus's effect
        kDelay,
        kEq,
        kCompressor,
        kOwnName        // under a display name of its own, mapped to the descriptor name
    };

    // One row per plug-in label the manager recognises; label points at the Effects name constant
    // and is dereferenced when the table is scanned, and displayName is set only for kOwnName
    // rows.
    struct KnownEffect
    {
        const char* const* label;
        Role role;
        const char* displayName;
    };

    // These rows decide which plug-ins are listed, but the listed order follows the plug-in list,
    // and each plug-in takes the first row whose label matches.
    const KnownEffect kKnownEffects[] = {
        {&Effects::kReverbName, Role::kReverb, nullptr},
        {&Effects::kEchoName, Role::kDelay, nullptr},
        {&Effects::kEqName, Role::kEq, nullptr},
        {&Effects::kCompressorName, Role::kCompressor, nullptr},
        {&Effects::kReverseEchoName, Role::kPlain, nullptr},
        {&Effects::kVibratoName, Role::kPlain, nullptr},
        {&Effects::kPitchName, Role::kPlain, nullptr},
        {&Effects::kLowPassFilterName, Role::kPlain, nullptr},
        {&Effects::kHighPassFilterName, Role::kPlain, nullptr},
        {&Effects::kDisintegratorName, Role::kPlain, nullptr},
        {&Effects::kChorusLabel, Role::kOwnName, "Chorus"},
        {&Effects::kPhaserName, Role::kOwnName, "Phaser"},
        {&Effects::kFlangerName, Role::kPlain, nullptr},
        {&Effects::kMoogLowPassName, Role::kOwnName, "MVC Moog Low Pass"},
        {&Effects::kMoogHighPassName, Role::kOwnName, "MVC Moog High Pass"},
        {&Effects::kVinylName, Role::kPlain, nullptr},
        {&Effects::kOverdriveName, Role::kPlain, nullptr},
        {&Effects::kValveName, Role::kPlain, nullptr},
        {&Effects::kFoldoverName, Role::kPlain, nullptr},
        {&Effects::kValveRectName, Role::kPlain, nullptr},
    };

    bool ValidSlot(int slot)
    {
        return slot >= 0 && slot < kEffectSlotCount;
    }

    // Guards only creating and deleting the singleton, not the manager's lists.
    std::mutex sInstanceMutex;

    // Syncs each property it is applied to.
    class AEffectPropertySyncer
    {
    public:
        explicit AEffectPropertySyncer(float tempo) : fTempo(tempo) {}
        void operator()(AEffectProperty* property) const { property->Sync(fTempo); }

    private:
        float fTempo;
    };
}

AEffectManager* AEffectManager::fInstance = nullptr;

AEffectManager* AEffectManager::GetInstance()
{
    std::lock_guard<std::mutex> guard(sInstanceMutex);
    if (fInstance == nullptr)
        fInstance = new AEffectManager();
    return fInstance;
}

void AEffectManager::DeleteInstance()
{
    std::lock_guard<std::mutex> guard(sInstanceMutex);
    delete fInstance;
    fInstance = nullptr;
}

AEffectManager::AEffectManager()
{
    // Fills the names at construction so the fixed-bus names and the display mapping exist before
    // any lookup.
    EffectPlugins();
    // Because this matches, a first SelectFreakEffect with the same name returns at once without
    // rebuilding the bus.
    fSelectedFreakEffect = "Chorus1";
    ABroadcaster::AddListenerForMessage(kMsgTempo, this);
}

AEffectManager::~AEffectManager()
{
    ABroadcaster::RemoveListener(this);
    for (int slot = 0; slot < kEffectSlotCount; ++slot)
        ClearEffectPropertyList(slot);
}

std::vector<std::string> AEffectManager::EffectPlugins()
{
    // The cache is refilled only while empty, so when no known plug-in is found the scan runs
    // again on each call.
    if (!fEffectNames.empty())
        return fEffectNames;
    for (const D2Urod::LadspaFXInfo& info : Effects::getInstance()->getPluginList())
    {
        for (const KnownEffect& known : kKnownEffects)
        {
            if (info.m_sLabel != *known.label)
                continue;
            switch (known.role)
            {
            case Role::kReverb:
                fReverbEffectName = info.m_sName;
                break;
            case Role::kDelay:
                fDelayEffectName = info.m_sName;
                break;
            case Role::kEq:
                fEqEffectName = info.m_sName;
                break;
            case Role::kCompressor:
                fCompressorEffectName = info.m_sName;
                break;
            case Role::kOwnName:
                // Only kOwnName rows need a mapping; every other listed name is already its
                // descriptor name.
                fDisplayToRealNames[known.displayName] = info.m_sName;
                break;
            case Role::kPlain:
                break;
            }
            // A later plug-in with a fixed-bus label overwrites that bus's name but is still
            // listed.
            fEffectNames.push_back(known.displayName != nullptr ? known.displayName : info.m_sName);
            break;
        }
    }
    return fEffectNames;
}

// Checks the fixed buses in order; a fixed bus whose plug-in was not found has an empty name, so
// an empty query matches the first such bus.
int AEffectManager::EffectSlot(const std::string& name) const
{
    if (name == fReverbEffectName)
        return kReverbEffectSlot;
    if (name == fDelayEffectName)
        return kDelayEffectSlot;
    if (name == fEqEffectName)
        return kEqEffectSlot;
    if (name == fCompressorEffectName)
        return kCompressorEffectSlot;
    return kFreakEffectSlot;
}

bool AEffectManager::EffectEnabled(int slot) const
{
    if (!ValidSlot(slot))
        return false;
    // Only instance 0 is asked; EnableEffect keeps both instances in the same state.
    LadspaFX* fx = Effects::getInstance()->getLadspaFX(slot, 0);
    return fx != nullptr && fx->isEnabled();
}

void AEffectManager::EnableEffect(int slot, bool on)
{
    if (!ValidSlot(slot))
        return;
    Effects* effects = Effects::getInstance();
    LadspaFX* left = effects->getLadspaFX(slot, 0);
    if (left == nullptr)
        return;
    left->setEnabled(on);
    // A bus with no instance 1 has only its left instance switched.
    if (LadspaFX* right = effects->getLadspaFX(slot, 1))
        right->setEnabled(on);
}

std::string AEffectManager::DisplayNameToRealName(const std::string& name) const
{
    const auto entry = fDisplayToRealNames.find(name);
    return entry != fDisplayToRealNames.end() ? entry->second : name;
}

bool AEffectManager::SelectFreakEffect(const std::string& displayName)
{
    if (displayName == fSelectedFreakEffect)
        return true;
    // The on/off state is read before the rebuild and restored after it.
    const bool enabled = EffectEnabled(kFreakEffectSlot);
    // Properties point at the current bus's ports, so they are deleted before setupFreak replaces
    // the plug-in.
    ClearEffectPropertyList(kFreakEffectSlot);
    Effects::setupFreak(DisplayNameToRealName(displayName));
    fSelectedFreakEffect = displayName;
    if (enabled)
        EnableEffect(kFreakEffectSlot, true);
    return true;
}

std::vector<AEffectProperty*> AEffectManager::EffectPluginProperties(int slot)
{
    if (!ValidSlot(slot))
        return {};
    Effects* effects = Effects::getInstance();
    // A bus rebuilt behind the manager's back leaves properties on ports that are gone.
    const uint64_t stamp = effects->getBusStamp(slot);
    // For example, a list built at stamp 3 on a bus now at stamp 4 is deleted and rebuilt from the
    // new ports.
    if (fPropertyStamps[slot] != stamp)
        ClearEffectPropertyList(slot);
    std::vector<AEffectProperty*>& list = fProperties[slot];
    if (list.empty())
    {
        if (LadspaFX* fx = effects->getLadspaFX(slot, 0))
        {
            for (D2Urod::LadspaControlPort* port : fx->inputControlPorts)
            {
                if (port->m_bExposed)
                    list.push_back(new AEffectProperty(port));
            }
        }
        // Stored even when the bus has no plug-in or no exposed port; such a list stays empty and
        // is rebuilt on every call.
        fPropertyStamps[slot] = stamp;
    }
    // Returns a copy of the pointers; the objects themselves stay owned by the manager.
    return list;
}

void AEffectManager::ClearEffectPropertyList(int slot)
{
    if (!ValidSlot(slot))
        return;
    // Each property's destructor removes it from the broadcaster, so cleared properties stop
    // hearing the tempo.
    for (AEffectProperty* property : fProperties[slot])
        delete property;
    fProperties[slot].clear();
}

void AEffectManager::ListenerMessage(const MessageInfo& info)
{
    if (info.fId != kMsgTempo)
        return;
    AFloatMessage tempo;
    if (!info.fEnvelope.GetMessage(tempo))
        throw AImplementationException("Envelope did not contain requested type.");
    const AEffectPropertySyncer syncer(tempo.FloatValue());
    for (int slot = 0; slot < kEffectSlotCount; ++slot)
    {
        // Goes through EffectPluginProperties rather than the lists directly, so stale lists are
        // rebuilt before syncing.
        const std::vector<AEffectProperty*> properties = EffectPluginProperties(slot);
        std::for_each(properties.begin(), properties.end(), syncer);
    }
}
}
