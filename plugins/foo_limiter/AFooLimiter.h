#pragma once

#include <vector>

// A stereo lookahead limiter. Both channels share one gain, so the stereo image stays put.
//
// The input, after its gain, is delayed by Latency() frames. For every frame the gain that
// keeps that frame at the ceiling is known before the frame leaves the delay: the gain
// applied is a moving average, over the lookahead window, of the smallest such gain seen in
// the window (the average of values none of which exceeds the frame's own limit never
// exceeds it either), released back towards 1 at the chosen speed and shape. No output
// sample exceeds the ceiling.
class AFooLimiter
{
public:
    // The lookahead.
    static constexpr double kLookaheadSeconds = 0.002;

    explicit AFooLimiter(unsigned long sampleRate);

    // Back to silence and no gain reduction.
    void Reset();

    // Frames between input and output.
    unsigned long Latency() const { return m_window - 1; }

    // Settings, read at every block: input gain and ceiling in dB, release time in
    // seconds and release shape from 0 (linear in gain) to 1 (linear in dB).
    void SetInputGainDb(float db) { m_inputGainDb = db; }
    void SetCeilingDb(float db) { m_ceilingDb = db; }
    void SetReleaseTime(float seconds) { m_releaseTime = seconds; }
    void SetReleaseShape(float shape) { m_releaseShape = shape; }

    // Processes a block; output may be the input. Allocates nothing.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned long frames);

private:
    // The smallest of the last m_window limits, with the new one added.
    double PushLimit(double limit);

    double m_sampleRate;
    unsigned long m_window;

    float m_inputGainDb = 0.0f;
    float m_ceilingDb = 0.0f;
    float m_releaseTime = 0.3f;
    float m_releaseShape = 0.5f;

    double m_gain = 1.0;        // smoothed input gain
    double m_envelope = 1.0;    // limit after the release
    double m_sum = 0.0;         // sum of the envelopes in the window
    unsigned long m_position = 0;
    unsigned long long m_frame = 0;

    std::vector<float> m_delayL;
    std::vector<float> m_delayR;
    std::vector<double> m_envelopes;
    // Sliding minimum: a ring of (limit, frame) pairs with rising limits.
    std::vector<double> m_minValues;
    std::vector<unsigned long long> m_minFrames;
    unsigned long m_minHead = 0;
    unsigned long m_minCount = 0;
};
