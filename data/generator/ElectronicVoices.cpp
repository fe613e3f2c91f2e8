/*
 * Renders drum-machine voices into sample buffers. Most voices allocate a zeroed mono buffer of
 * FramesFor(length) frames, add parts through Synth (pitch glides, noise bursts, clicks, square
 * banks, sine partials), then shape them with Fx::Saturate, Biquad filter chains and a final
 * FadeEnd before wrapping the result in a Sound. Velocity scales decay times, filter cutoffs,
 * click and noise levels, and drive. Random is only consumed by the noise, click and metal
 * helpers, and Zap ignores it. Cymbal builds two channels separately.
 */
#include "data/generator/ElectronicVoices.h"

#include "data/generator/Biquad.h"
#include "data/generator/Fx.h"
#include "data/generator/Synth.h"

#include <cmath>

using Synth::Buffer;

namespace ElectronicVoices
{
    namespace
    {
        // The six detuned square oscillators of the classic machines' metal, scaled up by `scale`.
        std::vector<double> MetalOscillators(double scale)
        {
            // Every call returns the same six ratios times `scale`. Cymbal passes 1.013 for its
            // second channel, moving 205.3 Hz to about 208 Hz, so the two sides beat against each
            // other.
            const double base[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
            std::vector<double> hz;
            for (double f : base)
                hz.push_back(f * scale);
            return hz;
        }
    }

    Sound Kick(const KickParams& params, double v, Random& random)
    {
        Buffer out(FramesFor(params.length), 0.0);
        // The sweep ratio is pulled toward 1 at low velocity. With sweep 3.2 it is 3.2 at v = 1
        // and 1 + 2.2 × 0.6 = 2.32 at v = 0, so a soft hit always keeps at least 60% of the
        // sweep's distance.
        const double sweep = 1.0 + (params.sweep - 1.0) * (0.6 + 0.4 * v);
        Synth::AddGlide(out, params.hz * sweep, params.hz, params.sweepTime, {0.0008, params.tau * (0.75 + 0.35 * v)}, 1.0);
        // The click ranges from 20% of `click` at velocity 0 to its full level at velocity 1.
        Synth::AddClick(out, random, {Biquad::LowPass(5000.0)}, {0.0001, 0.0009}, params.click * (0.2 + 0.8 * std::pow(v, 1.3)));
        Fx::Saturate(out, params.drive * (0.4 + 0.6 * v));
        // The cutoff rises steeply with velocity: 1200 Hz at v = 0, about 1200 + 7000 × 0.354 =
        // 3675 Hz at v = 0.5, and 8200 Hz at v = 1.
        Synth::Filter(out, {Biquad::LowPass(1200.0 + 7000.0 * std::pow(v, 1.5), 0.6)});
        Synth::FadeEnd(out, 0.2);
        return Sound(out);
    }

    Sound Snare(const SnareParams& params, double v, Random& random)
    {
        Buffer out(FramesFor(params.length), 0.0);
        const double toneTau = params.toneTau * (0.8 + 0.3 * v);
        // The two tuned oscillators each start slightly sharp (×1.12 and ×1.08) and drop to pitch.
        // The upper one decays at 70% of the lower one's time.
        Synth::AddGlide(out, params.lowHz * 1.12, params.lowHz, 0.01, {0.0005, toneTau}, 0.8);
        Synth::AddGlide(out, params.highHz * 1.08, params.highHz, 0.01, {0.0005, toneTau * 0.7}, 0.5);
        Synth::AddNoise(out, random, {Biquad::HighPass(1200.0), Biquad::LowPass(3500.0 + 5000.0 * std::pow(v, 1.2))},
                        {0.0005, params.noiseTau * (0.7 + 0.45 * v)}, params.noise);
        // At velocity 0 this click vanishes, so soft layers lose the stick transient.
        Synth::AddClick(out, random, {Biquad::HighPass(3000.0)}, {0.0001, 0.0008}, 1.5 * std::pow(v, 1.5));
        Fx::Saturate(out, 0.6 + 1.2 * v);
        Synth::FadeEnd(out, 0.2);
        return Sound(out);
    }

    Sound Clap(double v, Random& random)
    {
        Buffer out(FramesFor(0.45), 0.0);
        const double hz = 1000.0 + 350.0 * v;
        // Four short band-passed noise bursts, the last argument stepping 0.0105 each time. The
        // longer tail below uses 0.0315, the value of the fourth burst.
        for (int i = 0; i < 4; ++i)
            Synth::AddNoise(out, random, {Biquad::BandPass(hz, 1.6)}, {0.0002, 0.0028}, 3.0, 0.0105 * i);
        // The tail uses a wider band (Q 1.2 against 1.6) and a longer decay that grows with
        // velocity.
        Synth::AddNoise(out, random, {Biquad::BandPass(hz, 1.2)}, {0.0005, 0.06 + 0.03 * v}, 1.6, 0.0315);
        Synth::Filter(out, {Biquad::HighPass(450.0), Biquad::LowPass(4500.0 + 4000.0 * v, 0.6)});
        Synth::FadeEnd(out, 0.25);
        return Sound(out);
    }

    Sound Rim(double v, Random& random)
    {
        Buffer out(FramesFor(0.15), 0.0);
        Synth::AddPartials(out, {{1710.0, 0.7, 0.012}, {478.0, 0.5, 0.02}}, 0.0002);
        Synth::AddClick(out, random, {Biquad::HighPass(2500.0)}, {0.0001, 0.0006}, 1.2 * v);
        Fx::Saturate(out, 1.0 + v);
        Synth::Filter(out, {Biquad::HighPass(300.0), Biquad::LowPass(6000.0 + 6000.0 * v, 0.6)});
        Synth::FadeEnd(out, 0.3);
        return Sound(out);
    }

