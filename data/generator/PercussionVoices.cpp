/*
 * Builds each hand-percussion voice in a mono buffer. Struck modes, partial banks and filtered
 * noise bursts are added through Synth, then saturation, filters and end fades shape the result
 * before it is wrapped in a Sound. Velocity v, taken as 0 to 1, raises click and noise levels,
 * filter cut-offs and upper partial amplitudes. For the open hand drum and the surdo it also
 * lengthens the decay and sharpens the opening pitch bend. The three drums pass through Room,
 * which builds a new SmallRoom on each call, so no reverb state is shared between voices. Every
 * voice draws from the caller's Random, so the result depends on that source's state as well as on
 * the arguments.
 */
#include "data/generator/PercussionVoices.h"

#include "data/generator/Biquad.h"
#include "data/generator/Fx.h"
#include "data/generator/SmallRoom.h"
#include "data/generator/Synth.h"

#include <cmath>

using Synth::Buffer;

namespace PercussionVoices
{
    namespace
    {
        // Fades the last quarter to silence, then adds the room with a 0.35 s tail. The returned
        // buffer is 15435 frames longer than the voice, and the 1.3 size stretches the first comb
        // from 557 to 724 frames.
        void Room(Buffer& out, double wet)
        {
            Synth::FadeEnd(out, 0.25);
            SmallRoom room(1.3, 0.7, 0.45);
            room.Apply(out, wet, 0.35);
        }
    }

    Sound HandDrum(const HandDrumParams& params, Stroke stroke, double v, Random& random)
    {
        Buffer out(FramesFor(params.length), 0.0);
        if (stroke == Stroke::kOpen)
        {
            // The decay scales from 0.8 to 1.1 times params.tau with v; at v 0.5 a tau of 0.3
            // becomes 0.285 s.
            const double tau = params.tau * (0.8 + 0.3 * v);
            Synth::AddModes(out, params.hz,
                            {{1.0, 1.0, tau}, {1.52, 0.3 + 0.2 * v, tau * 0.5}, {1.98, 0.2 + 0.15 * v, tau * 0.35},
                             {2.44, 0.12 * v, tau * 0.25}, {2.9, 0.08 * v, tau * 0.2}},
                            {1.02 + 0.04 * v, 0.03}, 0.0008);
            // The palm and fingers meeting the head.
            Synth::AddClick(out, random, {Biquad::BandPass(1200.0 + 1500.0 * v, 0.8)}, {0.0003, 0.004},
                            0.8 + 1.2 * v);
        }
        else
        {
            // The fundamental sits at 0.35 under louder upper modes, and every mode dies within 25
            // to 60 ms, so the pitch is damped and the crack carries the stroke.
            Synth::AddModes(out, params.hz,
                            {{1.0, 0.35, 0.05}, {1.52, 0.6, 0.06}, {1.98, 0.7, 0.055}, {2.44, 0.6, 0.045},
                             {2.9, 0.5, 0.035}, {3.6, 0.35, 0.025}},
                            {1.04, 0.01}, 0.0004);
            Synth::AddClick(out, random, {Biquad::BandPass(2400.0 + 1200.0 * v, 0.7)}, {0.0002, 0.008},
                            1.2 + 1.0 * v);
            // High-passed noise over about 20 ms adds the snap of the skin.
            Synth::AddNoise(out, random, {Biquad::HighPass(2000.0)}, {0.0003, 0.02}, 0.2 + 0.15 * v);
        }
        // Drive grows from 0.3 at v 0 to 0.9 at v 1.
        Fx::Saturate(out, 0.3 + 0.6 * v);
        // The cut-off runs from 4 kHz at v 0 to 12 kHz at v 1, so soft strokes are darker.
        Synth::Filter(out, {Biquad::LowPass(4000.0 + 8000.0 * v, 0.6)});
        Room(out, 0.1);
        return Sound(out);
    }

    Sound Surdo(double hz, double v, Random& random)
    {
        Buffer out(FramesFor(1.8), 0.0);
        // The tau runs from 0.36 s at v 0 to 0.495 s at v 1. The pitch starts 3 to 9 percent sharp
        // and settles with a 40 ms time constant.
        const double tau = 0.45 * (0.8 + 0.3 * v);
        Synth::AddModes(out, hz,
                        {{1.0, 1.0, tau}, {1.593, 0.35, tau * 0.5}, {2.135, 0.2, tau * 0.35}, {2.295, 0.15, tau * 0.3}},
                        {1.03 + 0.06 * v, 0.04}, 0.002);
        // A felt mallet: a soft, low thump rather than a click.
        Synth::AddClick(out, random, {Biquad::LowPass(600.0 + 800.0 * v)}, {0.001, 0.012}, 1.5 + v);
        Fx::Saturate(out, 0.3 + 0.7 * v);
        Synth::Filter(out, {Biquad::LowPass(1500.0 + 3500.0 * v, 0.6)});
        Room(out, 0.08);
        return Sound(out);
    }

