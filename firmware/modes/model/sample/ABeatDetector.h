#pragma once

#include "engine/samples/Sample.h"

#include "base/messages/BroadcastMessageId.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <iterator>
#include <vector>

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
    // The low-pass coefficient and the envelope's release factor.
    float Coefficient() const { return fCoefficient; }
    float ReleaseFactor() const { return fRelease; }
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
    // Scans the sample's trimmed range on the calling thread with a fresh detector, writing the
    // beat offsets and broadcasting the progress under the id (0 first, a fraction after every
    // 4096 frames, 1 last). Nothing without a sample.
    static void DetectBeats(const boost::shared_ptr<D2Urod::Sample>& sample, float sensitivity, float frequency,
                            std::back_insert_iterator<std::vector<uint32_t>> beats, BroadcastMessageId progress);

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
