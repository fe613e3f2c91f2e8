/*
 * Reverses a single plane of values in place, ignoring the channel count.
 */
#include "engine/samples/APlanarReverseOperation.h"

#include <utility>

namespace D2Urod
{
    APlanarReverseOperation::APlanarReverseOperation() = default;

    APlanarReverseOperation::~APlanarReverseOperation() = default;

    float* APlanarReverseOperation::Perform(float* block, int, unsigned long frames)
    {
        // With 5 frames this swaps 0 with 4 and 1 with 3; index 2 stays.
        for (unsigned long j = 0; j < frames / 2; ++j)
            std::swap(block[j], block[frames - 1 - j]);
        return block;
    }
}
