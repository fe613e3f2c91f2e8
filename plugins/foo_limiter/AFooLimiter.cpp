#include "AFooLimiter.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Time constant of the input gain's smoothing, seconds.
    constexpr double kGainSmoothing = 0.005;
    // A linear-in-dB release recovers this many dB per release time.
    constexpr double kLogReleaseDb = 60.0;

    double DbToGain(double db)
    {
        return std::pow(10.0, db / 20.0);
    }
}

AFooLimiter::AFooLimiter(unsigned long sampleRate)
    : m_sampleRate(sampleRate > 0 ? static_cast<double>(sampleRate) : 44100.0)
    , m_window(static_cast<unsigned long>(std::lround(kLookaheadSeconds * m_sampleRate)) + 1)
    , m_delayL(m_window)
    , m_delayR(m_window)
    , m_envelopes(m_window)
    , m_minValues(m_window)
    , m_minFrames(m_window)
{
    Reset();
}

void AFooLimiter::Reset()
{
    std::fill(m_delayL.begin(), m_delayL.end(), 0.0f);
    std::fill(m_delayR.begin(), m_delayR.end(), 0.0f);
    std::fill(m_envelopes.begin(), m_envelopes.end(), 1.0);
    m_sum = static_cast<double>(m_window);
    m_envelope = 1.0;
    m_gain = -1.0;
    m_position = 0;
    m_frame = 0;
    m_minHead = 0;
    m_minCount = 0;
}

double AFooLimiter::PushLimit(double limit)
{
    // Entries that have left the window go first, so the ring never holds more than it can.
    while (m_minCount > 0 && m_minFrames[m_minHead] + m_window <= m_frame)
    {
        m_minHead = (m_minHead + 1) % m_window;
        --m_minCount;
    }
    while (m_minCount > 0 && m_minValues[(m_minHead + m_minCount - 1) % m_window] >= limit)
        --m_minCount;
    const unsigned long back = (m_minHead + m_minCount) % m_window;
    m_minValues[back] = limit;
    m_minFrames[back] = m_frame;
    ++m_minCount;
    ++m_frame;
    return m_minValues[m_minHead];
}

void AFooLimiter::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned long frames)
{
    const double targetGain = DbToGain(m_inputGainDb);
    const double ceiling = DbToGain(std::min(m_ceilingDb, 0.0f));
    const auto ceilingSample = static_cast<float>(ceiling);
    const double smoothing = 1.0 - std::exp(-1.0 / (kGainSmoothing * m_sampleRate));
    const double releaseFrames = std::max(static_cast<double>(m_releaseTime), 0.001) * m_sampleRate;
    const double linearStep = 1.0 / releaseFrames;
    const double logFactor = std::pow(10.0, kLogReleaseDb / 20.0 / releaseFrames) - 1.0;
    const double shape = std::clamp(static_cast<double>(m_releaseShape), 0.0, 1.0);
    if (m_gain < 0.0)
        m_gain = targetGain;

    for (unsigned long i = 0; i < frames; ++i)
    {
        // Both inputs are read before anything is written: output may be the input.
        m_gain += (targetGain - m_gain) * smoothing;
        const float left = static_cast<float>(inL[i] * m_gain);
        const float right = static_cast<float>(inR[i] * m_gain);

        const double peak = std::max(std::fabs(left), std::fabs(right));
        const double limit = peak > ceiling ? ceiling / peak : 1.0;
        const double held = PushLimit(limit);
        const double released = m_envelope + (1.0 - shape) * linearStep + shape * m_envelope * logFactor;
        m_envelope = std::min(held, std::min(released, 1.0));

        m_sum += m_envelope - m_envelopes[m_position];
        m_envelopes[m_position] = m_envelope;
        const double gain = m_sum / static_cast<double>(m_window);

        m_delayL[m_position] = left;
        m_delayR[m_position] = right;
        const unsigned long oldest = (m_position + 1) % m_window;
        float outLeft = static_cast<float>(m_delayL[oldest] * gain);
        float outRight = static_cast<float>(m_delayR[oldest] * gain);
        // Rounding, or a ceiling lowered while louder frames are under way, never gets out.
        outLeft = std::clamp(outLeft, -ceilingSample, ceilingSample);
        outRight = std::clamp(outRight, -ceilingSample, ceilingSample);
        outL[i] = outLeft;
        outR[i] = outRight;

        m_position = oldest;
        if (m_position == 0)
        {
            // The running sum is recomputed once per window so it never drifts.
            double sum = 0.0;
            for (double envelope : m_envelopes)
                sum += envelope;
            m_sum = sum;
        }
    }
}
