/*
 * Builds the whole factory catalogue as a flat list of samples that are not yet rendered: each
 * FactorySample holds its path, its finishing settings and a closure that makes the sound when it
 * is called with a Random. AddLayers turns one drum voice into one to three velocity layers. All
 * fills one list in a fixed order: utility sounds, then the studio, circuit, world and dust kits.
 */
#include "data/generator/Catalog.h"

namespace Catalog
{
    namespace
    {
        struct Layer
        {
            const char* suffix;
            double velocity;
            double levelDb;
        };

        // A count of 3 or more gives three layers and 2 gives two; any other count, including zero
        // or a negative one, gives the single layer with no suffix. The tables are static, so the
        // returned reference stays valid after the call.
        const std::vector<Layer>& LayersFor(int count)
        {
            static const std::vector<Layer> kOne = {{"", 1.0, 0.0}};
            static const std::vector<Layer> kTwo = {{"_Soft", 0.4, -3.0}, {"_Hard", 1.0, 0.0}};
            static const std::vector<Layer> kThree = {
                {"_Soft", 0.25, -5.0}, {"_Medium", 0.6, -2.5}, {"_Hard", 1.0, 0.0}};
            return count >= 3 ? kThree : count == 2 ? kTwo : kOne;
        }
    }

    void AddLayers(std::vector<FactorySample>& list, const std::string& stem, int layers, double levelDb,
                   const Voice& voice, Finishing::Params finish)
    {
        for (const Layer& layer : LayersFor(layers))
        {
            FactorySample sample;
            sample.path = stem + layer.suffix + ".wav";
            sample.finish = finish;
            // This replaces any loudness the caller put in `finish`. For example, a pad at -4 dB
            // with two layers gives Soft at -12 - 4 - 3 = -19 dB and Hard at -16 dB.
            sample.finish.loudnessDb = kReferenceDb + levelDb + layer.levelDb;
            const double velocity = layer.velocity;
            // The closure captures `voice` and `velocity` by value, so it keeps working after the
            // caller's Voice and the layer table entry are gone.
            sample.make = [voice, velocity](Random& random) { return voice(velocity, random); };
            list.push_back(sample);
        }
    }

    std::vector<FactorySample> All()
    {
        std::vector<FactorySample> list;
        AddUtilitySounds(list);
        AddStudioKit(list);
        AddCircuitKit(list);
        AddWorldKit(list);
        AddDustKit(list);
        return list;
    }
}
