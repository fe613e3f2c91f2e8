#pragma once

namespace D2Urod
{
    // A destructive edit of sample frames. Perform transforms a block of channels × frames
    // floats (interleaved frame by frame when there is more than one channel) and returns the
    // block to use from then on: either the same block changed in place, or a new block, in
    // which case it has released (array delete) the one it was given. The caller owns the
    // result.
    class ASampleOperation
    {
    public:
        virtual ~ASampleOperation();

        virtual float* Perform(float* block, int channels, unsigned long frames) = 0;
        // Frame count of the block the last Perform returned; -1 when the length did not change.
        virtual int FrameCount() const;

        // The rate of the frames handed to Perform; the sample tells it before performing.
        virtual void SetSampleRate(int sampleRate);
        // True when the user cancelled the edit; the block then came back unchanged and the
        // caller must not write it.
        virtual bool Cancelled() const;
    };
}
