/*
 * Defaults for operations: length unchanged (-1), sample rate ignored, never cancelled.
 */
#include "engine/samples/ASampleOperation.h"

namespace D2Urod
{
    ASampleOperation::~ASampleOperation() = default;

    int ASampleOperation::FrameCount() const
    {
        return -1;
    }

    void ASampleOperation::SetSampleRate(int)
    {
    }

    bool ASampleOperation::Cancelled() const
    {
        return false;
    }
}
