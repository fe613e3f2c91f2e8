/*
 * Runs one filter per channel under a shared mode and fans every parameter setter out to both.
 * Processing goes through ProcessStereo, ProcessMono or the single-channel calls. Once
 * OffsetParams has been called, ProcessStereo cuts its buffer at every fControlRate-frame boundary
 * and calls UpdateSmoothFrequency on both filters there. Its frame counter survives across calls,
 * so the glide keeps a steady pace whatever the buffer sizes. Until the first offset arrives,
 * blocks run whole with no updates.
 */
#include "engine/sampler/AStereoMultiModeFilter.h"

namespace D2Urod
{
    // Starts switched off with the counter at zero; the first OffsetParams call sets the starting
    // values instead of offsetting.
    AStereoMultiModeFilter::AStereoMultiModeFilter()
        : m_nMode(AMultiModeFilter::kOff)
        , m_nControlCounter(0)
        , m_bOffsetsInitialized(false)
    {
    }

    // The mode is kept here as well, because ProcessStereo checks only this copy to skip all work
    // when it is kOff.
    void AStereoMultiModeFilter::SetMode(int mode)
    {
        m_nMode = mode;
        m_left.SetMode(mode);
        m_right.SetMode(mode);
    }

    // Each setter forwards the same value to the left and right filters, so both channels always
    // hold matching parameters.
    void AStereoMultiModeFilter::SetFrequency(float x)
    {
        m_left.SetFrequency(x);
        m_right.SetFrequency(x);
    }

    void AStereoMultiModeFilter::SetQ(float x)
    {
        m_left.SetQ(x);
        m_right.SetQ(x);
    }

    void AStereoMultiModeFilter::SetGain(float x)
    {
        m_left.SetGain(x);
        m_right.SetGain(x);
    }

    void AStereoMultiModeFilter::SetSampleRate(float rate)
    {
        m_left.SetSampleRate(rate);
        m_right.SetSampleRate(rate);
    }

    void AStereoMultiModeFilter::SetParams(float f, float q, float g)
    {
        m_left.SetParams(f, q, g);
        m_right.SetParams(f, q, g);
    }

    void AStereoMultiModeFilter::SetParams(float f, float x)
    {
        m_left.SetParams(f, x);
        m_right.SetParams(f, x);
    }

    void AStereoMultiModeFilter::SetInitialParams(float f, float x)
    {
        m_left.SetInitialParams(f, x);
        m_right.SetInitialParams(f, x);
    }

    // The first call after construction goes to OffsetInitialParams and starts the control-rate
    // updates in ProcessStereo. Each later call offsets the running parameters.
    void AStereoMultiModeFilter::OffsetParams(float f, float q, float g)
    {
        // The flag is never cleared here, so only the very first offset takes this path.
        if (!m_bOffsetsInitialized)
        {
            m_left.OffsetInitialParams(f, q, g);
            m_right.OffsetInitialParams(f, q, g);
            m_bOffsetsInitialized = true;
            return;
        }
        m_left.OffsetParams(f, q, g);
        m_right.OffsetParams(f, q, g);
    }

    // Follows the same first-call rule as the three-value form above, using the two-value forms of
    // both filter calls.
    void AStereoMultiModeFilter::OffsetParams(float f, float x)
    {
        if (!m_bOffsetsInitialized)
        {
            m_left.OffsetInitialParams(f, x);
            m_right.OffsetInitialParams(f, x);
            m_bOffsetsInitialized = true;
            return;
        }
        m_left.OffsetParams(f, x);
        m_right.OffsetParams(f, x);
    }

    // These bypass the control-rate counting, so no frequency smoothing steps happen during them.
    void AStereoMultiModeFilter::ProcessLeft(float* buffer, int frames)
    {
        m_left.Process(buffer, frames);
    }

    void AStereoMultiModeFilter::ProcessRight(float* buffer, int frames)
    {
        m_right.Process(buffer, frames);
    }

    // A null right channel makes ProcessStereo run only the left filter over the buffer.
    void AStereoMultiModeFilter::ProcessMono(float* buffer, int frames)
    {
        ProcessStereo(buffer, nullptr, frames);
    }

    void AStereoMultiModeFilter::ProcessStereo(float* left, float* right, int frames)
    {
        // In kOff mode the buffers are left untouched and the control counter does not advance.
        if (m_nMode == AMultiModeFilter::kOff)
            return;
        while (frames > 0)
        {
            int chunk = frames;
            // Cuts the chunk at the next control boundary. For example, with the counter at 60 and
            // 100 frames, the chunks are 4 frames (then an update), 64 frames (then an update) and
            // 32 frames.
            if (m_bOffsetsInitialized && fControlRate - m_nControlCounter < chunk)
                chunk = fControlRate - m_nControlCounter;
            if (right)
                AMultiModeFilter::ProcessPair(m_left, left, m_right, right, chunk);
            else
                m_left.Process(left, chunk);
            if (m_bOffsetsInitialized)
            {
                m_nControlCounter += chunk;
                // Both filters step their smoothed frequency together, then the count restarts
                // from 0.
                if (m_nControlCounter >= fControlRate)
                {
                    m_left.UpdateSmoothFrequency();
                    m_right.UpdateSmoothFrequency();
                    m_nControlCounter = 0;
                }
            }
            // Both pointers move past the processed chunk. The right one moves only when it
            // exists, since it is null in mono.
            left += chunk;
            if (right)
                right += chunk;
            frames -= chunk;
        }
    }
}