    Sound Tom(const TomParams& params, double v, Random& random)
    {
        Buffer out(FramesFor(params.length), 0.0);
        Synth::AddGlide(out, params.hz * (1.2 + 0.2 * v), params.hz, 0.05, {0.0008, params.tau * (0.8 + 0.3 * v)}, 1.0);
        Synth::AddNoise(out, random, {Biquad::LowPass(3000.0 + 3000.0 * v)}, {0.0003, 0.012}, 0.25 * v);
        Fx::Saturate(out, 0.4 + 0.8 * v);
        Synth::FadeEnd(out, 0.2);
        return Sound(out);
    }

    Sound HiHat(const HatParams& params, double v, Random& random)
    {
        Buffer out(FramesFor(params.length), 0.0);
        // The squares are band-passed and high-passed before the noise goes in, so the noise skips
        // that band filter. The noise's own decay is long, and the Shape step below imposes the
        // hat's envelope on the mix.
        Synth::AddSquares(out, MetalOscillators(1.0), 0.3);
        const double centre = 6500.0 + 3000.0 * v;
        Synth::Filter(out, {Biquad::BandPass(centre, 1.2), Biquad::HighPass(6000.0)});
        Synth::AddNoise(out, random, {Biquad::HighPass(9000.0)}, {0.0, 1.0}, 0.04 + 0.08 * v);
        const double tau = params.tau * (0.8 + 0.4 * v);
        // The envelope is rebuilt for each sample time t from `tau`, which was scaled by velocity
        // between 0.8 and 1.2 times.
        Synth::Shape(out, [tau](double t) { return Synth::Decay{0.0003, tau}.At(t); });
        Synth::Filter(out, {Biquad::LowPass(9000.0 + 4000.0 * v, 0.6)});
        Synth::FadeEnd(out, 0.25);
        return Sound(out);
    }

    Sound Cymbal(const CymbalParams& params, double v, Random& random)
    {
        const std::size_t frames = FramesFor(params.length);
        // Each channel goes through the whole chain on its own, with different oscillator scales
        // and its own random draws, which gives the stereo spread.
        Buffer channels[2];
        for (int c = 0; c < 2; ++c)
        {
            Buffer out(frames, 0.0);
            Synth::AddSquares(out, MetalOscillators(c == 0 ? 1.0 : 1.013), 0.25);
            Synth::AddSquares(out, MetalOscillators(c == 0 ? 1.47 : 1.46), 0.18);
            Synth::Filter(out, {Biquad::BandPass(params.centreHz, 0.8), Biquad::HighPass(3000.0)});
            // Sixty random partials between 3 and 14 kHz are added after the band filter, so the
            // filter does not colour them.
            Synth::AddPartials(out, Synth::Metal(random, 60, 3000.0, 14000.0, params.tau * 0.6, 0.3, 0.0), 0.002);
            Synth::AddNoise(out, random, {Biquad::HighPass(7000.0)}, {0.0, 1.0}, 0.05 + 0.05 * v);
            const double tau = params.tau * (0.8 + 0.3 * v);
            Synth::Shape(out, [tau](double t) {
                // Two envelopes added: a long body weighted 0.8 and a 30 ms transient weighted
                // 0.6. The sum can exceed 1 near the start.
                return Synth::Decay{0.001, tau}.At(t) * 0.8 + Synth::Decay{0.0003, 0.03}.At(t) * 0.6;
            });
            Synth::Filter(out, {Biquad::LowPass(8000.0 + 8000.0 * v, 0.6)});
            Synth::FadeEnd(out, 0.3);
            channels[c] = out;
        }
        return Sound(channels[0], channels[1]);
    }

    Sound Cowbell(double v, Random& random)
    {
        Buffer out(FramesFor(0.6), 0.0);
        // These are the two highest of the six metal frequencies, 540 and 800 Hz.
        Synth::AddSquares(out, {540.0, 800.0}, 0.5);
        Synth::Filter(out, {Biquad::BandPass(1100.0, 0.8), Biquad::HighPass(400.0)});
        Synth::Shape(out, [v](double t) {
            // The short first stage grows with velocity (0.5 to 0.8), while the 110 ms ring stays
            // at 0.5.
            return Synth::Decay{0.0004, 0.012}.At(t) * (0.5 + 0.3 * v) + Synth::Decay{0.0004, 0.11}.At(t) * 0.5;
        });
        Synth::AddClick(out, random, {Biquad::HighPass(2000.0)}, {0.0001, 0.0005}, 0.4 * v);
        Synth::Filter(out, {Biquad::LowPass(4000.0 + 4000.0 * v, 0.6)});
        Synth::FadeEnd(out, 0.25);
        return Sound(out);
    }

    Sound Clave(double v, Random& random)
    {
        Buffer out(FramesFor(0.18), 0.0);
        Synth::AddPartials(out, {{2489.0, 1.0, 0.022}, {6740.0, 0.08, 0.008}}, 0.0002);
        Synth::AddClick(out, random, {Biquad::HighPass(3000.0)}, {0.0001, 0.0004}, 0.3 * v);
        Synth::FadeEnd(out, 0.3);
        return Sound(out);
    }

    // Random is unused, so every call at the same velocity produces the same buffer.
    Sound Zap(double v, Random&)
    {
        Buffer out(FramesFor(0.4), 0.0);
        // The pitch falls from 2400 to 3600 Hz, depending on velocity, down to 70 Hz.
        Synth::AddGlide(out, 2400.0 + 1200.0 * v, 70.0, 0.035, {0.0003, 0.12}, 1.0);
        Fx::Saturate(out, 1.0);
        Synth::FadeEnd(out, 0.25);
        return Sound(out);
    }
}
