#pragma once

#include "engine/samples/ASampleOperation.h"

namespace D2Urod
{
    // Reverses one plane of `frames` values in place, whatever the channel count: the form
    // for a channel held on its own.
    class APlanarReverseOperation : public ASampleOperation
    {
    public:
        APlanarReverseOperation();
        ~APlanarReverseOperation() override;

        float* Perform(float* block, int channels, unsigned long frames) override;
    };
}
