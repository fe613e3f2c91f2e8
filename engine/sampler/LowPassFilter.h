#pragma once

namespace D2Urod
{
    // Two-state resonant low-pass of an instrument layer. Cutoff is a feed coefficient
    // (1.0 with resonance 0 passes the signal unchanged); resonance feeds the band state back.
    // States below 1e-15 are set to 0 after each block, out of the denormal range.
    class LowPassFilter
    {
    public:
        LowPassFilter();
        // Copies cutoff and resonance; the copy starts with cleared states.
        LowPassFilter(const LowPassFilter& other);
        LowPassFilter& operator=(const LowPassFilter& other) = default;

        float GetCutoff() const { return m_fCutoff; }
        float GetResonance() const { return m_fResonance; }
        void SetCutoff(float cutoff) { m_fCutoff = cutoff; }
        void SetResonance(float resonance) { m_fResonance = resonance; }

        void ResetBuffers();
        // Filters in place: the mono form with the left states, the stereo form each channel
        // with its own states.
        void ProcessMono(float* buffer, int frames);
        void ProcessStereo(float* left, float* right, int frames);

    private:
        float m_fCutoff;
        float m_fResonance;
        float m_fLowL;
        float m_fLowR;
        float m_fBandL;
        float m_fBandR;
    };
}
