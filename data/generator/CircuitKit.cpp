// "Electro Circuit": an analogue drum machine. Kick and boom on G1, toms A2, D3, G3 (in
// fourths), open and closed hats from the same six oscillators.
#include "data/generator/Catalog.h"
#include "data/generator/ElectronicVoices.h"

using namespace ElectronicVoices;

namespace Catalog
{
    void AddCircuitKit(std::vector<FactorySample>& list)
    {
        // In header field order: settle at 49 Hz, sweep ratio 3.2, sweep time 0.028, body decay
        // 0.28, click 0.8, drive 1.5 and a 1.2 s buffer.
        const KickParams kick{49.0, 3.2, 0.028, 0.28, 0.8, 1.5, 1.2};
        AddLayers(list, "samples/Kick/CircuitKick", 3, 0.0, [kick](double v, Random& r) { return Kick(kick, v, r); });

        AddLayers(list, "samples/Percussion/CircuitRim", 2, -4.0, [](double v, Random& r) { return Rim(v, r); });

        const SnareParams snare{185.0, 330.0, 0.05, 0.9, 0.07, 0.5};
        AddLayers(list, "samples/Snare/CircuitSnare", 3, 0.0, [snare](double v, Random& r) { return Snare(snare, v, r); });

        AddLayers(list, "samples/Clap/CircuitClap", 2, -1.0, [](double v, Random& r) { return Clap(v, r); });

        // This is the same snare voice, tuned higher (240 and 420 Hz), with a shorter tone decay
        // and a shorter buffer (0.4 s instead of 0.5 s).
        const SnareParams snap{240.0, 420.0, 0.035, 1.0, 0.05, 0.4};
        AddLayers(list, "samples/Snare/CircuitSnap", 2, -1.0, [snap](double v, Random& r) { return Snare(snap, v, r); });

        const struct
        {
            const char* name;
            TomParams params;
        } toms[] = {{"CircuitTomLow", {110.0, 0.22, 1.0}},
                    {"CircuitTomMid", {146.83, 0.2, 0.9}},
                    {"CircuitTomHigh", {196.0, 0.18, 0.8}}};
        for (const auto& tom : toms)
        {
            // The tom is copied out of the array so that the closure owns its parameters; the
            // local array is gone once this function returns, and the closures run after that.
            const TomParams params = tom.params;
            AddLayers(list, std::string("samples/Tom/") + tom.name, 2, -1.0,
                      [params](double v, Random& r) { return Tom(params, v, r); });
        }

        const HatParams closed{0.035, 0.3};
        AddLayers(list, "samples/HiHat/CircuitHatClosed", 3, -4.0,
                  [closed](double v, Random& r) { return HiHat(closed, v, r); });
        const HatParams open{0.28, 1.4};
        AddLayers(list, "samples/HiHat/CircuitHatOpen", 3, -3.5, [open](double v, Random& r) { return HiHat(open, v, r); });

        AddLayers(list, "samples/Percussion/CircuitCowbell", 2, -5.0, [](double v, Random& r) { return Cowbell(v, r); });
        AddLayers(list, "samples/Percussion/CircuitClave", 1, -5.0, [](double v, Random& r) { return Clave(v, r); });

        // Cymbals get twice the default fade-out share. Fade still caps the fade at 400 ms, so a
        // long crash fades over at most 400 ms, not 30% of its length.
        Finishing::Params ringing;
        ringing.fadeOutShare = 0.3;
        // Crash and ride differ only in decay and in the centre of the band the metal is heard
        // through: 7000 Hz for the crash and 5000 Hz for the ride.
        const CymbalParams crash{0.75, 7000.0, 3.5};
        AddLayers(list, "samples/Cymbal/CircuitCrash", 2, -3.0,
                  [crash](double v, Random& r) { return Cymbal(crash, v, r); }, ringing);
        const CymbalParams ride{1.2, 5000.0, 3.5};
        AddLayers(list, "samples/Cymbal/CircuitRide", 2, -4.0,
                  [ride](double v, Random& r) { return Cymbal(ride, v, r); }, ringing);

        // The boom settles on the same 49 Hz as the kick, but it sweeps less (2.2), decays about
        // twice as slowly, has a softer click and more drive, and runs 2.2 s.
        const KickParams boom{49.0, 2.2, 0.045, 0.55, 0.3, 2.0, 2.2};
        AddLayers(list, "samples/Kick/CircuitBoom", 2, -1.0, [boom](double v, Random& r) { return Kick(boom, v, r); });

        // Zap ignores its Random argument, so this single layer comes out the same on every call.
        AddLayers(list, "samples/Percussion/CircuitZap", 1, -4.0, [](double v, Random& r) { return Zap(v, r); });
    }
}
