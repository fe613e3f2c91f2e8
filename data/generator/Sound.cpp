/*
 * Holds a sound's channels as separate sample vectors and converts seconds to frame counts at the
 * factory rate.
 */
#include "data/generator/Sound.h"

#include <algorithm>
#include <cmath>
#include <utility>

std::size_t FramesFor(double seconds)
{
    // Rounds to the nearest frame: 0.25 s gives 11025 frames.
    return static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

Sound::Sound(std::vector<double> mono)
{
    fChannels.push_back(std::move(mono));
}

Sound::Sound(std::vector<double> left, std::vector<double> right)
{
    // The right channel is cut or padded with silence to the left's length, so both channels stay
    // equal.
    right.resize(left.size(), 0.0);
    fChannels.push_back(std::move(left));
    fChannels.push_back(std::move(right));
}

void Sound::Scale(double gain)
{
    for (auto& channel : fChannels)
        for (double& x : channel)
            x *= gain;
}

void Sound::Resize(std::size_t frames)
{
    for (auto& channel : fChannels)
        channel.resize(frames, 0.0);
}

double Sound::Peak() const
{
    // An empty sound, or one of silence, reports 0.
    double peak = 0.0;
    for (const auto& channel : fChannels)
        for (double x : channel)
            peak = std::max(peak, std::fabs(x));
    return peak;
}
