/*
 * Cuts a block of interleaved frames down to the frames from start up to end - 1 and returns the
 * kept frames in a new block, replacing the caller's block. FrameCount reports how many frames
 * were kept, or -1 when nothing was kept and the block came back unchanged.
 */
#include "engine/samples/ATrimOperation.h"

#include <algorithm>

namespace D2Urod
{
    ATrimOperation::ATrimOperation(unsigned long start, unsigned long end)
        : m_nStart(start)
        , m_nEnd(end)
        , m_nFrames(end > start ? static_cast<int>(end - start) : 0)
    {
    }

    ATrimOperation::~ATrimOperation() = default;

    float* ATrimOperation::Perform(float* block, int channels, unsigned long frames)
    {
        const unsigned long end = std::min(m_nEnd, frames);
        if (m_nStart >= end)
        {
            // -1 tells callers such as Transform and Save that the block is returned as is, at its
            // old length.
            m_nFrames = -1;
            return block;
        }
        const unsigned long kept = end - m_nStart;
        const unsigned long n = static_cast<unsigned long>(channels) * kept;
        float* result = new float[n];
        std::copy(block + m_nStart * channels, block + m_nStart * channels + n, result);
        delete[] block;
        m_nFrames = static_cast<int>(kept);
        return result;
    }

    int ATrimOperation::FrameCount() const
    {
        return m_nFrames;
    }
}
