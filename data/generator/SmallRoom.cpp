/*
 * Implements a small reverb. Six feedback combs, each with a one-pole low-pass in its loop, run in
 * parallel; their average goes through three all-passes in series, and the result is added to the
 * dry signal. The constructor sizes the delay lines. Apply runs the lines frame by frame and keeps
 * their contents, positions and filter states, so a second Apply on the same room starts inside
 * the first one's ringing.
 */
#include "data/generator/SmallRoom.h"

#include "data/generator/Sound.h"

#include <cmath>

namespace
{
    // Mutually prime delay lengths, in frames at 44.1 kHz for a size of 1.
    const int kCombFrames[] = {557, 593, 641, 677, 709, 743};
    const int kAllPassFrames[] = {225, 341, 443};
    const double kPreDelay = 0.004;
}

SmallRoom::SmallRoom(double size, double decay, double damping)
    : fDecay(decay), fDamping(damping)
{
    for (int frames : kCombFrames)
    {
        Line line;
        // Lengths round to whole frames, so a size of 1.3 turns 557 into 724. The position wraps
        // modulo this length, so the length must stay above zero.
        line.samples.assign(static_cast<std::size_t>(std::lround(frames * size)), 0.0);
        fCombs.push_back(line);
    }
    for (int frames : kAllPassFrames)
    {
        Line line;
        line.samples.assign(static_cast<std::size_t>(std::lround(frames * size)), 0.0);
        fAllPasses.push_back(line);
    }
}

void SmallRoom::Apply(std::vector<double>& buffer, double wet, double tail)
{
    // The dry signal enters the room 176 frames late, which separates the reflections from the
    // attack.
    const std::size_t preDelay = FramesFor(kPreDelay);
    const std::size_t length = buffer.size() + FramesFor(tail);
    std::vector<double> out(length, 0.0);
    // Averaging the six combs keeps the summed feedback paths from piling up in level.
    const double scale = 1.0 / static_cast<double>(fCombs.size());
    for (std::size_t i = 0; i < length; ++i)
    {
        const double input = i >= preDelay && i - preDelay < buffer.size() ? buffer[i - preDelay] : 0.0;
        double sum = 0.0;
        for (Line& comb : fCombs)
        {
            double& slot = comb.samples[comb.position];
            const double delayed = slot;
            // A one-pole low-pass inside each loop: higher damping keeps more of the previous
            // value, so each repeat loses more treble.
            comb.filtered = delayed * (1.0 - fDamping) + comb.filtered * fDamping;
            slot = input + comb.filtered * fDecay;
            comb.position = (comb.position + 1) % comb.samples.size();
            sum += delayed;
        }
        double x = sum * scale;
        for (Line& pass : fAllPasses)
        {
            double& slot = pass.samples[pass.position];
            const double delayed = slot;
            // All-pass with gain 0.5: it smears the echoes in time while keeping their overall
            // spectrum.
            slot = x + delayed * 0.5;
            x = delayed - 0.5 * slot;
            pass.position = (pass.position + 1) % pass.samples.size();
        }
        // The dry buffer passes through unchanged; past its end only the room's tail remains.
        out[i] = (i < buffer.size() ? buffer[i] : 0.0) + wet * x;
    }
    buffer.swap(out);
}
