/*
 * Implements the Synth building blocks. Most of them add into an existing buffer rather than
 * replacing it, so a voice is built by calling several on one buffer in turn. Time counts from
 * each call's own start frame, set by `delay` and rounded to a whole frame, so envelopes, bends
 * and glides restart there. Noise comes from the caller's Random in buffer order, so the number
 * and order of calls decide which values each layer draws. Filter runs copies of the Biquads it is
 * given, in list order.
 */
#include "data/generator/Synth.h"

#include "data/generator/Sound.h"

#include <algorithm>
#include <cmath>

namespace Synth
{
    namespace
    {
        constexpr double kTwoPi = 2.0 * M_PI;

        // Correction for the jump of a naive square. Within one step dt after the wrap it rises
        // from -1 to 0; within one step before it, it rises from 0 to +1. Both halves meet the
        // middle of the -1 to +1 jump at the wrap itself.
        double PolyBlep(double t, double dt)
        {
            if (t < dt)
            {
                t /= dt;
                return t + t - t * t - 1.0;
            }
            if (t > 1.0 - dt)
            {
                t = (t - 1.0) / dt;
                return t * t + t + t + 1.0;
            }
            return 0.0;
        }

        std::size_t StartFrame(double delay)
        {
            // A delay of zero or below starts at frame 0.
            return delay > 0.0 ? FramesFor(delay) : 0;
        }
    }

    double TimeAt(std::size_t frame)
    {
        return static_cast<double>(frame) / kSampleRate;
    }

    double Decay::At(double t) const
    {
        if (t < 0.0)
            return 0.0;
        // The rise reaches 1 at t = attack and the decay is timed from there. With attack 0.001
        // and tau 0.01, t 0.011 gives exp(-1) ≈ 0.37.
        const double rise = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
        return rise * std::exp(-std::max(0.0, t - attack) / tau);
    }

    double Bend::At(double t) const
    {
        // At t 0 the value equals amount; after one `time` the excess has shrunk to 37 percent, so
        // 1.06 becomes about 1.022.
        return 1.0 + (amount - 1.0) * std::exp(-t / time);
    }

    // Each mode is a separate sine starting at phase 0. It rises linearly over `attack`, decays
    // with its own tau, and runs at hz · ratio · bend.
    void AddModes(Buffer& out, double hz, const std::vector<Mode>& modes, const Bend& bend, double attack,
                  double delay)
    {
        const std::size_t first = StartFrame(delay);
        for (const Mode& mode : modes)
        {
            double phase = 0.0;
            for (std::size_t i = first; i < out.size(); ++i)
            {
                const double t = TimeAt(i - first);
                const double rise = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
                out[i] += mode.amplitude * rise * std::exp(-t / mode.tau) * std::sin(phase);
                phase += kTwoPi * hz * mode.ratio * bend.At(t) / kSampleRate;
                // Wrapping keeps the phase small, so sin stays precise over long buffers; one
                // subtraction is enough while each step is below 2π.
                if (phase > kTwoPi)
                    phase -= kTwoPi;
            }
        }
    }

    void AddGlide(Buffer& out, double startHz, double endHz, double glide, const Decay& decay, double amplitude,
                  double delay)
    {
        const std::size_t first = StartFrame(delay);
        double phase = 0.0;
        for (std::size_t i = first; i < out.size(); ++i)
        {
            const double t = TimeAt(i - first);
            out[i] += amplitude * decay.At(t) * std::sin(phase);
            // The frequency moves from startHz towards endHz: 200 to 50 Hz with a 0.02 glide is at
            // about 105 Hz after 20 ms.
            const double hz = endHz + (startHz - endHz) * std::exp(-t / glide);
            phase += kTwoPi * hz / kSampleRate;
            if (phase > kTwoPi)
                phase -= kTwoPi;
        }
    }

    void AddPartials(Buffer& out, const std::vector<Partial>& partials, double attack, double delay)
    {
        const std::size_t first = StartFrame(delay);
        const std::size_t attackFrames = attack > 0.0 ? FramesFor(attack) : 0;
        for (const Partial& partial : partials)
        {
            // Partials at or above 21168 Hz would fold back below the Nyquist limit, so they are
            // skipped.
            if (partial.hz >= 0.48 * kSampleRate)
                continue;
            // A damped rotation: one complex multiply a frame.
            const double w = kTwoPi * partial.hz / kSampleRate;
            // Per-frame shrink factor: after tau seconds, tau · 44100 frames, the magnitude is
            // down to exp(-1).
            const double r = std::exp(-1.0 / (partial.tau * kSampleRate));
            const double stepRe = r * std::cos(w);
            const double stepIm = r * std::sin(w);
            double re = partial.amplitude * std::cos(partial.phase);
            double im = partial.amplitude * std::sin(partial.phase);
            // Stops once the partial is 120 dB down.
            const double floor = 1e-12 * partial.amplitude * partial.amplitude;
            std::size_t i = first;
            for (; i < out.size() && i - first < attackFrames; ++i)
            {
                // During the attack the output is ramped while the rotation runs on, so the phase
                // is right when the ramp ends.
                out[i] += im * static_cast<double>(i - first) / static_cast<double>(attackFrames);
                const double nextRe = re * stepRe - im * stepIm;
                im = re * stepIm + im * stepRe;
                re = nextRe;
            }
            // The floor is checked only every 256 frames, so a partial may run up to 255 frames
            // past it in exchange for fewer checks.
            while (i < out.size() && re * re + im * im > floor)
            {
                const std::size_t end = std::min(out.size(), i + 256);
                for (; i < end; ++i)
                {
                    out[i] += im;
                    const double nextRe = re * stepRe - im * stepIm;
                    im = re * stepIm + im * stepRe;
                    re = nextRe;
                }
            }
        }
    }

