#pragma once

#include "data/generator/Finishing.h"
#include "data/generator/Random.h"
#include "data/generator/Sound.h"

#include <functional>
#include <string>
#include <vector>

// One file of the factory store that the generator makes.
struct FactorySample
{
    std::string path;                        // relative to the store's root
    Finishing::Params finish;
    std::function<Sound(Random&)> make;
};

// Everything the generator writes, kit by kit.
namespace Catalog
{
    // Loudness (see Finishing::Loudness) of a pad at level 0 when hit hardest.
    constexpr double kReferenceDb = -12.0;

    using Voice = std::function<Sound(double velocity, Random&)>;

    // Adds the velocity layers of one drum as `stem` + "_Soft", "_Medium", "_Hard" + ".wav"
    // (three layers) or `stem` + "_Soft", "_Hard" (two), or just `stem` + ".wav" (one). Each
    // layer is played by `voice` at its own velocity and is a little quieter than the one above.
    // `levelDb` is the pad's level relative to the reference.
    void AddLayers(std::vector<FactorySample>& list, const std::string& stem, int layers, double levelDb,
                   const Voice& voice, Finishing::Params finish = {});

    void AddStudioKit(std::vector<FactorySample>& list);
    void AddCircuitKit(std::vector<FactorySample>& list);
    void AddWorldKit(std::vector<FactorySample>& list);
    void AddDustKit(std::vector<FactorySample>& list);
    // The metronome click, the empty sample and the new-sample template.
    void AddUtilitySounds(std::vector<FactorySample>& list);

    std::vector<FactorySample> All();
}
