// "World Percussion": hand drums, bells, wood and shakers. Congas on F3 and C4, bongos on
// F4 and C5, agogo bells F5 and A5, surdo on C2: everything sits in F major.
#include "data/generator/Catalog.h"
#include "data/generator/PercussionVoices.h"

using namespace PercussionVoices;

namespace Catalog
{
    // Appends the world kit's sounds to `list` in the order below. Each AddLayers call gets a path
    // stem, a count, a dB number and a lambda that builds one sound from v and the sound's own
    // Random. The frequencies are equal-tempered pitches: 65.41 Hz is C2, 174.61 F3, 261.63 C4,
    // 349.23 F4, 523.25 C5, 698.46 F5 and 880 A5.
    void AddWorldKit(std::vector<FactorySample>& list)
    {
        AddLayers(list, "samples/Percussion/WorldSurdo", 2, 0.0, [](double v, Random& r) { return Surdo(65.41, v, r); });

        // The parameter structs are captured by value in the lambdas below, so no generator
        // depends on these locals, which end when AddWorldKit returns.
        const ShakerParams shaker{4000.0, 9000.0, 0.16, 140};
        AddLayers(list, "samples/Percussion/WorldShaker", 2, -6.0,
                  [shaker](double v, Random& r) { return Shaker(shaker, v, r); });

        const HandDrumParams congaLow{174.61, 0.22, 1.0};
        const HandDrumParams congaHigh{261.63, 0.18, 0.9};
        AddLayers(list, "samples/Percussion/WorldCongaLow", 2, -1.0,
                  [congaLow](double v, Random& r) { return HandDrum(congaLow, Stroke::kOpen, v, r); });
        // The slap reuses the high conga's parameters and only changes the stroke, so it shares
        // that drum's pitch of 261.63 Hz.
        AddLayers(list, "samples/Percussion/WorldCongaSlap", 2, -1.5,
                  [congaHigh](double v, Random& r) { return HandDrum(congaHigh, Stroke::kSlap, v, r); });
        AddLayers(list, "samples/Percussion/WorldCongaHigh", 2, -1.0,
                  [congaHigh](double v, Random& r) { return HandDrum(congaHigh, Stroke::kOpen, v, r); });

        const HandDrumParams bongoLow{349.23, 0.12, 0.6};
        const HandDrumParams bongoHigh{523.25, 0.09, 0.5};
        AddLayers(list, "samples/Percussion/WorldBongoLow", 2, -2.0,
                  [bongoLow](double v, Random& r) { return HandDrum(bongoLow, Stroke::kOpen, v, r); });

        const ShakerParams cabasa{6000.0, 12000.0, 0.08, 220};
        AddLayers(list, "samples/Percussion/WorldCabasa", 2, -7.0,
                  [cabasa](double v, Random& r) { return Shaker(cabasa, v, r); });

        AddLayers(list, "samples/Percussion/WorldBongoHigh", 2, -2.0,
                  [bongoHigh](double v, Random& r) { return HandDrum(bongoHigh, Stroke::kOpen, v, r); });

        AddLayers(list, "samples/Percussion/WorldGuiro", 1, -5.0, [](double v, Random& r) { return Guiro(v, r); });
        // 392 Hz is G4, the second degree of F major, so the timbale stays in the kit's key.
        AddLayers(list, "samples/Percussion/WorldTimbale", 2, -2.0, [](double v, Random& r) { return Timbale(392.0, v, r); });

        // Only fadeOutShare is changed; every other finishing field keeps its default. This value
        // is passed only to the open triangle.
        Finishing::Params ringing;
        ringing.fadeOutShare = 0.3;
        AddLayers(list, "samples/Percussion/WorldTriangleOpen", 2, -7.0,
                  [](double v, Random& r) { return Triangle(2.0, 3.0, v, r); }, ringing);
        AddLayers(list, "samples/Percussion/WorldCowbell", 2, -5.0, [](double v, Random& r) { return Cowbell(v, r); });
        AddLayers(list, "samples/Percussion/WorldAgogoLow", 1, -5.0, [](double v, Random& r) { return Agogo(698.46, v, r); });
        // The muted triangle is the same voice as the open one, with its two leading arguments
        // 0.06 and 0.3 instead of 2.0 and 3.0, and it takes default finishing.
        AddLayers(list, "samples/Percussion/WorldTriangleMute", 1, -7.0,
                  [](double v, Random& r) { return Triangle(0.06, 0.3, v, r); });
        AddLayers(list, "samples/Percussion/WorldAgogoHigh", 1, -5.0, [](double v, Random& r) { return Agogo(880.0, v, r); });
        AddLayers(list, "samples/Percussion/WorldClaves", 1, -5.0, [](double v, Random& r) { return Claves(v, r); });
    }
}
