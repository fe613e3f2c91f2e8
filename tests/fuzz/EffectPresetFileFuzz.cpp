// The effect preset file reader, over an effect manager whose buses run scripted ports.

#include "FuzzSupport.h"

#include "engine/effects/AEffectProperty.h"
#include "engine/effects/LadspaControlPort.h"
#include "base/xml/XmlFile.h"
#include "firmware/modes/effects/AEffectManagerAccess.h"
#include "firmware/modes/effects/AEffectPreset.h"
#include "firmware/modes/effects/AEffectPresetFile.h"
#include "firmware/modes/effects/AEffectPresetPropertyHandler.h"

#include <tinyxml.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Every bus runs one effect named after it, with a continuous, an integer, a toggle and a
    // tempo-syncable port; the freak bus swaps among three.
    class ScriptedBuses : public AEffectManagerAccess
    {
    public:
        // Slots 0 to 4 get the names in kNames, so slot 2 starts as the freak bus running "Freak".
        ScriptedBuses()
        {
            for (int slot = 0; slot < 5; ++slot)
                Build(slot, kNames[slot]);
        }
        std::string DelayEffectName() override { return kNames[1]; }
        std::string ReverbEffectName() override { return kNames[0]; }
        std::string CompressorEffectName() override { return kNames[4]; }
        std::string EqEffectName() override { return kNames[3]; }
        std::string SelectedFreakEffect() override { return fFreak; }
        std::vector<std::string> EffectPlugins() override { return {"Freak", "Wobble", "Crush"}; }
        // Only the four fixed bus names map to their own slots. Every other name, including
        // "Freak" and any plugin name, maps to slot 2.
        int EffectSlot(const std::string& name) override
        {
            for (int slot : {0, 1, 3, 4})
                if (name == kNames[slot])
                    return slot;
            return 2;
        }
        bool EffectEnabled(int) override { return true; }
        void EnableEffect(int, bool) override {}
        // Picking the running freak effect again keeps its ports and values. Any other name
        // rebuilds slot 2 with fresh ports at their lower bounds.
        void SelectFreakEffect(const std::string& name) override
        {
            if (name != fFreak)
                Build(2, name);
        }
        // The pointers belong to fProperties and stay valid only until the next Build of that
        // slot.
        std::vector<EffectsApi::AEffectProperty*> EffectPluginProperties(int slot) override
        {
            std::vector<EffectsApi::AEffectProperty*> list;
            for (auto& property : fProperties[slot])
                list.push_back(property.get());
            return list;
        }

        // Every port stays within its limits whatever the file said.
        void Check() const
        {
            // The negated comparison also traps on NaN, which fails both bounds tests.
            for (const auto& ports : fPorts)
                for (const auto& port : ports)
                    if (!(port->fControlValue >= port->fLowerBound && port->fControlValue <= port->fUpperBound))
                        __builtin_trap();
        }

    private:
        // Properties are cleared before ports because each property points at a port, so no
        // property outlives the port it wraps.
        void Build(int slot, const std::string& name)
        {
            if (slot == 2)
                fFreak = name;
            fProperties[slot].clear();
            fPorts[slot].clear();
            // The script gives four kinds of port: a continuous decibel range, an integer count, a
            // 0–1 toggle and a tempo-syncable time in milliseconds.
            const struct
            {
                const char* name;
                float low, high;
                bool integer, toggle, syncable;
            } ports[] = {{"Level (dB)", -70, 10, false, false, false},
                         {"Steps", 0, 16, true, false, false},
                         {"On", 0, 1, false, true, false},
                         {"Time [ms]", 1, 2000, false, false, true}};
            for (const auto& script : ports)
            {
                auto port = std::make_unique<D2Urod::LadspaControlPort>();
                port->sName = script.name;
                port->fLowerBound = script.low;
                port->fUpperBound = script.high;
                // Each port starts at its lower bound, so it is in range before any file is read.
                port->fControlValue = script.low;
                port->m_bIsInteger = script.integer;
                port->isToggle = script.toggle;
                port->m_bTempoSyncable = script.syncable;
                fPorts[slot].push_back(std::move(port));
                // The property takes the raw address of the port just stored. The unique_ptr keeps
                // that address fixed when the vector grows.
                fProperties[slot].push_back(std::make_unique<EffectsApi::AEffectProperty>(fPorts[slot].back().get()));
            }
        }

        static constexpr const char* kNames[5] = {"Verb", "Echo", "Freak", "Eq", "Comp"};
        std::string fFreak;
        // Indexed by slot, 0 to 4, in step with fProperties.
        std::vector<std::unique_ptr<D2Urod::LadspaControlPort>> fPorts[5];
        std::vector<std::unique_ptr<EffectsApi::AEffectProperty>> fProperties[5];
    };

    // Made once in initialisation and kept for the whole run, so port values carry over from one
    // input to the next and Check sees their sum.
    ScriptedBuses* gBuses = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::Quiet();
    // Hands the scripted buses to the preset code in place of the real effect manager.
    gBuses = new ScriptedBuses();
    AEffectManagerAccess::Use(gBuses);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TiXmlDocument document;
    std::string error;
    // Input that does not parse, or has no root element, is skipped.
    if (!XmlFile::Parse(reinterpret_cast<const char*>(data), size, document, error) || document.RootElement() == nullptr)
        return 0;
    AEffectPreset preset(*document.RootElement());
    // The handlers read back, copy and write out whatever was read.
    preset.PropertiesSize();
    preset.CacheProperties();
    for (auto handler = preset.PropertiesBegin(); handler != preset.PropertiesEnd(); ++handler)
        (*handler)->FormattedValue();
    // Copying an effect preset exercises its copy constructor.
    const AEffectPreset copy(preset);
    TiXmlElement out(AEffectPresetFile::RootNodeName());
    AEffectPresetFile::WriteState(&preset, out);
    // Checked last, after reading, copying and writing, so any step that set a port out of range
    // traps.
    gBuses->Check();
    return 0;
}
