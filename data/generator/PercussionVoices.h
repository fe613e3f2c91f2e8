#pragma once

#include "data/generator/Random.h"
#include "data/generator/Sound.h"

// Hand percussion: drums played with the hand (open tones and slaps), bells, wood, metal
// and shakers. `velocity` (0 to 1) gives harder strokes a brighter, more cutting attack.
namespace PercussionVoices
{
    enum class Stroke
    {
        kOpen,      // the open tone: the head rings at its pitch
        kSlap       // the slap: a sharp crack, the fundamental damped by the hand
    };

    struct HandDrumParams
    {
        double hz;
        double tau;
        double length;
    };
    // Congas and bongos.
    Sound HandDrum(const HandDrumParams& params, Stroke stroke, double velocity, Random& random);

    // The deep bass drum of a samba line, struck with a soft mallet.
    Sound Surdo(double hz, double velocity, Random& random);

    // A metal-shelled drum with a bright ring.
    Sound Timbale(double hz, double velocity, Random& random);

    struct ShakerParams
    {
        double lowHz;       // the band the beads are heard in
        double highHz;
        double length;      // of the movement
        int grains;         // beads hitting the shell
    };
    Sound Shaker(const ShakerParams& params, double velocity, Random& random);

    Sound Guiro(double velocity, Random& random);

    // `tau` 2 for a ringing triangle, around 0.06 for one held by the hand.
    Sound Triangle(double tau, double length, double velocity, Random& random);

    Sound Agogo(double hz, double velocity, Random& random);
    Sound Cowbell(double velocity, Random& random);
    Sound Claves(double velocity, Random& random);
    // A wooden block or a knock on a wooden box.
    Sound WoodBlock(double hz, double velocity, Random& random);
    Sound FingerSnap(double velocity, Random& random);
}
