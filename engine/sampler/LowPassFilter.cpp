/*
 * Implements a two-state resonant low-pass whose low and band states carry from one block to the
 * next. The mono path uses the left states and the stereo path gives each channel its own pair.
 * Cutoff and resonance are read on every call, so setting them takes effect at the next block.
 */
#include "engine/sampler/LowPassFilter.h"

#include "engine/sampler/FlushDenormal.h"

namespace D2Urod
{
    namespace
    {
        // Works on local copies of the two states and writes them back, flushed near zero, only at
        // the end of the block.
        inline void Run(float* buffer, int frames, float cutoff, float resonance, float& low, float& band)
        {
            float l = low;
            float b = band;
            for (int i = 0; i < frames; ++i)
            {
                // With cutoff 1 and resonance 0, b becomes x − l and l becomes l + b = x, so each
                // output equals its input.
                b = resonance * b + cutoff * (buffer[i] - l);
                l = l + cutoff * b;
                buffer[i] = l;
            }
            // Flushing once per block rather than per frame keeps the inner loop short, and still
            // stops a tail fed with silence from settling in denormal range.
            low = FlushDenormal(l);
            band = FlushDenormal(b);
        }
    }

    LowPassFilter::LowPassFilter()
        : m_fCutoff(1.0f)
        , m_fResonance(0.0f)
        , m_fLowL(0.0f)
        , m_fLowR(0.0f)
        , m_fBandL(0.0f)
        , m_fBandR(0.0f)
    {
    }

    // Cutoff and resonance are copied while the states start cleared, so a copied filter never
    // carries the original's tail.
    LowPassFilter::LowPassFilter(const LowPassFilter& other)
        : m_fCutoff(other.m_fCutoff)
        , m_fResonance(other.m_fResonance)
        , m_fLowL(0.0f)
        , m_fLowR(0.0f)
        , m_fBandL(0.0f)
        , m_fBandR(0.0f)
    {
    }

    // Clears all four states, so the next block starts from silence on both channels.
    void LowPassFilter::ResetBuffers()
    {
        m_fLowL = m_fLowR = m_fBandL = m_fBandR = 0.0f;
    }

    void LowPassFilter::ProcessMono(float* buffer, int frames)
    {
        Run(buffer, frames, m_fCutoff, m_fResonance, m_fLowL, m_fBandL);
    }

    // Each channel runs over the same frames with the same coefficients but keeps its own states,
    // so the channels never mix.
    void LowPassFilter::ProcessStereo(float* left, float* right, int frames)
    {
        Run(left, frames, m_fCutoff, m_fResonance, m_fLowL, m_fBandL);
        Run(right, frames, m_fCutoff, m_fResonance, m_fLowR, m_fBandR);
    }
}
