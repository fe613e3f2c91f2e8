/*
 * Finds the largest absolute value in the block and scales the block by its reciprocal through
 * AAmplifyOperation.
 */
#include "engine/samples/ANormalizeOperation.h"

#include "engine/samples/AAmplifyOperation.h"

#include <cmath>

namespace D2Urod
{
    ANormalizeOperation::ANormalizeOperation() = default;

    ANormalizeOperation::~ANormalizeOperation() = default;

    float* ANormalizeOperation::Perform(float* block, int channels, unsigned long frames)
    {
        const unsigned long n = static_cast<unsigned long>(channels) * frames;
        float peak = 0.0f;
        for (unsigned long i = 0; i < n; ++i)
        {
            const float v = std::fabs(block[i]);
            if (v > peak)
                peak = v;
        }
        // A zero peak (silence) or an infinite one leaves the block as it is. A peak of 0.5 gives
        // gain 2, so 0.25 becomes 0.5.
        if (!(peak > 0.0f) || !std::isfinite(peak))
            return block;
        AAmplifyOperation amplify(1.0f / peak);
        return amplify.Perform(block, channels, frames);
    }
}
