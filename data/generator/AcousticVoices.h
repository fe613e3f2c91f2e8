#pragma once

#include "data/generator/Random.h"
#include "data/generator/Sound.h"

// Voices of an acoustic drum kit, modelled from what the real instruments do: struck
// membranes with their modes and pitch drop, snare wires, cymbal and hi-hat metal as
// clouds of damped inharmonic partials, all in a small room. `velocity` (0 to 1) changes
// character as well as level: harder hits bend further, carry a brighter attack and ring
// longer.
namespace AcousticVoices
{
    struct KickParams
    {
        double hz;          // fundamental of the batter head
        double bend;        // pitch ratio at the strike of a hard hit
        double tau;         // decay time constant of the body
        double beater;      // level of the beater's click
        double drive;       // saturation of a hard hit
        double room;        // room level
        double length;      // seconds
    };
    Sound Kick(const KickParams& params, double velocity, Random& random);

    struct SnareParams
    {
        double hz;          // fundamental of the head
        double toneTau;     // decay of the head's modes
        double wires;       // level of the snare wires
        double wireTau;     // decay of the wires
        double room;
        double length;
        bool rimshot;       // head and rim struck together
    };
    Sound Snare(const SnareParams& params, double velocity, Random& random);

    // The stick laid across the head, struck against the rim.
    Sound SideStick(double velocity, Random& random, double room);

    struct TomParams
    {
        double hz;
        double tau;
        double room;
        double length;
    };
    Sound Tom(const TomParams& params, double velocity, Random& random);

    enum class HatKind
    {
        kClosed,
        kPedal,
        kOpen
    };
    struct HatParams
    {
        HatKind kind;
        double tau;         // decay of the plates
        double brightness;  // 1 is a bright pair of hats, below 1 darker
        double length;
    };
    Sound HiHat(const HatParams& params, double velocity, Random& random);

    struct CymbalParams
    {
        double tau;         // decay at 1 kHz
        double lowHz;       // lowest partials
        double wash;        // level of the noisy wash
        double bell;        // level of the bell (ride)
        double ping;        // level of the stick's ping (ride)
        double brightness;
        double length;
    };
    // Stereo: the two channels are two slightly different plates' worth of partials.
    Sound Cymbal(const CymbalParams& params, double velocity, Random& random);

    struct ClapParams
    {
        double hz;          // centre of the hands' resonance
        double tailTau;
        double room;
        double length;
    };
    Sound Clap(const ClapParams& params, double velocity, Random& random);

    Sound Tambourine(double velocity, Random& random);
}
