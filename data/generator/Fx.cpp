/*
 * Three in-place effects on a raw sample buffer used by the voice code. Saturate and Bitcrush work
 * relative to the buffer's own peak, so a sample at the peak keeps its level and silence or zero
 * input is left untouched. HoldResample repeats each picked sample until the next one is due at
 * the given rate.
 */
#include "data/generator/Fx.h"

#include "data/generator/Sound.h"

#include <algorithm>
#include <cmath>

namespace Fx
{
    namespace
    {
        double PeakOf(const std::vector<double>& buffer)
        {
            double peak = 0.0;
            for (double x : buffer)
                peak = std::max(peak, std::fabs(x));
            return peak;
        }
    }

    void Saturate(std::vector<double>& buffer, double drive)
    {
        const double peak = PeakOf(buffer);
        if (drive <= 0.0 || peak == 0.0)
            return;
        const double norm = std::tanh(drive);
        for (double& x : buffer)
            x = std::tanh(drive * x / peak) / norm * peak;
    }

    void Bitcrush(std::vector<double>& buffer, int bits)
    {
        const double peak = PeakOf(buffer);
        if (peak == 0.0)
            return;
        // This is the number of levels between zero and the peak: 12 bits give 2048 on each side.
        const double steps = std::ldexp(1.0, bits - 1);
        for (double& x : buffer)
            x = std::round(x / peak * steps) / steps * peak;
    }

    void HoldResample(std::vector<double>& buffer, double hz)
    {
        const double step = hz / kSampleRate;
        // The phase starts at 1, so the first sample is captured at once. A rate of half
        // kSampleRate holds each picked value for two frames.
        double phase = 1.0;
        double held = 0.0;
        for (double& x : buffer)
        {
            if (phase >= 1.0)
            {
                phase -= 1.0;
                held = x;
            }
            x = held;
            phase += step;
        }
    }
}