    Sound Timbale(double hz, double v, Random& random)
    {
        Buffer out(FramesFor(1.2), 0.0);
        Synth::AddModes(out, hz, {{1.0, 1.0, 0.3}, {1.593, 0.45, 0.18}, {2.135, 0.3, 0.12}}, {1.03, 0.02}, 0.0005);
        // Fourteen metal partials between 1.4 and 6 kHz give the shell its ring above the three
        // drum modes.
        Synth::AddPartials(out, Synth::Metal(random, 14, 1400.0, 6000.0, 0.35, 0.3, 0.0), 0.0005);
        // The click level is 2v, so at v 0 there is no stick noise at all.
        Synth::AddClick(out, random, {Biquad::HighPass(2000.0)}, {0.0001, 0.002}, 2.0 * v);
        Fx::Saturate(out, 0.5 + v);
        Synth::Filter(out, {Biquad::LowPass(5000.0 + 9000.0 * v, 0.6)});
        Room(out, 0.1);
        return Sound(out);
    }

    Sound Shaker(const ShakerParams& params, double v, Random& random)
    {
        // The extra 50 ms leaves room for grains placed near the end of the movement; each grain
        // buffer is 8 ms long.
        Buffer out(FramesFor(params.length + 0.05), 0.0);
        // Beads hitting the shell: many tiny bursts from the first moment on, densest early in
        // the movement and thinning out after it.
        const int grains = static_cast<int>(params.grains * (0.6 + 0.4 * v));
        // The count is truncated: 40 grains at v 0.5 gives 32.
        const double peakAt = params.length * 0.2;
        for (int i = 0; i < grains; ++i)
        {
            const double u = random.Uniform();
            // The first grain sits at 0 so the sound starts at once. A u below 0.3 spreads evenly
            // over the first fifth; the rest follow a 1.6 power that bunches them just after the
            // peak. With a length of 0.5, peakAt is 0.1, u 0.15 gives 0.05 s, and u 0.65 gives 0.1
            // + 0.4 · 0.5^1.6 ≈ 0.232 s.
            const double at = i == 0 ? 0.0 : u < 0.3 ? peakAt * u / 0.3 : peakAt + (params.length - peakAt) * std::pow((u - 0.3) / 0.7, 1.6);
            // After the peak, levels fall with a time constant of 0.35 of the length: at 0.232 s
            // of 0.5 the factor is exp(-0.132/0.175) ≈ 0.47.
            const double fall = at < peakAt ? 1.0 : std::exp(-(at - peakAt) / (params.length * 0.35));
            const double level = (i == 0 ? 1.0 : random.Range(0.3, 1.0)) * fall;
            // Log-uniform within the band, then shifted 0.8 to 1.1 times with v.
            const double hz = random.LogRange(params.lowHz, params.highHz) * (0.8 + 0.3 * v);
            Synth::Buffer grain(FramesFor(0.008), 0.0);
            Synth::AddClick(grain, random, {Biquad::BandPass(hz, 2.5)}, {0.0001, 0.0012}, level);
            // Mix drops any part of a grain that would run past the end of the buffer.
            Synth::Mix(out, grain, 1.0, FramesFor(at));
        }
        Synth::Filter(out, {Biquad::HighPass(params.lowHz * 0.7), Biquad::LowPass(8000.0 + 6000.0 * v, 0.6)});
        Synth::FadeEnd(out, 0.2);
        return Sound(out);
    }

    Sound Guiro(double v, Random& random)
    {
        Buffer out(FramesFor(0.36), 0.0);
        // The stick crossing the ridges, slowing towards the end of the stroke.
        double at = 0.0;
        for (int i = 0; i < 16; ++i)
        {
            // The sine over the 16 teeth swells from quiet at the ends to loudest in the middle of
            // the stroke.
            const double level = std::sin(M_PI * (i + 0.5) / 16.0) * random.Range(0.7, 1.0);
            Synth::Buffer tooth(FramesFor(0.02), 0.0);
            Synth::AddClick(tooth, random, {Biquad::BandPass(2800.0 + 800.0 * v, 1.5)}, {0.0002, 0.0025}, level);
            Synth::Mix(out, tooth, 1.0, FramesFor(at));
            // Gaps grow from 14 ms to 27.5 ms. The 16th tooth starts at 0.3045 s and its 20 ms
            // buffer ends before the 0.36 s buffer does.
            at += 0.014 + 0.0009 * i;
        }
        // The hollow gourd.
        Synth::Filter(out, {Biquad::Peak(1150.0, 4.0, 8.0), Biquad::HighPass(500.0)});
        Synth::FadeEnd(out, 0.15);
        return Sound(out);
    }

