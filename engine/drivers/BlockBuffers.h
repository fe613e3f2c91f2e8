#pragma once

#include <algorithm>
#include <cstring>

namespace D2Urod
{
    // The buffers a driver hands the engine when it runs it from a stream's callback in
    // blocks of at most kMaxBlockFrames: the stream's output, or cleared scratch when it
    // gives none, and copies of the stream's input, which the engine may change. The
    // scratch and the copies are made once.
    class BlockBuffers
    {
    public:
        static constexpr unsigned kMaxBlockFrames = 4096;

        BlockBuffers();
        ~BlockBuffers();

        BlockBuffers(const BlockBuffers&) = delete;
        BlockBuffers& operator=(const BlockBuffers&) = delete;

        // Points the output at the two channels of `outputs` from `offset` on, or at
        // `frames` cleared scratch samples when `outputs` is null.
        void SetOutput(float* const* outputs, unsigned long offset, unsigned frames)
        {
            if (outputs != nullptr)
            {
                m_pOut_L = outputs[0] + offset;
                m_pOut_R = outputs[1] + offset;
            }
            else
            {
                std::fill(m_pScratch_L, m_pScratch_L + frames, 0.0f);
                std::fill(m_pScratch_R, m_pScratch_R + frames, 0.0f);
                m_pOut_L = m_pScratch_L;
                m_pOut_R = m_pScratch_R;
            }
        }

        // Copies `frames` samples of both channels; a null `left` leaves no input.
        void SetInput(const float* left, const float* right, unsigned frames)
        {
            if (left != nullptr)
            {
                std::memcpy(m_pInCopy_L, left, frames * sizeof(float));
                std::memcpy(m_pInCopy_R, right, frames * sizeof(float));
                m_pIn_L = m_pInCopy_L;
                m_pIn_R = m_pInCopy_R;
            }
            else
            {
                m_pIn_L = nullptr;
                m_pIn_R = nullptr;
            }
        }

        // Drops the output when it was scratch, after the last block of a stream buffer.
        void EndOutput(float* const* outputs)
        {
            if (outputs == nullptr)
            {
                m_pOut_L = nullptr;
                m_pOut_R = nullptr;
            }
        }

        float* m_pOut_L = nullptr;
        float* m_pOut_R = nullptr;
        float* m_pIn_L = nullptr;
        float* m_pIn_R = nullptr;

    private:
        float* m_pScratch_L;
        float* m_pScratch_R;
        float* m_pInCopy_L;
        float* m_pInCopy_R;
    };
}
