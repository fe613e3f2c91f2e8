/*
 * Scales every value of an interleaved block by the stored gain, in place, and returns the same
 * block.
 */
#include "engine/samples/AAmplifyOperation.h"

namespace D2Urod
{
    AAmplifyOperation::AAmplifyOperation(float gain)
        : m_fGain(gain)
    {
    }

    AAmplifyOperation::~AAmplifyOperation() = default;

    float* AAmplifyOperation::Perform(float* block, int channels, unsigned long frames)
    {
        const unsigned long n = static_cast<unsigned long>(channels) * frames;
        // Gain 0.5 turns 0.8 into 0.4.
        for (unsigned long i = 0; i < n; ++i)
            block[i] *= m_fGain;
        return block;
    }
}
