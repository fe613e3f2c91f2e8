#pragma once

#include "engine/samples/ASampleOperation.h"

namespace D2Urod
{
    // Keeps frames start … end - 1 in a new block. A range reaching past the block is cut at
    // its end; a range that keeps nothing leaves the block unchanged.
    class ATrimOperation : public ASampleOperation
    {
    public:
        ATrimOperation(unsigned long start, unsigned long end);
        ~ATrimOperation() override;

        float* Perform(float* block, int channels, unsigned long frames) override;
        int FrameCount() const override;

    private:
        unsigned long m_nStart;
        unsigned long m_nEnd;
        int m_nFrames;
    };
}
