// "Lo-Fi Dust": drums as an old 12-bit sampler and a tape machine would have kept them:
// gritty, dark and saturated. Kick on A1, boom on G1.
#include "data/generator/AcousticVoices.h"
#include "data/generator/Catalog.h"
#include "data/generator/ElectronicVoices.h"
#include "data/generator/LoFi.h"
#include "data/generator/PercussionVoices.h"

namespace Catalog
{
    namespace
    {
        // A voice played through the lo-fi chain.
        Voice Dusty(const Voice& voice, const LoFi::Params& params)
        {
            // The voice and the LoFi settings are captured by value. The lambdas and brace lists
            // passed in at each call below are temporaries, and the returned Voice must outlive
            // them.
            return [voice, params](double v, Random& r) {
                Sound sound = voice(v, r);
                // Degradation acts on the raw voice output. The loudness target that AddLayers
                // writes is a separate field of the sample and is not touched here.
                LoFi::Degrade(sound, params);
                return sound;
            };
        }
    }

    void AddDustKit(std::vector<FactorySample>& list)
    {
        // This kit mixes voices from the acoustic, electronic and percussion namespaces. Each
        // brace list follows the field order of its own Params type, so the same position can mean
        // different things on different lines.
        const AcousticVoices::KickParams kick{55.0, 1.8, 0.12, 0.8, 2.0, 0.0, 0.7};
        AddLayers(list, "samples/Kick/DustKick", 3, 0.0,
                  Dusty([kick](double v, Random& r) { return AcousticVoices::Kick(kick, v, r); }, {12, 26040.0, 6000.0, 1.5}));

        AddLayers(list, "samples/Percussion/DustRim", 2, -4.0,
                  Dusty([](double v, Random& r) { return AcousticVoices::SideStick(v, r, 0.05); }, {8, 22050.0, 7000.0, 1.0}));

        // Snare layers share one LoFi setting. Each AddLayers call applies the same degradation to
        // every layer it adds; only the velocity changes between layers.
        const AcousticVoices::SnareParams snare{185.0, 0.07, 0.55, 0.07, 0.22, 0.6, false};
        AddLayers(list, "samples/Snare/DustSnare", 3, 0.0,
                  Dusty([snare](double v, Random& r) { return AcousticVoices::Snare(snare, v, r); }, {10, 22050.0, 7000.0, 1.5}));

        const AcousticVoices::ClapParams clap{1050.0, 0.06, 0.25, 0.5};
        AddLayers(list, "samples/Clap/DustClap", 2, -1.0,
                  Dusty([clap](double v, Random& r) { return AcousticVoices::Clap(clap, v, r); }, {10, 22050.0, 6500.0, 1.0}));

        // The electronic snare's fields here mean low oscillator 230 Hz, high oscillator 410 Hz,
        // tone decay 0.03, noise level 1.0, noise decay 0.05 and a 0.35 s buffer.
        const ElectronicVoices::SnareParams tight{230.0, 410.0, 0.03, 1.0, 0.05, 0.35};
        AddLayers(list, "samples/Snare/DustSnareTight", 2, -1.0,
                  Dusty([tight](double v, Random& r) { return ElectronicVoices::Snare(tight, v, r); }, {8, 17640.0, 6000.0, 2.0}));

        const AcousticVoices::HatParams closed{AcousticVoices::HatKind::kClosed, 0.03, 0.75, 0.3};
        const AcousticVoices::HatParams open{AcousticVoices::HatKind::kOpen, 0.3, 0.75, 1.4};
        // This one degradation setting is shared by the closed hat, the shaker and the open hat,
        // so the three sound as if they came from the same machine.
        const LoFi::Params hatDust{10, 22050.0, 9000.0, 1.0};

        // One tom, played at three pitches by the kit (G2, C3, E3), as on an old sampler.
        const AcousticVoices::TomParams tom{130.81, 0.2, 0.05, 1.0};
        // Only one tom file (two layers) is written; nothing here makes separate files for the
        // three pitches.
        AddLayers(list, "samples/Tom/DustTom", 2, -1.0,
                  Dusty([tom](double v, Random& r) { return AcousticVoices::Tom(tom, v, r); }, {12, 22050.0, 4500.0, 1.2}));
        // Entries go into the list in call order, so the shaker sits between the closed and the
        // open hat in the output.
        AddLayers(list, "samples/HiHat/DustHatClosed", 3, -4.0,
                  Dusty([closed](double v, Random& r) { return AcousticVoices::HiHat(closed, v, r); }, hatDust));

        const PercussionVoices::ShakerParams shaker{3500.0, 8000.0, 0.14, 120};
        AddLayers(list, "samples/Percussion/DustShaker", 2, -6.0,
                  Dusty([shaker](double v, Random& r) { return PercussionVoices::Shaker(shaker, v, r); }, hatDust));

        AddLayers(list, "samples/HiHat/DustHatOpen", 3, -3.5,
                  Dusty([open](double v, Random& r) { return AcousticVoices::HiHat(open, v, r); }, hatDust));

        AddLayers(list, "samples/Percussion/DustKnock", 2, -4.0,
                  Dusty([](double v, Random& r) { return PercussionVoices::WoodBlock(660.0, v, r); }, {10, 22050.0, 6000.0, 1.0}));

        // Like the circuit kit's cymbals, the fade-out share is doubled from the default and still
        // capped at 400 ms by Fade.
        Finishing::Params ringing;
        ringing.fadeOutShare = 0.3;
        const AcousticVoices::CymbalParams crash{0.6, 350.0, 1.0, 0.0, 0.0, 0.7, 3.5};
        AddLayers(list, "samples/Cymbal/DustCrash", 2, -3.0,
                  Dusty([crash](double v, Random& r) { return AcousticVoices::Cymbal(crash, v, r); }, {10, 22050.0, 8000.0, 1.0}),
                  ringing);
        // Ride and crash use the same acoustic cymbal voice with different parameter sets, and
        // they are degraded the same way.
        const AcousticVoices::CymbalParams ride{0.9, 450.0, 0.35, 0.6, 1.0, 0.7, 4.0};
        AddLayers(list, "samples/Cymbal/DustRide", 2, -4.0,
                  Dusty([ride](double v, Random& r) { return AcousticVoices::Cymbal(ride, v, r); }, {10, 22050.0, 8000.0, 1.0}),
                  ringing);

        // In electronic kick fields: settle at 49 Hz with a sweep ratio of 2.0. The sweep starts
        // at 1 + 1.0 × (0.6 + 0.4v) times 49 Hz, which is 98 Hz at full velocity and 86 Hz at
        // velocity 0.4. The buffer is 1.8 s and the drive 2.5.
        const ElectronicVoices::KickParams boom{49.0, 2.0, 0.05, 0.5, 0.2, 2.5, 1.8};
        // This degradation has the lowest value in third position of any in this kit (3000 against
        // 4500 to 9000 elsewhere).
        AddLayers(list, "samples/Kick/DustBoom", 2, -1.0,
                  Dusty([boom](double v, Random& r) { return ElectronicVoices::Kick(boom, v, r); }, {12, 22050.0, 3000.0, 2.0}));

        // The finger snap gets the smallest fourth LoFi value in this kit (0.5).
        AddLayers(list, "samples/Percussion/DustSnap", 2, -4.0,
                  Dusty([](double v, Random& r) { return PercussionVoices::FingerSnap(v, r); }, {10, 22050.0, 7000.0, 0.5}));
    }
}