    std::vector<Partial> Metal(Random& random, int count, double lowHz, double highHz, double tau, double damping,
                               double tilt)
    {
        std::vector<Partial> partials;
        // Normalising by 1/√count keeps fourteen partials at most 0.27 each before tilt.
        const double norm = 1.0 / std::sqrt(static_cast<double>(count));
        for (int i = 0; i < count; ++i)
        {
            const double hz = random.LogRange(lowHz, highHz);
            const double amplitude = norm * random.Range(0.3, 1.0) * std::pow(hz / 1000.0, tilt);
            // With tau 0.35 and damping 0.3, a 4 kHz partial gets 0.35 · 0.25^0.3 ≈ 0.23 s before
            // its random 0.5 to 1.5 spread.
            const double decay = tau * random.Range(0.5, 1.5) * std::pow(1000.0 / hz, damping);
            // Four draws per partial (frequency, level, decay, phase), in that order.
            partials.push_back(Partial{hz, amplitude, decay, random.Range(0.0, kTwoPi)});
        }
        return partials;
    }

    // Each frequency starts at t 0. The wave is high for the first half of the cycle, with
    // PolyBlep corrections at the rise at t 0 and at the fall at t 0.5, shifted to the wrap.
    void AddSquares(Buffer& out, const std::vector<double>& hz, double amplitude)
    {
        for (double f : hz)
        {
            const double dt = f / kSampleRate;
            double t = 0.0;
            for (double& x : out)
            {
                double v = t < 0.5 ? 1.0 : -1.0;
                v += PolyBlep(t, dt);
                v -= PolyBlep(std::fmod(t + 0.5, 1.0), dt);
                x += amplitude * v;
                t += dt;
                if (t >= 1.0)
                    t -= 1.0;
            }
        }
    }

    Buffer Noise(std::size_t frames, Random& random)
    {
        Buffer noise(frames);
        for (double& x : noise)
            x = random.Bipolar();
        return noise;
    }

    void AddNoise(Buffer& out, Random& random, std::initializer_list<Biquad> filters, const Decay& decay,
                  double amplitude, double delay)
    {
        // Clamping the start to the buffer size turns a delay past the end into empty noise rather
        // than a wrapped size.
        const std::size_t first = std::min(StartFrame(delay), out.size());
        Buffer noise = Noise(out.size() - first, random);
        // Filtering comes before the envelope, so the envelope also cuts off whatever the filters
        // ring.
        Filter(noise, filters);
        for (std::size_t k = 0; k < noise.size(); ++k)
            out[first + k] += amplitude * decay.At(TimeAt(k)) * noise[k];
    }

    void AddClick(Buffer& out, Random& random, std::initializer_list<Biquad> filters, const Decay& decay,
                  double amplitude, double delay)
    {
        const std::size_t first = std::min(StartFrame(delay), out.size());
        Buffer noise = Noise(out.size() - first, random);
        // Enveloping before filtering leaves resonant filters ringing after the burst ends, unlike
        // AddNoise.
        for (std::size_t k = 0; k < noise.size(); ++k)
            noise[k] *= decay.At(TimeAt(k));
        Filter(noise, filters);
        Mix(out, noise, amplitude, first);
    }

    void Shape(Buffer& buffer, const std::function<double(double)>& envelope)
    {
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer[i] *= envelope(TimeAt(i));
    }

    void Filter(Buffer& buffer, std::initializer_list<Biquad> filters)
    {
        for (Biquad filter : filters)
            filter.Run(buffer);
    }

    void FadeEnd(Buffer& buffer, double share)
    {
        // The fade covers the floor of size · share frames, capped at the whole buffer when share
        // exceeds 1.
        const std::size_t length = std::min(buffer.size(), static_cast<std::size_t>(static_cast<double>(buffer.size()) * share));
        for (std::size_t k = 0; k < length; ++k)
        {
            const double x = static_cast<double>(k) / static_cast<double>(length);
            // The count runs back from the last sample, which gets 0. With 1000 frames and share
            // 0.3, sample 849 (k 150) gets 0.5.
            buffer[buffer.size() - 1 - k] *= 0.5 - 0.5 * std::cos(M_PI * x);
        }
    }

    void Mix(Buffer& out, const Buffer& from, double gain, std::size_t offset)
    {
        // Stops at the end of either buffer, so whatever would overrun `out` is dropped.
        for (std::size_t k = 0; k < from.size() && offset + k < out.size(); ++k)
            out[offset + k] += gain * from[k];
    }
}
