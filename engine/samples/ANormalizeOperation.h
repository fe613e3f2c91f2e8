#pragma once

#include "engine/samples/ASampleOperation.h"

namespace D2Urod
{
    // Scales the block so that its largest absolute value becomes 1.0, in place. A silent
    // block stays as it is.
    class ANormalizeOperation : public ASampleOperation
    {
    public:
        ANormalizeOperation();
        ~ANormalizeOperation() override;

        float* Perform(float* block, int channels, unsigned long frames) override;
    };
}
