/*
 * Implements one biquad whose coefficients are rebuilt from scaled parameters. Setters map 0 … 1
 * controls to a cutoff in hertz, a Q and a gain in decibels, then call RecalcCoeffs, which adds
 * the clipped offsets, records the target cutoff and builds normalized coefficients at the
 * smoothed cutoff. A new cutoff therefore takes effect gradually through UpdateSmoothFrequency,
 * except via the Initial setters, which jump. Process and ProcessPair filter buffers in place,
 * keeping four history values per filter between blocks.
 */
#include "engine/sampler/AMultiModeFilter.h"

#include "engine/sampler/FlushDenormal.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace D2Urod
{
    namespace
    {
        const float kPi = 3.1415927f;
        const float kTwoPi = 6.2831855f;
        const float kLowFrequency = 80.0f;
        const float kHighFrequency = 20000.0f;
        const float kMaxQ = 10.0f;
        const float kMinQ = 0.5f;

        // A parabola through 0 and ±π, blended with its own square by 0.225; at x = π/2 the
        // parabola gives 1 and the blend keeps it at 1.
        inline float ParabolicSine(float x)
        {
            float y = 1.2732395f * x - 0.40528473f * x * std::fabs(x);
            return 0.225f * (y * std::fabs(y) - y) + y;
        }

        inline float Limit(float x, float lo, float hi)
        {
            return x < lo ? lo : (x > hi ? hi : x);
        }
    }

    void fastsincos(float x, float& sine, float& cosine)
    {
        // Only one turn is added or removed; the cosine is the sine a quarter turn ahead, wrapped
        // again, so x = 0 gives sine 0 and cosine 1.
        if (x < -kPi)
            x += kTwoPi;
        else if (x > kPi)
            x -= kTwoPi;
        sine = ParabolicSine(x);
        x += 1.5707964f;
        if (x > kPi)
            x -= kTwoPi;
        cosine = ParabolicSine(x);
    }

    float fastsqrt(float x)
    {
        // Halving the bit pattern halves the exponent and the constant restores the bias: 1.0f
        // (0x3F800000) maps to itself, 4.0f (0x40800000) to 0x40000000, which is 2.0f.
        int32_t i;
        std::memcpy(&i, &x, sizeof i);
        i = (i >> 1) + 0x1FC00000;
        float result;
        std::memcpy(&result, &i, sizeof result);
        return result;
    }

    const float AMultiModeFilter::sMinFrequency = 80.0f;
    const float AMultiModeFilter::sMaxFrequency = 22050.0f;
    const float AMultiModeFilter::sMinGain = -15.0f;
    const float AMultiModeFilter::sMaxGain = 15.0f;

    // History and coefficients have no initialisers, so Initialize sets them before RecalcCoeffs
    // makes mode off a pass-through.
    AMultiModeFilter::AMultiModeFilter()
        : m_nMode(kOff)
        , m_fFrequency(20.0f)
        , m_fQ(0.0f)
        , m_fGain(0.5f)
        , m_fFrequencyOffset(0.0f)
        , m_fQOffset(0.0f)
        , m_fGainOffset(0.5f)
        , m_fTargetFrequency(20.0f)
        , m_fSmoothedFrequency(20.0f)
        , m_fSampleRate(44100.0f)
        , m_fSamplePeriod(1.0f / 44100.0f)
    {
        Initialize();
        RecalcCoeffs();
    }

    void AMultiModeFilter::Initialize()
    {
        // With every b at 0, Process outputs silence until RecalcCoeffs runs, as the constructor
        // does straight after.
        m_fX1 = m_fX2 = m_fY1 = m_fY2 = 0.0f;
        m_fB0 = m_fB1 = m_fB2 = m_fA1 = m_fA2 = 0.0f;
        m_fA0 = 1.0f;
    }

    void AMultiModeFilter::SetMode(int mode)
    {
        m_nMode = mode;
        RecalcCoeffs();
    }

    void AMultiModeFilter::SetFrequency(float x)
    {
        // RecalcCoeffs builds from the smoothed cutoff, so this only moves the target;
        // UpdateSmoothFrequency calls carry the filter there.
        m_fFrequency = ScaleFrequency(x);
        RecalcCoeffs();
    }

    void AMultiModeFilter::SetQ(float x)
    {
        m_fQ = ScaleQ(x);
        RecalcCoeffs();
    }

    void AMultiModeFilter::SetGain(float x)
    {
        m_fGain = ScaleGain(x);
        RecalcCoeffs();
    }

    void AMultiModeFilter::SetSampleRate(float rate)
    {
        m_fSampleRate = rate;
        m_fSamplePeriod = 1.0f / rate;
        RecalcCoeffs();
    }

    void AMultiModeFilter::SetParams(float f, float q, float g)
    {
        m_fFrequency = ScaleFrequency(f);
        m_fQ = ScaleQ(q);
        m_fGain = ScaleGain(g);
        RecalcCoeffs();
    }

    void AMultiModeFilter::SetParams(float f, float x)
    {
        ByMode(&AMultiModeFilter::SetParams, f, x);
    }

    void AMultiModeFilter::SetInitialParams(float f, float x)
    {
        // Starting the smoothed cutoff at the new base avoids a glide from the old one; a
        // frequency offset still glides.
        m_fSmoothedFrequency = ScaleFrequency(f);
        SetParams(f, x);
    }

    void AMultiModeFilter::OffsetParams(float f, float q, float g)
    {
        StoreOffsets(f, q, g);
        RecalcCoeffs();
    }

    void AMultiModeFilter::OffsetParams(float f, float x)
    {
        ByMode(&AMultiModeFilter::OffsetParams, f, x);
    }

    void AMultiModeFilter::OffsetInitialParams(float f, float q, float g)
    {
        StoreOffsets(f, q, g);
        // Base plus clipped offset is exactly the target RecalcCoeffs computes, so nothing glides.
        m_fSmoothedFrequency = m_fFrequency + ClipFrequencyOffset(m_fFrequencyOffset);
        RecalcCoeffs();
    }

    void AMultiModeFilter::OffsetInitialParams(float f, float x)
    {
        ByMode(&AMultiModeFilter::OffsetInitialParams, f, x);
    }

    void AMultiModeFilter::ByMode(void (AMultiModeFilter::*apply)(float, float, float), float f, float x)
    {
        // Gain 0.5 scales to 0 dB and Q 0 to 0.5; in mode off or an unknown mode nothing is
        // stored.
        if (m_nMode >= kLowPass && m_nMode <= kNotch)
            (this->*apply)(f, x, 0.5f);
        else if (m_nMode >= kHighShelf && m_nMode <= kPeaking)
            (this->*apply)(f, 0.0f, x);
    }

    void AMultiModeFilter::StoreOffsets(float f, float q, float g)
    {
        // Each offset scale reads the current base, so bases must be set before offsets.
        m_fFrequencyOffset = ScaleFrequencyOffset(f);
        m_fQOffset = ScaleQOffset(q);
        m_fGainOffset = ScaleGainOffset(g);
    }

    void AMultiModeFilter::Process(float* buffer, int frames)
    {
        // Coefficients are already divided by a0; history stays in locals for the block and is
        // written back once.
        const float b0 = m_fB0, b1 = m_fB1, b2 = m_fB2, a1 = m_fA1, a2 = m_fA2;
        float x1 = m_fX1, x2 = m_fX2, y1 = m_fY1, y2 = m_fY2;
        for (int i = 0; i < frames; ++i)
        {
            const float x = buffer[i];
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            buffer[i] = y;
        }
        m_fX1 = FlushDenormal(x1);
        m_fX2 = FlushDenormal(x2);
        m_fY1 = FlushDenormal(y1);
        m_fY2 = FlushDenormal(y2);
    }

    // With one array for both buffers, the result equals running first then second over it, since
    // each sample leaves first before second reads it.
    void AMultiModeFilter::ProcessPair(AMultiModeFilter& first, float* firstBuffer, AMultiModeFilter& second,
                                       float* secondBuffer, int frames)
    {
        const float b0 = first.m_fB0, b1 = first.m_fB1, b2 = first.m_fB2, a1 = first.m_fA1, a2 = first.m_fA2;
        const float c0 = second.m_fB0, c1 = second.m_fB1, c2 = second.m_fB2, d1 = second.m_fA1, d2 = second.m_fA2;
        float x1 = first.m_fX1, x2 = first.m_fX2, y1 = first.m_fY1, y2 = first.m_fY2;
        float u1 = second.m_fX1, u2 = second.m_fX2, v1 = second.m_fY1, v2 = second.m_fY2;
        for (int i = 0; i < frames; ++i)
        {
            const float x = firstBuffer[i];
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            firstBuffer[i] = y;

            const float u = secondBuffer[i];
            const float v = c0 * u + c1 * u1 + c2 * u2 - d1 * v1 - d2 * v2;
            u2 = u1;
            u1 = u;
            v2 = v1;
            v1 = v;
            secondBuffer[i] = v;
        }
        first.m_fX1 = FlushDenormal(x1);
        first.m_fX2 = FlushDenormal(x2);
        first.m_fY1 = FlushDenormal(y1);
        first.m_fY2 = FlushDenormal(y2);
        second.m_fX1 = FlushDenormal(u1);
        second.m_fX2 = FlushDenormal(u2);
        second.m_fY1 = FlushDenormal(v1);
        second.m_fY2 = FlushDenormal(v2);
    }

    void AMultiModeFilter::UpdateSmoothFrequency()
    {
        // Moves 5 % toward the target per call, rebuilding coefficients each time: smoothed 1000
        // and target 2000 give 1050, then 1097.5; it keeps going until the two are exactly equal.
        if (m_fSmoothedFrequency != m_fTargetFrequency)
        {
            m_fSmoothedFrequency = m_fTargetFrequency * 0.05f + m_fSmoothedFrequency * 0.95f;
            RecalcCoeffs();
        }
    }

    void AMultiModeFilter::RecalcCoeffs()
    {
        // Returns before the target is updated, so the target keeps its last value while off.
        if (m_nMode == kOff)
        {
            m_fB0 = 1.0f;
            m_fA0 = 1.0f;
            m_fB1 = m_fB2 = m_fA1 = m_fA2 = 0.0f;
            return;
        }

        const float fo = ClipFrequencyOffset(m_fFrequencyOffset);
        const float qo = ClipQOffset(m_fQOffset);
        m_fTargetFrequency = m_fFrequency + fo;

        // Done in double: 1000 Hz at 44100 Hz gives w ≈ 0.1425; 20000 Hz gives about 2.85, still
        // below π.
        const float w = static_cast<float>(static_cast<double>(m_fSmoothedFrequency) * 6.283185307179586
                                           * static_cast<double>(m_fSamplePeriod));
        float s, c;
        fastsincos(w, s, c);
        float q = m_fQ + qo;
        if (!(q > 0.0f))
            q = kMinQ;   // a fresh filter has Q 0; never divide by it
        const float alpha = s / (q * 2.0f);
        // Decibels to amplitude as 10^(gain/40): 0 dB gives A = 1, 15 dB about 2.37.
        const float A = static_cast<float>(std::pow(10.0, static_cast<double>(m_fGain) * 0.025));
        const float beta = fastsqrt(A) * 2.0f * alpha;

        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
        switch (m_nMode)
        {
        case kLowPass:
            b0 = (1.0f - c) * 0.5f;
            b1 = 1.0f - c;
            b2 = (1.0f - c) * 0.5f;
            a0 = 1.0f + alpha;
            a1 = -2.0f * c;
            a2 = 1.0f - alpha;
            break;
        case kHighPass:
            b0 = (1.0f + c) * 0.5f;
            b1 = -(1.0f + c);
            b2 = (1.0f + c) * 0.5f;
            a0 = 1.0f + alpha;
            a1 = -2.0f * c;
            a2 = 1.0f - alpha;
            break;
        case kBandPass:
            b0 = s * 0.5f;
            b1 = 0.0f;
            b2 = s * -0.5f;
            a0 = 1.0f + alpha;
            a1 = -2.0f * c;
            a2 = 1.0f - alpha;
            break;
        case kNotch:
            b0 = 1.0f;
            b1 = -2.0f * c;
            b2 = 1.0f;
            a0 = 1.0f + alpha;
            a1 = -2.0f * c;
            a2 = 1.0f - alpha;
            break;
        case kHighShelf:
            b0 = A * ((A + 1.0f) + (A - 1.0f) * c + beta);
            b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c);
            b2 = A * ((A + 1.0f) + (A - 1.0f) * c - beta);
            a0 = (A + 1.0f) - (A - 1.0f) * c + beta;
            a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * c);
            a2 = (A + 1.0f) - (A - 1.0f) * c - beta;
            break;
        case kLowShelf:
            b0 = A * ((A + 1.0f) - (A - 1.0f) * c + beta);
            b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c);
            b2 = A * ((A + 1.0f) - (A - 1.0f) * c - beta);
            a0 = (A + 1.0f) + (A - 1.0f) * c + beta;
            a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * c);
            a2 = (A + 1.0f) + (A - 1.0f) * c - beta;
            break;
        case kPeaking:
            // With A = 1 the b terms equal the a terms, so 0 dB passes the signal unchanged.
            b0 = 1.0f + alpha * A;
            b1 = -2.0f * c;
            b2 = 1.0f - alpha * A;
            a0 = 1.0f + alpha / A;
            a1 = -2.0f * c;
            a2 = 1.0f - alpha / A;
            break;
        default:
            // Unknown modes pass the signal unchanged.
            break;
        }

        // Normalizing lets Process assume a0 = 1; m_fA0 keeps the raw value.
        const float k = 1.0f / a0;
        m_fB0 = b0 * k;
        m_fB1 = b1 * k;
        m_fB2 = b2 * k;
        m_fA1 = a1 * k;
        m_fA2 = a2 * k;
        m_fA0 = a0;
    }

    float AMultiModeFilter::ScaleFrequency(float x) const
    {
        // Square law, then limited: 0.5 gives 5000 Hz, while 0 gives 0, raised to 80.
        const double x2 = static_cast<double>(x) * static_cast<double>(x);
        const float f = static_cast<float>(20000.0 * x2);
        return Limit(f, kLowFrequency, kHighFrequency);
    }

    float AMultiModeFilter::ScaleQ(float x) const
    {
        return Limit(9.5f * x + 0.5f, kMinQ, kMaxQ);
    }

    float AMultiModeFilter::ScaleGain(float x) const
    {
        return Limit(30.0f * x - 15.0f, sMinGain, sMaxGain);
    }

    float AMultiModeFilter::ScaleFrequencyOffset(float x) const
    {
        const float o = static_cast<float>(20000.0 * static_cast<double>(x) * static_cast<double>(x));
        // Past 20000 this stores 20000 itself; ClipFrequencyOffset later trims it, so base 5000
        // with x = 1 stores 20000 and RecalcCoeffs uses 15000.
        return (m_fFrequency + o > kHighFrequency) ? kHighFrequency : o;
    }

    float AMultiModeFilter::ScaleQOffset(float x) const
    {
        // Same mapping as ScaleQ, so an offset control of 0 still adds 0.5 to Q.
        const float o = 9.5f * x + 0.5f;
        return (m_fQ + o > kMaxQ) ? kMaxQ : o;
    }

    float AMultiModeFilter::ScaleGainOffset(float x) const
    {
        const float o = 30.0f * x - 15.0f;
        return (m_fGain + o > sMaxGain) ? sMaxGain : o;
    }

    float AMultiModeFilter::ClipFrequencyOffset(float offset) const
    {
        // Only the upper bound is enforced: an offset that would pass the maximum is cut to the
        // remaining headroom.
        return (m_fFrequency + offset > kHighFrequency) ? kHighFrequency - m_fFrequency : offset;
    }

    float AMultiModeFilter::ClipQOffset(float offset) const
    {
        return (m_fQ + offset > kMaxQ) ? kMaxQ - m_fQ : offset;
    }

    float AMultiModeFilter::ClipGainOffset(float offset) const
    {
        return (m_fGain + offset > sMaxGain) ? sMaxGain - m_fGain : offset;
    }
}
