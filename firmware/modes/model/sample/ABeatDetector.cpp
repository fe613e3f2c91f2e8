/*
 * Runs a beat detector over audio one frame at a time. The setters derive the low-pass coefficient
 * and the envelope's release factor from the sample rate and corner frequency. operator() passes a
 * frame through two low-pass stages, a peak envelope and a hysteresis trigger. DetectBeats feeds a
 * sample's trimmed range through a fresh detector, collecting the frames where a beat starts and
 * broadcasting progress. SetFrequency always re-runs SetSampleRate, so the settings may be changed
 * in any order.
 */
#include "firmware/modes/model/sample/ABeatDetector.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "base/messages/AFloatMessage.h"

#include <cmath>

// fSampleRate is set in the initializer list, so SetFrequency below already has a rate to derive
// the coefficient from.
ABeatDetector::ABeatDetector(float sampleRate) : fSampleRate(sampleRate)
{
    SetSensitivity(0.3f);
    SetFrequency(150.0f);
    Reset();
    SetSampleRate(sampleRate);
}

void ABeatDetector::SetSampleRate(float sampleRate)
{
    fSampleRate = sampleRate;
    // One-pole coefficient 1/(τ·rate): at 150 Hz τ ≈ 1.061 ms, so at 44100 Hz τ·rate ≈ 46.8 and
    // the coefficient ≈ 0.0214.
    fCoefficient = 1.0f / (fTimeConstant * sampleRate);
    // Per-frame decay for a 20 ms time constant: at 44100 Hz, exp(-1/882) ≈ 0.99887.
    fRelease = std::exp(-1.0f / (sampleRate * 0.02f));
}

void ABeatDetector::SetFrequency(float frequency)
{
    fFrequency = frequency;
    // τ = 1/(2πf), the corner frequency's time constant.
    fTimeConstant = static_cast<float>(1.0 / (static_cast<double>(frequency) * 6.283185307179586));
    SetSampleRate(fSampleRate);
}

void ABeatDetector::Reset()
{
    fLowPass1 = 0.0f;
    fLowPass2 = 0.0f;
    fEnvelope = 0.0f;
    fTriggered = false;
    fWasTriggered = false;
}

bool ABeatDetector::operator()(float x)
{
    fLowPass1 = fLowPass1 + fCoefficient * (x - fLowPass1);
    fLowPass2 = fLowPass2 + fCoefficient * (fLowPass1 - fLowPass2);
    const float v = std::fabs(fLowPass2);
    // The envelope jumps up to each new peak at once and only decays towards lower levels.
    if (v > fEnvelope)
        fEnvelope = v;
    else
        fEnvelope = fRelease * fEnvelope + (1.0f - fRelease) * v;
    // Hysteresis: with sensitivity 0.3 the trigger sets above 0.3 and re-arms only once the
    // envelope falls below 0.15.
    if (!fTriggered)
    {
        if (fEnvelope > fSensitivity)
            fTriggered = true;
    }
    else if (0.5 * static_cast<double>(fSensitivity) > static_cast<double>(fEnvelope))
    {
        fTriggered = false;
    }
    // Only the rising edge counts, so a long loud passage gives one beat.
    fBeat = fTriggered && !fWasTriggered;
    fWasTriggered = fTriggered;
    return fBeat;
}

void ABeatDetector::GetSampleInfo(const boost::shared_ptr<D2Urod::Sample>& sample, unsigned long& frames,
                                  const float** left, const float** right)
{
    if (!sample)
        return;
    frames = sample->get_n_frames();
    const float* l = sample->get_data_l();
    const float* r = sample->get_data_r(false);
    *left = l != nullptr ? l + sample->get_start_frame() : nullptr;
    *right = r != nullptr ? r + sample->get_start_frame() : nullptr;
    // Without left data the frame count is forced to 0, so callers read nothing.
    if (*left == nullptr)
        frames = 0;
}

float ABeatDetector::FrameInput(const float* left, const float* right, unsigned long frame)
{
    if (right == nullptr)
        return left[frame];
    const float sum = left[frame] + right[frame];
    return sum > 1.0f ? 1.0f : (sum < -1.0f ? -1.0f : sum);
}

void ABeatDetector::DetectBeats(const boost::shared_ptr<D2Urod::Sample>& sample, float sensitivity, float frequency,
                                std::back_insert_iterator<std::vector<uint32_t>> beats, BroadcastMessageId progress)
{
    if (!sample)
        return;
    ABroadcaster::BroadcastMessage(progress, AEnvelope(new AFloatMessage(0.0f)));
    ABeatDetector detector(static_cast<float>(sample->get_sample_rate()));
    detector.SetSensitivity(sensitivity);
    detector.SetFrequency(frequency);
    unsigned long frames = 0;
    const float* left = nullptr;
    const float* right = nullptr;
    GetSampleInfo(sample, frames, &left, &right);
    // Progress denominator: 10000 frames give 3 blocks, reported as 1/3 and 2/3 after frames 4096
    // and 8192; the partial last block is covered by the final 1.
    const float blocks = std::ceil(static_cast<float>(frames) / 4096.0f);
    int reported = 0;
    for (unsigned long frame = 0; frame < frames; ++frame)
    {
        if (detector(FrameInput(left, right, frame)))
            *beats++ = static_cast<uint32_t>(frame);
        if ((frame + 1) % 4096 == 0)
        {
            ++reported;
            ABroadcaster::BroadcastMessage(progress,
                                           AEnvelope(new AFloatMessage(static_cast<float>(reported) / blocks)));
        }
    }
    ABroadcaster::BroadcastMessage(progress, AEnvelope(new AFloatMessage(1.0f)));
}
