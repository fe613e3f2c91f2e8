#pragma once

#include "engine/samples/ASampleOperation.h"

namespace D2Urod
{
    // Reverses each channel of an interleaved block in place.
    class AReverseOperation : public ASampleOperation
    {
    public:
        AReverseOperation();
        ~AReverseOperation() override;

        float* Perform(float* block, int channels, unsigned long frames) override;
    };
}
