#pragma once

#include <cstddef>
#include <vector>

// Every factory sound is made at this rate.
constexpr double kSampleRate = 44100.0;

// Frames in `seconds` at the factory rate.
std::size_t FramesFor(double seconds);

// A synthesised sound: one or two channels of equal length, full scale at 1.0.
class Sound
{
public:
    Sound() = default;
    explicit Sound(std::vector<double> mono);
    Sound(std::vector<double> left, std::vector<double> right);

    int Channels() const { return static_cast<int>(fChannels.size()); }
    std::size_t Frames() const { return fChannels.empty() ? 0 : fChannels.front().size(); }
    std::vector<double>& Channel(int index) { return fChannels[static_cast<std::size_t>(index)]; }
    const std::vector<double>& Channel(int index) const { return fChannels[static_cast<std::size_t>(index)]; }

    void Scale(double gain);
    // Cuts or pads every channel to `frames`.
    void Resize(std::size_t frames);
    // Largest absolute sample value over all channels.
    double Peak() const;

private:
    std::vector<std::vector<double>> fChannels;
};
