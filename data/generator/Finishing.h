#pragma once

#include "data/generator/Sound.h"

#include <cmath>

// The last steps every factory sound goes through: rumble and DC removal, clean starts and
// ends, loudness matching and a true-peak ceiling.
namespace Finishing
{
    // Highest true peak any factory sound may reach: safely below -1 dBFS.
    constexpr double kCeilingDb = -1.5;

    struct Params
    {
        // Loudness to reach (see Loudness), in dB.
        double loudnessDb = -16.0;
        // Corner of the rumble filter.
        double highPassHz = 20.0;
        // Length of the fade at the end, as a share of the sound, within 3 ms and 400 ms.
        double fadeOutShare = 0.15;
        // False for the silent files: only clean-up, no level change.
        bool normalize = true;
    };

    void Finish(Sound& sound, const Params& params);

    // Loudness as the ear takes a drum hit: the loudest 100 ms of the K-weighted signal
    // (the weighting of loudness meters), as a mean-square level in dB, averaged over channels.
    double Loudness(const Sound& sound);

    // Peak between the samples as well (four times oversampled), as a linear value.
    double TruePeak(const Sound& sound);

    inline double ToDb(double linear) { return 20.0 * std::log10(linear); }
    inline double FromDb(double db) { return std::pow(10.0, db / 20.0); }
}
