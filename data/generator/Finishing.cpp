/*
 * Cleans up and levels finished sounds in place. Finish applies a fixed sequence: a high-pass for
 * rumble, trimming of the near-silent tail, raised-cosine fades, a windowed DC correction, and
 * then, if normalization is on, a gain to the loudness target and a true-peak ceiling. That
 * ceiling is reached by scaling, then if needed by the look-ahead limiter, then by a final scale.
 * Loudness and TruePeak are also public. TruePeak uses the windowed-sinc kernels built once in a
 * static Kernels.
 */
#include "data/generator/Finishing.h"

#include "data/generator/Biquad.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Finishing
{
    namespace
    {
        // TrimTail never shortens a sound below twice this, 48 frames, so the fade-in has room.
        constexpr std::size_t kFadeInFrames = 24;
        // Below this, relative to the peak, the tail counts as silence and is cut.
        constexpr double kTailFloorDb = -84.0;
        // A true peak more than 4 dB over the ceiling is scaled down before limiting, so the
        // limiter never has to take off more than 4 dB.
        constexpr double kMostLimitingDb = 4.0;

        void HighPass(Sound& sound, double hz)
        {
            for (int c = 0; c < sound.Channels(); ++c)
            {
                // A fresh filter for each channel, so one channel's state never leaks into the
                // next.
                Biquad filter = Biquad::HighPass(hz, 0.7071);
                filter.Run(sound.Channel(c));
            }
        }

        void TrimTail(Sound& sound)
        {
            // The floor is relative to the peak: with a peak of 0.5 it is 0.5 × 10^(-4.2), about
            // 3.2e-5.
            const double floor = sound.Peak() * FromDb(kTailFloorDb);
            std::size_t end = 0;
            for (int c = 0; c < sound.Channels(); ++c)
            {
                const auto& channel = sound.Channel(c);
                // Each channel is scanned from the end and stops at the `end` found so far. `end`
                // becomes one past the last loud sample of any channel.
                for (std::size_t i = channel.size(); i > end; --i)
                    if (std::fabs(channel[i - 1]) > floor)
                    {
                        end = i;
                        break;
                    }
            }
            // Keeps 1 ms past the last sample above the floor, and never fewer than 48 frames.
            sound.Resize(std::max<std::size_t>(end + FramesFor(0.001), 2 * kFadeInFrames));
        }

        // Raised-cosine fades: the first and the last sample are exactly zero.
        void Fade(Sound& sound, double outShare)
        {
            const std::size_t frames = sound.Frames();
            // The fade length is a share of the trimmed length, clamped: a 1 s sound at 0.15 fades
            // over 150 ms, while a 5 s sound at 0.3 gets the 400 ms cap. It is also cut to the
            // frame count below.
            const std::size_t fadeOut = std::clamp<std::size_t>(
                static_cast<std::size_t>(static_cast<double>(frames) * outShare), FramesFor(0.003), FramesFor(0.4));
            for (int c = 0; c < sound.Channels(); ++c)
            {
                auto& channel = sound.Channel(c);
                for (std::size_t i = 0; i < kFadeInFrames && i < frames; ++i)
                    channel[i] *= 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(i) / kFadeInFrames);
                const std::size_t length = std::min(fadeOut, frames);
                for (std::size_t k = 0; k < length; ++k)
                {
                    // k = 0 is the last frame and gets factor 0. k = length - 1 gets factor 1, so
                    // the fade meets the body of the sound without a step.
                    const double x = static_cast<double>(k) / static_cast<double>(length - 1);
                    channel[frames - 1 - k] *= 0.5 - 0.5 * std::cos(M_PI * x);
                }
            }
        }

        // Takes out what is left of a DC offset with a Hann-shaped correction, which leaves
        // the silent ends untouched.
        void RemoveMean(Sound& sound)
        {
            const std::size_t frames = sound.Frames();
            if (frames < 3)
                return;
            std::vector<double> window(frames);
            double windowSum = 0.0;
            for (std::size_t i = 0; i < frames; ++i)
            {
                // A Hann window that is zero at both ends, so the correction keeps the first and
                // last samples at the zero that Fade left them at.
                window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(frames - 1));
                windowSum += window[i];
            }
            for (int c = 0; c < sound.Channels(); ++c)
            {
                auto& channel = sound.Channel(c);
                double sum = 0.0;
                for (double x : channel)
                    sum += x;
                // Dividing by the window's sum makes the correction exact: the sum of (x - offset
                // × w) is sum - offset × windowSum = 0.
                const double offset = sum / windowSum;
                for (std::size_t i = 0; i < frames; ++i)
                    channel[i] -= offset * window[i];
            }
        }

        // A look-ahead peak limiter: the gain falls smoothly before a peak above `ceiling`
        // and recovers over 40 ms.
        void Limit(Sound& sound, double ceiling)
        {
            const std::size_t frames = sound.Frames();
            const std::size_t ahead = FramesFor(0.0015);
            // One gain per frame, the lowest any channel needs, so every channel is reduced alike.
            std::vector<double> wanted(frames, 1.0);
            for (int c = 0; c < sound.Channels(); ++c)
                for (std::size_t i = 0; i < frames; ++i)
                {
                    const double x = std::fabs(sound.Channel(c)[i]);
                    if (x > ceiling)
                        wanted[i] = std::min(wanted[i], ceiling / x);
                }
            // Lowest wanted gain from here to `ahead` frames on.
            std::vector<double> lowest(frames);
            for (std::size_t i = 0; i < frames; ++i)
            {
                double g = 1.0;
                // Look-ahead minimum over `ahead` + 1 frames. It is a plain scan, so the cost is
                // frames × ahead.
                for (std::size_t k = i; k < std::min(frames, i + ahead + 1); ++k)
                    g = std::min(g, wanted[k]);
                lowest[i] = g;
            }
            // Averaged over the last `ahead` frames: smooth, and never above what a peak needs.
            const double release = std::exp(-1.0 / (0.04 * kSampleRate));
            double running = 0.0;
            double gain = 1.0;
            for (std::size_t i = 0; i < frames; ++i)
            {
                running += lowest[i];
                if (i > ahead)
                    running -= lowest[i - ahead - 1];
                // Every lowest[j] for j from i - ahead to i covers frame i, so each is at most
                // wanted[i], and so is their average. Near the start the divisor is the count of
                // frames seen so far.
                const double average = running / static_cast<double>(std::min(i + 1, ahead + 1));
                // The gain drops at once to the average, but rises only by the release smoothing
                // toward 1.
                gain = std::min(average, release * gain + (1.0 - release));
                for (int c = 0; c < sound.Channels(); ++c)
                    sound.Channel(c)[i] *= gain;
            }
        }

        std::vector<double> KWeighted(const std::vector<double>& channel)
        {
            // Works on a copy: the shelf and then the high-pass each start from rest, and the
            // caller's channel is left unchanged.
            std::vector<double> out = channel;
            Biquad shelf = Biquad::HighShelf(1681.974450955533, 0.7071752369554196, 3.999843853973347);
            Biquad highPass = Biquad::HighPass(38.13547087602444, 0.5003270373238773);
            shelf.Run(out);
            highPass.Run(out);
            return out;
        }

        // Windowed-sinc interpolation at a quarter, a half and three quarters between samples.
        constexpr int kTaps = 16;
        constexpr double kPositions[] = {0.25, 0.5, 0.75};

        struct Kernels
        {
            // Index k + kTaps - 1 maps offsets -15 to 16 onto 0 to 31.
            double taps[3][2 * kTaps];
            Kernels()
            {
                for (int p = 0; p < 3; ++p)
                    for (int k = -kTaps + 1; k <= kTaps; ++k)
                    {
                        const double d = kPositions[p] - k;
                        // d is never a whole number, because every position is a fraction, so the
                        // sinc never divides zero by zero.
                        const double sinc = std::sin(M_PI * d) / (M_PI * d);
                        // A raised-cosine taper that reaches zero at a distance of kTaps.
                        const double window = 0.5 + 0.5 * std::cos(M_PI * d / kTaps);
                        taps[p][k + kTaps - 1] = sinc * window;
                    }
            }
        };

        double Interpolate(const std::vector<double>& x, std::size_t i, const double* taps)
        {
            double sum = 0.0;
            for (int k = -kTaps + 1; k <= kTaps; ++k)
            {
                const long index = static_cast<long>(i) + k;
                // Samples outside the buffer count as zero.
                if (index >= 0 && index < static_cast<long>(x.size()))
                    sum += x[static_cast<std::size_t>(index)] * taps[k + kTaps - 1];
            }
            return sum;
        }
    }

    double Loudness(const Sound& sound)
    {
        // The window is 100 ms of frames.
        const std::size_t window = FramesFor(0.1);
        std::vector<double> power(sound.Frames(), 0.0);
        for (int c = 0; c < sound.Channels(); ++c)
        {
            const std::vector<double> weighted = KWeighted(sound.Channel(c));
            for (std::size_t i = 0; i < weighted.size(); ++i)
                power[i] += weighted[i] * weighted[i] / sound.Channels();
        }
        double running = 0.0;
        double loudest = 0.0;
        for (std::size_t i = 0; i < power.size(); ++i)
        {
            running += power[i];
            if (i >= window)
                running -= power[i - window];
            loudest = std::max(loudest, running);
        }
        // The sum is divided by the full window even for sounds shorter than 100 ms, so they read
        // quieter. Silence is floored at 1e-20, which is -200 dB.
        return 10.0 * std::log10(std::max(loudest / static_cast<double>(window), 1e-20));
    }

    double TruePeak(const Sound& sound)
    {
        // Built on the first call and reused afterwards.
        static const Kernels kernels;
        double peak = sound.Peak();
        for (int c = 0; c < sound.Channels(); ++c)
        {
            const auto& channel = sound.Channel(c);
            for (std::size_t i = 0; i + 1 < channel.size(); ++i)
            {
                // Only where a peak between samples could matter.
                if (std::max(std::fabs(channel[i]), std::fabs(channel[i + 1])) < 0.5 * peak)
                    continue;
                for (const auto& taps : kernels.taps)
                    peak = std::max(peak, std::fabs(Interpolate(channel, i, taps)));
            }
        }
        return peak;
    }

    void Finish(Sound& sound, const Params& params)
    {
        HighPass(sound, params.highPassHz);
        // An all-zero sound skips the trim and keeps its length.
        if (sound.Peak() > 0.0)
            TrimTail(sound);
        Fade(sound, params.fadeOutShare);
        RemoveMean(sound);
        // A silent sound has no level to match: its loudness would read -200 dB and call for an
        // enormous gain.
        if (!params.normalize || sound.Peak() == 0.0)
            return;

        // For example, a measured -22 dB against a target of -16 gives +6 dB, about ×2.
        sound.Scale(FromDb(params.loudnessDb - Loudness(sound)));
        const double ceiling = FromDb(kCeilingDb);
        // The limiter may take off at most this much; beyond it the sound is simply quieter,
        // so that no hit loses its attack.
        const double mostReduction = FromDb(kMostLimitingDb);
        const double before = TruePeak(sound);
        // The ceiling plus 4 dB is 10^(2.5/20), about 1.334. A true peak of 1.8 is scaled by 1.334
        // / 1.8, about 0.74, leaving exactly 4 dB for the limiter.
        if (before > ceiling * mostReduction)
            sound.Scale(ceiling * mostReduction / before);
        if (TruePeak(sound) > ceiling)
        {
            // The limiter only compares sample values, so it aims 6% below the ceiling (0.94 ×
            // 0.841, about 0.79) to leave room for peaks between samples. Limiting can move the
            // mean, so the DC correction runs again.
            Limit(sound, ceiling * 0.94);
            RemoveMean(sound);
        }
        const double peak = TruePeak(sound);
        // Last resort: scaling by the measured true peak puts the result exactly at the ceiling by
        // this meter.
        if (peak > ceiling)
            sound.Scale(ceiling / peak);
    }
}
