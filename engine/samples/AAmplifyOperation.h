#pragma once

#include "engine/samples/ASampleOperation.h"

namespace D2Urod
{
    // Multiplies every value by a linear gain, in place; no clipping.
    class AAmplifyOperation : public ASampleOperation
    {
    public:
        explicit AAmplifyOperation(float gain);
        ~AAmplifyOperation() override;

        float* Perform(float* block, int channels, unsigned long frames) override;

    private:
        float m_fGain;
    };
}
