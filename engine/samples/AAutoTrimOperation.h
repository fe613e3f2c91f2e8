#pragma once

#include "engine/samples/ASampleOperation.h"

namespace D2Urod
{
    // Cuts the quiet ends of a block: keeps the frames from the first value at or above the
    // threshold (dB) to the last one. A block that never reaches the threshold is kept whole.
    class AAutoTrimOperation : public ASampleOperation
    {
    public:
        explicit AAutoTrimOperation(float thresholdDb);
        ~AAutoTrimOperation() override;

        float* Perform(float* block, int channels, unsigned long frames) override;
        int FrameCount() const override;

    private:
        float m_fThreshold;
        int m_nFrames;
    };
}
