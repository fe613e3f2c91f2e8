#pragma once

// An effect manager with scripted ports, put in place of the real one for a test's life: each
// slot runs one named effect whose control ports are real port records (name, limits, integer,
// toggle, tempo-sync) under the engine's own property objects, so handlers see what they see
// on real plug-ins. The freak slot's effect can be swapped among the extra effects; a swap
// deletes the slot's properties as the real manager does.

#include "engine/core/facade/CorePluginMode.h"
#include "engine/effects/AEffectProperty.h"
#include "engine/effects/LadspaControlPort.h"
#include "firmware/modes/effects/AEffectManagerAccess.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace EffectsModeTest
{
    struct PortScript
    {
        const char* name;
        float low;
        float high;
        float value;
        bool integer = false;
        bool toggle = false;
        bool syncable = false;
    };

    class FakeEffectManager : public AEffectManagerAccess
    {
    public:
        enum Slot
        {
            kReverb = 0,
            kDelay = 1,
            kFreak = 2,
            kEq = 3,
            kCompressor = 4
        };

        FakeEffectManager()
        {
            Script(kReverb, "Verb", {{"Size", 0, 1, 0.5f}, {"Damping", 0, 1, 0.5f}});
            Script(kDelay, "Echo", {{"Delay [ms]", 0, 2000, 500, false, false, true}, {"Feedback [%]", 0, 100, 50}});
            Script(kEq, "Eq", {{"Gain 1", -50, 50, 0}});
            Script(kCompressor, "Comp", {{"Input Gain", -10, 20, 8}});
            fFreakEffects["Wobble"] = {{"Rate", 0, 20, 10, false, false, true}, {"Depth", 0, 100, 16}};
            fFreakEffects["Crush"] = {{"Bits", 1, 16, 8, true}, {"Mix", 0, 0.5f, 0.25f}, {"Bypass", 0, 1, 0, false, true}};
            fFreakEffects["Nothing"] = {};
            SelectFreakEffect("Wobble");
            fFreakSwaps = 0;
            AEffectManagerAccess::Use(this);
            // The desktop program runs outside plug-in mode, where presets report changes.
            Core::DisablePluginMode();
        }
        ~FakeEffectManager() override { AEffectManagerAccess::Use(nullptr); }

        // The slot runs `effect` with these ports from now on; earlier properties are deleted.
        void Script(int slot, const std::string& effect, const std::vector<PortScript>& ports)
        {
            fNames[slot] = effect;
            fProperties[slot].clear();
            fPorts[slot].clear();
            for (const PortScript& script : ports)
            {
                auto port = std::make_unique<D2Urod::LadspaControlPort>();
                port->sName = script.name;
                port->fLowerBound = script.low;
                port->fUpperBound = script.high;
                port->fControlValue = script.value;
                port->m_bIsInteger = script.integer;
                port->isToggle = script.toggle;
                port->m_bTempoSyncable = script.syncable;
                port->m_bExposed = true;
                fPorts[slot].push_back(std::move(port));
            }
            for (auto& port : fPorts[slot])
                fProperties[slot].push_back(std::make_unique<EffectsApi::AEffectProperty>(port.get()));
        }

        // The port record of the slot's effect with that name; null when there is none.
        D2Urod::LadspaControlPort* Port(int slot, const std::string& name)
        {
            for (auto& port : fPorts[slot])
                if (port->sName == name)
                    return port.get();
            return nullptr;
        }
        float PortValue(int slot, const std::string& name) { return Port(slot, name)->fControlValue; }
        // Sets a port as the effect's own property would (the property keeps what it wrote).
        void SetPortValue(int slot, const std::string& name, float value)
        {
            for (auto& property : fProperties[slot])
                if (property->GetName() == name)
                    property->SetValue(value);
        }

        std::string DelayEffectName() override { return fNames[kDelay]; }
        std::string ReverbEffectName() override { return fNames[kReverb]; }
        std::string CompressorEffectName() override { return fNames[kCompressor]; }
        std::string EqEffectName() override { return fNames[kEq]; }
        std::string SelectedFreakEffect() override { return fNames[kFreak]; }
        std::vector<std::string> EffectPlugins() override
        {
            std::vector<std::string> names = {fNames[kReverb], fNames[kDelay]};
            for (const auto& [name, ports] : fFreakEffects)
                names.push_back(name);
            return names;
        }
        int EffectSlot(const std::string& name) override
        {
            for (int slot : {kReverb, kDelay, kEq, kCompressor})
                if (name == fNames[slot])
                    return slot;
            return kFreak;
        }
        bool EffectEnabled(int slot) override { return slot >= 0 && slot < 5 && fEnabled[slot]; }
        void EnableEffect(int slot, bool on) override
        {
            if (slot >= 0 && slot < 5)
                fEnabled[slot] = on;
        }
        void SelectFreakEffect(const std::string& name) override
        {
            if (name == fNames[kFreak] || fFreakEffects.count(name) == 0)
                return;
            ++fFreakSwaps;
            Script(kFreak, name, fFreakEffects[name]);
        }
        std::vector<EffectsApi::AEffectProperty*> EffectPluginProperties(int slot) override
        {
            std::vector<EffectsApi::AEffectProperty*> list;
            if (slot >= 0 && slot < 5)
                for (auto& property : fProperties[slot])
                    list.push_back(property.get());
            return list;
        }

        std::map<std::string, std::vector<PortScript>> fFreakEffects;
        bool fEnabled[5] = {true, true, true, true, false};
        int fFreakSwaps = 0;

    private:
        std::string fNames[5];
        std::vector<std::unique_ptr<D2Urod::LadspaControlPort>> fPorts[5];
        std::vector<std::unique_ptr<EffectsApi::AEffectProperty>> fProperties[5];
    };
}
