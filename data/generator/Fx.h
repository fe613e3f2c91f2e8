#pragma once

#include <vector>

// Colouring applied to finished voices: saturation and the lo-fi degradations.
namespace Fx
{
    // Soft saturation by tanh; `drive` 0 leaves the sound as it is. Works relative to the
    // buffer's own peak, so the result does not depend on the level it arrives at.
    void Saturate(std::vector<double>& buffer, double drive);

    // Reduces the resolution to `bits`, relative to the buffer's peak.
    void Bitcrush(std::vector<double>& buffer, int bits);

    // Sample-and-hold at `hz`: the aliasing of an old sampler running at a low rate.
    void HoldResample(std::vector<double>& buffer, double hz);
}
