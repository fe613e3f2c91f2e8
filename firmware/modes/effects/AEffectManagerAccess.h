#pragma once

#include <string>
#include <vector>

namespace EffectsApi
{
    class AEffectProperty;
}

// The effect manager as effect presets and the effects mode use it. The program's instance
// forwards every call to EffectsApi::AEffectManager; tests put a stand-in with scripted ports
// in its place (Use) so that presets can be driven without plug-ins.
//
// Threads: the firmware event thread, and the GUI thread for the bus state (IsBusEnabled).
class AEffectManagerAccess
{
public:
    AEffectManagerAccess() = default;
    AEffectManagerAccess(const AEffectManagerAccess&) = delete;
    AEffectManagerAccess& operator=(const AEffectManagerAccess&) = delete;
    virtual ~AEffectManagerAccess();

    // The stand-in put in place with Use, or else the one that reaches the effect manager.
    static AEffectManagerAccess& Get();
    // Puts a stand-in in place (not owned); null goes back to the effect manager.
    static void Use(AEffectManagerAccess* access);

    virtual std::string DelayEffectName();
    virtual std::string ReverbEffectName();
    virtual std::string CompressorEffectName();
    virtual std::string EqEffectName();
    virtual std::string SelectedFreakEffect();
    virtual std::vector<std::string> EffectPlugins();
    virtual int EffectSlot(const std::string& name);
    virtual bool EffectEnabled(int slot);
    virtual void EnableEffect(int slot, bool on);
    virtual void SelectFreakEffect(const std::string& displayName);
    // Owned by the manager; valid until the slot's list is rebuilt.
    virtual std::vector<EffectsApi::AEffectProperty*> EffectPluginProperties(int slot);

    // The slot of the extra effect, which also answers for any name the manager does not know.
    static constexpr int kFreakSlot = 2;
    // The slot that runs the named effect now, or -1 when no bus runs it: a name that is
    // neither a fixed bus's effect nor the extra effect selected now.
    int RunningEffectSlot(const std::string& name);
};
