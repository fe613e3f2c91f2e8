#pragma once

#include "engine/sampler/AMultiModeFilter.h"

namespace D2Urod
{
    // The track filter of a voice: a left and a right biquad sharing one mode. Once offsets
    // are applied, the cutoff glides every fControlRate frames processed, across calls.
    class AStereoMultiModeFilter
    {
    public:
        static const int fControlRate = 64;

        AStereoMultiModeFilter();

        void SetMode(int mode);
        int GetMode() const { return m_nMode; }
        void SetFrequency(float x);
        void SetQ(float x);
        void SetGain(float x);
        void SetSampleRate(float rate);
        void SetParams(float f, float q, float g);
        void SetParams(float f, float x);
        void SetInitialParams(float f, float x);
        void OffsetParams(float f, float q, float g);
        void OffsetParams(float f, float x);

        void ProcessLeft(float* buffer, int frames);
        void ProcessRight(float* buffer, int frames);
        void ProcessMono(float* buffer, int frames);
        void ProcessStereo(float* left, float* right, int frames);

        const AMultiModeFilter& Left() const { return m_left; }
        const AMultiModeFilter& Right() const { return m_right; }

    private:
        AMultiModeFilter m_left;
        AMultiModeFilter m_right;
        int m_nMode;
        int m_nControlCounter;
        bool m_bOffsetsInitialized;
    };
}
