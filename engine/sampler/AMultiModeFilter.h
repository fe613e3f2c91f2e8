#pragma once

namespace D2Urod
{
    // Parabolic sine and cosine of x (radians, within one turn of 0).
    void fastsincos(float x, float& sine, float& cosine);
    // Square-root estimate from the float's bit pattern (exact at 1 and 4).
    float fastsqrt(float x);

    // One biquad of the track filter: off, low pass, high pass, band pass, notch, high shelf,
    // low shelf or peaking, with base parameters set from control values (0 … 1) and offsets
    // that the sampler applies while a note sounds. The cutoff glides toward its target in
    // smoothing steps. After each block a state below 1e-15 is set to 0, so a decaying tail
    // never falls into (or lingers in) denormal numbers.
    class AMultiModeFilter
    {
    public:
        enum Mode
        {
            kOff = 0,
            kLowPass = 1,
            kHighPass = 2,
            kBandPass = 3,
            kNotch = 4,
            kHighShelf = 5,
            kLowShelf = 6,
            kPeaking = 7
        };

        static const float sMinFrequency;
        static const float sMaxFrequency;
        static const float sMinGain;
        static const float sMaxGain;

        AMultiModeFilter();

        void Initialize();
        void SetMode(int mode);
        void SetFrequency(float x);
        void SetQ(float x);
        void SetGain(float x);
        void SetSampleRate(float rate);
        void SetParams(float f, float q, float g);
        // The second value is Q in modes 1 to 4 and the gain in modes 5 to 7.
        void SetParams(float f, float x);
        void SetInitialParams(float f, float x);
        void OffsetParams(float f, float q, float g);
        void OffsetParams(float f, float x);
        void OffsetInitialParams(float f, float q, float g);
        void OffsetInitialParams(float f, float x);

        void Process(float* buffer, int frames);
        // Runs two filters side by side, each over its own buffer: the same as Process on
        // each, in one pass.
        static void ProcessPair(AMultiModeFilter& first, float* firstBuffer, AMultiModeFilter& second,
                                float* secondBuffer, int frames);
        void UpdateSmoothFrequency();
        void RecalcCoeffs();

        float ScaleFrequency(float x) const;
        float ScaleQ(float x) const;
        float ScaleGain(float x) const;
        float ScaleFrequencyOffset(float x) const;
        float ScaleQOffset(float x) const;
        float ScaleGainOffset(float x) const;
        float ClipFrequencyOffset(float offset) const;
        float ClipQOffset(float offset) const;
        float ClipGainOffset(float offset) const;

        int GetMode() const { return m_nMode; }
        float GetFrequency() const { return m_fFrequency; }
        float GetQ() const { return m_fQ; }
        float GetGain() const { return m_fGain; }
        float GetFrequencyOffset() const { return m_fFrequencyOffset; }
        float GetQOffset() const { return m_fQOffset; }
        float GetTargetFrequency() const { return m_fTargetFrequency; }
        float GetSmoothedFrequency() const { return m_fSmoothedFrequency; }
        float GetSampleRate() const { return m_fSampleRate; }

    private:
        // Calls `apply` with x as Q (gain 0.5) in modes 1 to 4, or as the gain (Q 0) in
        // modes 5 to 7; nothing in other modes.
        void ByMode(void (AMultiModeFilter::*apply)(float, float, float), float f, float x);
        // Scales and stores the three offsets, without new coefficients.
        void StoreOffsets(float f, float q, float g);

        int m_nMode;
        float m_fFrequency;
        float m_fQ;
        float m_fGain;
        float m_fFrequencyOffset;
        float m_fQOffset;
        float m_fGainOffset;
        float m_fTargetFrequency;
        float m_fSmoothedFrequency;
        float m_fSampleRate;
        float m_fSamplePeriod;
        float m_fX1, m_fX2;
        float m_fY1, m_fY2;
        float m_fB0, m_fB1, m_fB2, m_fA1, m_fA2;
        float m_fA0;
    };
}
