#pragma once

#include "data/generator/Random.h"
#include "data/generator/Sound.h"

// Voices of an analogue drum machine: sine oscillators with pitch sweeps, filtered noise,
// banks of square oscillators for metal. `velocity` (0 to 1) opens the filters, sharpens
// the attack and drives the circuits harder.
namespace ElectronicVoices
{
    struct KickParams
    {
        double hz;          // where the sweep settles
        double sweep;       // start of the sweep, as a ratio of `hz`
        double sweepTime;   // time constant of the sweep
        double tau;         // decay of the body
        double click;       // level of the attack click
        double drive;
        double length;
    };
    Sound Kick(const KickParams& params, double velocity, Random& random);

    struct SnareParams
    {
        double lowHz;       // the two tuned oscillators
        double highHz;
        double toneTau;
        double noise;       // level of the noise
        double noiseTau;
        double length;
    };
    Sound Snare(const SnareParams& params, double velocity, Random& random);

    Sound Clap(double velocity, Random& random);
    Sound Rim(double velocity, Random& random);

    struct TomParams
    {
        double hz;
        double tau;
        double length;
    };
    Sound Tom(const TomParams& params, double velocity, Random& random);

    struct HatParams
    {
        double tau;
        double length;
    };
    Sound HiHat(const HatParams& params, double velocity, Random& random);

    struct CymbalParams
    {
        double tau;
        double centreHz;    // of the band the metal is heard through
        double length;
    };
    // Stereo.
    Sound Cymbal(const CymbalParams& params, double velocity, Random& random);

    Sound Cowbell(double velocity, Random& random);
    Sound Clave(double velocity, Random& random);
    // A falling sine sweep, the laser of electro.
    Sound Zap(double velocity, Random& random);
}
