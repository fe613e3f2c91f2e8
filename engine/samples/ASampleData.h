#pragma once

#include <atomic>
#include <cstdint>

namespace D2Urod
{
    // Decoded frames of one sample file: a left channel and, for stereo, a right channel,
    // with the file's sample rate and loop. Owns both arrays; shared through shared pointers
    // by the sample cache and every Sample that plays it, never copied.
    //
    // An edit (Sample::Transform) builds new arrays and installs them with ReplaceFrames
    // under the engine lock, which the audio thread holds while it reads frames; the old
    // arrays are freed by the editor once the lock is released. When the frame count
    // changes, the generation count moves on, by which every Sample sharing the data knows
    // that its range now spans the new frames.
    class ASampleData
    {
    public:
        // Takes ownership of both arrays (right may be null). The loop points are moved to
        // the nearest zero crossings.
        ASampleData(int frames, int sampleRate, float* left, float* right, bool looped,
                    unsigned loopStart, unsigned loopEnd);
        virtual ~ASampleData();

        ASampleData(const ASampleData&) = delete;
        ASampleData& operator=(const ASampleData&) = delete;

        int FrameCount() const { return m_nFrames; }
        int SampleRate() const { return m_nSampleRate; }
        unsigned LoopStartFrame() const { return m_nLoopStart; }
        unsigned LoopEndFrame() const { return m_nLoopEnd; }
        bool Looped() const { return m_bLooped; }

        float* Left() const { return m_pLeft; }
        float* Right() const { return m_pRight; }
        // The right channel, or the left one for mono data.
        float* RightMono() const { return m_pRight ? m_pRight : m_pLeft; }

        // Installs new arrays of `frames` frames and clears the loop; -1 leaves everything.
        // The previous arrays are not released here: the operation that made the new ones
        // has released them.
        void ResetBuffers(float* right, float* left, int frames);

        // Installs `left` and `right` (right null for mono) of `frames` frames and hands the
        // previous arrays back through the same parameters, for the caller to free. With
        // `keepLoop` (same frame count) the loop stays; otherwise it is cleared and the
        // generation moves on. Callers hold the engine lock.
        void ReplaceFrames(float*& left, float*& right, int frames, bool keepLoop);

        // Changes whenever the frame count does.
        uint32_t Generation() const { return m_nGeneration.load(std::memory_order_acquire); }

    private:
        int m_nFrames;
        int m_nSampleRate;
        float* m_pLeft;
        float* m_pRight;
        unsigned m_nLoopStart;
        unsigned m_nLoopEnd;
        bool m_bLooped;
        std::atomic<uint32_t> m_nGeneration{0};
    };
}