    Sound Triangle(double tau, double length, double v, Random& random)
    {
        Buffer out(FramesFor(length), 0.0);
        // A bent steel rod: near-harmonic partials, stretched slightly, the high ones dying first.
        std::vector<Synth::Partial> partials;
        for (int n = 1; n <= 14; ++n)
        {
            // Partial n lies at 1180 · n · (1 + 0.0025 n²): n 2 gives about 2384 Hz. Partials 13
            // and 14 land above 21168 Hz, 0.48 of the rate, and AddPartials skips them.
            const double hz = 1180.0 * n * (1.0 + 0.0025 * n * n);
            // Level falls as 1/√n with a random spread of 0.5 to 1. Partials above the sixth drop
            // to 0.4 of that at v 0.
            const double amplitude = random.Range(0.5, 1.0) / std::sqrt(static_cast<double>(n)) * (n > 6 ? 0.4 + 0.6 * v : 1.0);
            // Higher partials die sooner: tau/1.15 for the first, tau/2.8 for the twelfth.
            partials.push_back({hz, amplitude, tau / (1.0 + 0.15 * n), random.Range(0.0, 2.0 * M_PI)});
        }
        Synth::AddPartials(out, partials, 0.0003);
        Synth::AddClick(out, random, {Biquad::HighPass(5000.0)}, {0.0001, 0.0008}, 0.8 * v);
        Synth::Filter(out, {Biquad::HighPass(600.0)});
        Synth::FadeEnd(out, 0.3);
        return Sound(out);
    }

    Sound Agogo(double hz, double v, Random& random)
    {
        Buffer out(FramesFor(1.0), 0.0);
        // Fixed phases keep the bell's start the same on every call. The third partial runs from
        // 0.15 to 0.45 with v, and the fourth vanishes at v 0.
        Synth::AddPartials(out,
                           {{hz, 1.0, 0.45, 0.0}, {hz * 1.72, 0.4, 0.3, 1.0}, {hz * 2.58, 0.3 * (0.5 + v), 0.2, 2.0},
                            {hz * 3.4, 0.2 * v, 0.15, 0.5}},
                           0.0003);
        Synth::AddClick(out, random, {Biquad::HighPass(2500.0)}, {0.0001, 0.001}, 0.8 * v);
        Synth::FadeEnd(out, 0.3);
        return Sound(out);
    }

    Sound Cowbell(double v, Random& random)
    {
        Buffer out(FramesFor(0.7), 0.0);
        // The frequencies are fixed, so every cowbell has the same pitch whatever the velocity.
        Synth::AddPartials(out,
                           {{587.0, 1.0, 0.22, 0.0}, {845.0, 0.8, 0.18, 1.2}, {1180.0, 0.45, 0.12, 2.2},
                            {1520.0, 0.3 * (0.5 + v), 0.1, 0.4}, {2130.0, 0.2 * v, 0.07, 1.6}},
                           0.0003);
        Synth::AddClick(out, random, {Biquad::BandPass(3000.0, 0.8)}, {0.0001, 0.0015}, 1.5 * v);
        Fx::Saturate(out, 0.5);
        Synth::FadeEnd(out, 0.3);
        return Sound(out);
    }

    Sound Claves(double v, Random& random)
    {
        Buffer out(FramesFor(0.3), 0.0);
        // The first partial keeps the default phase 0. The second, 0.15v, is silent at v 0.
        Synth::AddPartials(out, {{2480.0, 1.0, 0.05}, {6840.0, 0.15 * v, 0.015, 1.0}}, 0.0002);
        Synth::AddClick(out, random, {Biquad::HighPass(3000.0)}, {0.0001, 0.0005}, 0.5 * v);
        Synth::FadeEnd(out, 0.3);
        return Sound(out);
    }

    Sound WoodBlock(double hz, double v, Random& random)
    {
        Buffer out(FramesFor(0.25), 0.0);
        // Partials at 1, 2.62 and 4.1 times hz decay in 40, 20 and 10 ms. The click is band-passed
        // at three times hz.
        Synth::AddPartials(out, {{hz, 1.0, 0.04}, {hz * 2.62, 0.35, 0.02, 1.0}, {hz * 4.1, 0.15 * v, 0.01, 2.0}}, 0.0002);
        Synth::AddClick(out, random, {Biquad::BandPass(hz * 3.0, 1.0)}, {0.0001, 0.001}, 0.8 * v);
        Synth::FadeEnd(out, 0.3);
        return Sound(out);
    }

    Sound FingerSnap(double v, Random& random)
    {
        Buffer out(FramesFor(0.2), 0.0);
        // The noise burst is the body of the snap at a fixed 2.5 level; v only moves its band
        // centre and the click.
        Synth::AddNoise(out, random, {Biquad::BandPass(1800.0 + 900.0 * v, 1.5)}, {0.0003, 0.018}, 2.5);
        Synth::AddPartials(out, {{1850.0, 0.3, 0.02}}, 0.0002);
        Synth::AddClick(out, random, {Biquad::HighPass(4000.0)}, {0.0001, 0.0006}, 1.2 * v);
        Synth::FadeEnd(out, 0.3);
        return Sound(out);
    }
}
