// "Acoustic Studio": a warm acoustic kit in a small room. Toms tuned G2, C3, E3, G3 (a C
// major arpeggio from the floor tom up), kick on G1, snare on G3.
#include "data/generator/AcousticVoices.h"
#include "data/generator/Catalog.h"

using namespace AcousticVoices;

namespace Catalog
{
    // Each entry pairs a sample path with a generator lambda. Every lambda captures its parameters
    // by value, so it keeps its own copy after this function returns.
    void AddStudioKit(std::vector<FactorySample>& list)
    {
        // The kick's first value, 49.0, is the frequency of G1 named in the heading.
        const KickParams kick{49.0, 2.3, 0.11, 1.5, 1.2, 0.06, 0.8};
        AddLayers(list, "samples/Kick/StudioKick", 3, 0.0,
                  [kick](double v, Random& r) { return Kick(kick, v, r); });

        AddLayers(list, "samples/Snare/StudioSideStick", 2, -4.0,
                  [](double v, Random& r) { return SideStick(v, r, 0.12); });

        // The first value, 196.0, is G3, as the heading gives for the snare.
        const SnareParams snare{196.0, 0.08, 0.75, 0.075, 0.12, 0.6, false};
        AddLayers(list, "samples/Snare/StudioSnare", 3, 0.0,
                  [snare](double v, Random& r) { return Snare(snare, v, r); });

        const ClapParams clap{1150.0, 0.05, 0.18, 0.5};
        AddLayers(list, "samples/Clap/StudioClap", 2, -1.5,
                  [clap](double v, Random& r) { return Clap(clap, v, r); });

        // Same pitch as the snare; the last flag is set here and several values differ slightly.
        const SnareParams rimshot{196.0, 0.09, 0.65, 0.08, 0.14, 0.7, true};
        AddLayers(list, "samples/Snare/StudioRimshot", 2, 0.0,
                  [rimshot](double v, Random& r) { return Snare(rimshot, v, r); });

        // The first tom values are the frequencies of G2, C3, E3 and G3: 98, 130.81, 164.81 and
        // 196.
        const struct
        {
            const char* name;
            TomParams params;
        } toms[] = {{"StudioTomFloor", {98.0, 0.32, 0.1, 1.3}},
                    {"StudioTomLow", {130.81, 0.27, 0.1, 1.2}},
                    {"StudioTomMid", {164.81, 0.23, 0.1, 1.0}},
                    {"StudioTomHigh", {196.0, 0.2, 0.1, 0.9}}};
        for (const auto& tom : toms)
        {
            // Copying the parameters out lets the lambda capture a value rather than a reference
            // into the local array, which ends with this call.
            const TomParams params = tom.params;
            AddLayers(list, std::string("samples/Tom/") + tom.name, 2, -1.0,
                      [params](double v, Random& r) { return Tom(params, v, r); });
        }

        const HatParams closed{HatKind::kClosed, 0.03, 1.0, 0.3};
        AddLayers(list, "samples/HiHat/StudioHatClosed", 3, -4.0,
                  [closed](double v, Random& r) { return HiHat(closed, v, r); });
        const HatParams pedal{HatKind::kPedal, 0.022, 0.9, 0.25};
        AddLayers(list, "samples/HiHat/StudioHatPedal", 2, -6.0,
                  [pedal](double v, Random& r) { return HiHat(pedal, v, r); });
        const HatParams open{HatKind::kOpen, 0.4, 1.0, 1.8};
        AddLayers(list, "samples/HiHat/StudioHatOpen", 3, -3.5,
                  [open](double v, Random& r) { return HiHat(open, v, r); });

        // Default finishing settings with only the fade-out share raised to 0.35. Only the three
        // cymbals receive it; the other calls omit it.
        Finishing::Params ringing;
        ringing.fadeOutShare = 0.35;
        const CymbalParams crash{0.7, 380.0, 1.0, 0.0, 0.0, 1.0, 4.0};
        AddLayers(list, "samples/Cymbal/StudioCrash", 2, -3.0,
                  [crash](double v, Random& r) { return Cymbal(crash, v, r); }, ringing);
        const CymbalParams ride{1.0, 500.0, 0.35, 0.5, 1.0, 0.85, 4.5};
        AddLayers(list, "samples/Cymbal/StudioRide", 2, -4.0,
                  [ride](double v, Random& r) { return Cymbal(ride, v, r); }, ringing);
        const CymbalParams bell{1.0, 600.0, 0.2, 2.5, 0.5, 0.9, 4.0};
        AddLayers(list, "samples/Cymbal/StudioRideBell", 2, -4.5,
                  [bell](double v, Random& r) { return Cymbal(bell, v, r); }, ringing);

        AddLayers(list, "samples/Percussion/StudioTambourine", 2, -5.0,
                  [](double v, Random& r) { return Tambourine(v, r); });
    }
}
