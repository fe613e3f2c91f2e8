#pragma once

#include "engine/samples/ASampleOperation.h"

#include <atomic>

namespace D2Urod
{
    // Offline time-stretch and pitch-shift through Rubber Band. The time ratio is output
    // length ÷ input length, the pitch scale a frequency ratio. Shows the "Time/pitch change"
    // progress dialog and broadcasts its progress (kMsgTimeStretchProgress) on the calling
    // thread; Cancel on that dialog, or Cancel(), stops it and leaves the block unchanged.
    class ATimeStretchOperation : public ASampleOperation
    {
    public:
        static const int kMaxChannels = 32;
        static const int kBlockFrames = 4096;

        ATimeStretchOperation(float timeRatio, float pitchScale);
        ~ATimeStretchOperation() override;

        float* Perform(float* block, int channels, unsigned long frames) override;
        int FrameCount() const override;
        void SetSampleRate(int sampleRate) override;
        bool Cancelled() const override;

        // Asks a running Perform to stop at its next block; callable from any thread.
        void Cancel();
        int SampleRate() const { return m_nSampleRate; }

        // The progress dialog's callback; the first user pointer is the operation.
        static void ProgressEnded(bool cancelled, void* operation, void* unused);

    private:
        float m_fTimeRatio;
        float m_fPitchScale;
        int m_nFrames;
        int m_nSampleRate;
        std::atomic<bool> m_bCancel;
        bool m_bCancelled;
    };
}
