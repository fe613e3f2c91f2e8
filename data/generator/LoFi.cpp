/*
 * Runs each channel through saturation, sample-and-hold, bit reduction and then a doubled
 * low-pass, in that order.
 */
#include "data/generator/LoFi.h"

#include "data/generator/Biquad.h"
#include "data/generator/Fx.h"

namespace LoFi
{
    void Degrade(Sound& sound, const Params& params)
    {
        for (int c = 0; c < sound.Channels(); ++c)
        {
            auto& channel = sound.Channel(c);
            Fx::Saturate(channel, params.drive);
            Fx::HoldResample(channel, params.rateHz);
            Fx::Bitcrush(channel, params.bits);
            // Two identical low-passes in series roll off twice as steeply as one.
            Biquad first = Biquad::LowPass(params.lowPassHz, 0.6);
            Biquad second = Biquad::LowPass(params.lowPassHz, 0.6);
            first.Run(channel);
            second.Run(channel);
        }
    }
}
