/*
 * Reverses each channel of an interleaved block by copying it into one scratch array, reversing
 * that, and writing it back.
 */
#include "engine/samples/AReverseOperation.h"

#include <utility>

namespace D2Urod
{
    AReverseOperation::AReverseOperation() = default;

    AReverseOperation::~AReverseOperation() = default;

    float* AReverseOperation::Perform(float* block, int channels, unsigned long frames)
    {
        // Nothing to reverse, and no scratch array is allocated.
        if (frames == 0 || channels <= 0)
            return block;
        float* scratch = new float[frames];
        for (int c = 0; c < channels; ++c)
        {
            // Channel c sits at stride `channels`: with 2 channels, channel 1 is at 1, 3, 5.
            for (unsigned long k = 0; k < frames; ++k)
                scratch[k] = block[k * channels + c];
            for (unsigned long j = 0; j < frames / 2; ++j)
                std::swap(scratch[j], scratch[frames - 1 - j]);
            for (unsigned long k = 0; k < frames; ++k)
                block[k * channels + c] = scratch[k];
        }
        delete[] scratch;
        return block;
    }
}
