/*
 * Finds the first and last frames holding a value at or above the threshold and hands that frame
 * range to an ATrimOperation, whose result and frame count it passes on.
 */
#include "engine/samples/AAutoTrimOperation.h"

#include "engine/samples/ATrimOperation.h"

#include <cmath>

namespace D2Urod
{
    AAutoTrimOperation::AAutoTrimOperation(float thresholdDb)
        : m_fThreshold(thresholdDb)
        , m_nFrames(-1)
    {
    }

    AAutoTrimOperation::~AAutoTrimOperation() = default;

    float* AAutoTrimOperation::Perform(float* block, int channels, unsigned long frames)
    {
        // Decibels to linear amplitude: -20 dB gives 0.1.
        const float t = static_cast<float>(std::pow(10.0f, m_fThreshold / 20.0f));
        const unsigned long ch = channels > 0 ? static_cast<unsigned long>(channels) : 1ul;
        const unsigned long n = ch * frames;

        unsigned long s = 0;
        while (s < n && !(std::fabs(block[s]) >= t))
            ++s;

        unsigned long start = 0;
        unsigned long end = frames;
        if (s < n)
        {
            // Rounds the first loud value's index down to the start of its frame.
            s -= s % ch;
            start = s / ch;

            unsigned long e = n - 1;
            // Stops without running below zero, since the forward scan found at least one value at
            // the threshold.
            while (std::fabs(block[e]) < t)
                --e;
            while (e % ch != 0)
                ++e;
            end = e / ch;
            // A lone loud frame is kept rather than trimming everything away.
            if (end <= start)
                end = start + 1;
        }

        ATrimOperation trim(start, end);
        float* result = trim.Perform(block, channels, frames);
        m_nFrames = trim.FrameCount();
        return result;
    }

    int AAutoTrimOperation::FrameCount() const
    {
        return m_nFrames;
    }
}
