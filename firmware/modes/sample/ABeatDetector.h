#pragma once

#include "engine/samples/Sample.h"

#include <boost/shared_ptr.hpp>

// Finds onsets ("beats") in audio: two one-pole low-pass filters, a peak envelope with a 20 ms
// release and a trigger with hysteresis on the envelope, which reports a beat on each rising
// edge. The sensitivity is the envelope level that triggers; the frequency the filters' corner.
class ABeatDetector
{
public:
    explicit ABeatDetector(float sampleRate);

    void SetSampleRate(float sampleRate);
    void SetFrequency(float frequency);
    void SetSensitivity(float sensitivity) { fSensitivity = sensitivity; }
    float Sensitivity() const { return fSensitivity; }
    float Frequency() const { return fFrequency; }
    // Back to silence; the settings stay.
    void Reset();
    // One frame; true when a beat starts at it.
    bool operator()(float x);

    // The frames of the sample's trimmed range, read in place: its frame count and the left
    // and right channels from its start frame (right null for mono data). Nothing without a
    // sample.
    static void GetSampleInfo(const boost::shared_ptr<D2Urod::Sample>& sample, unsigned long& frames,
                              const float** left, const float** right);
    // The detector's input of one frame: the left sample for mono data, else left + right
    // limited to -1 .. 1.
    static float FrameInput(const float* left, const float* right, unsigned long frame);

private:
    float fSampleRate;
    float fCoefficient = 0.0f;
    float fLowPass1 = 0.0f;
    float fLowPass2 = 0.0f;
    float fRelease = 0.0f;
    float fEnvelope = 0.0f;
    bool fTriggered = false;
    bool fWasTriggered = false;
    bool fBeat = false;
    float fSensitivity = 0.3f;
    float fFrequency = 150.0f;
    float fTimeConstant = 0.0f;
};
