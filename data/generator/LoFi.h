#pragma once

#include "data/generator/Sound.h"

// The sound of an old sampler and a worn tape: saturation, a low sample rate without an
// anti-aliasing filter, few bits, and a dull output filter.
namespace LoFi
{
    struct Params
    {
        int bits;
        double rateHz;
        double lowPassHz;
        double drive;
    };

    void Degrade(Sound& sound, const Params& params);
}
