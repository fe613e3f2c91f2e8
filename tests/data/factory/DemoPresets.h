#pragma once

#include <string>
#include <vector>

class AEffectPreset;

// The factory's effect presets, set for the factory kits: at least two for every bus
// and one for each effect the freak bus can run. Each is given as the values of the ports
// its effects expose, by port name ("Sync" for the tempo-sync choice after a syncable port).
namespace DemoPresets
{
    struct Value
    {
        const char* port;
        float value;
    };

    struct Effect
    {
        const char* name;   // as the effect manager lists it
        std::vector<Value> values;
    };

    struct Preset
    {
        const char* bus;
        const char* name;   // the file name without ".tnep"
        std::vector<Effect> effects;

        std::string Path() const { return std::string("effects/") + bus + "/" + name + ".tnep"; }
    };

    const std::vector<Preset>& All();

    // The content of the preset's file as the reader takes it, read-only.
    std::string SourceText(const Preset& preset);

    // Reads the preset's values into `target` (which sets the running effects) and checks
    // that every port its effects expose was given a value and that every value given names
    // one; false with the reasons in `error` otherwise.
    bool Read(const Preset& preset, AEffectPreset& target, std::string& error);
}
