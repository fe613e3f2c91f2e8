/*
 * Builds each acoustic drum voice by layering Synth calls into a Buffer sized by
 * FramesFor(length), then returns it as a Sound. Bodies come from tuned modes or partials; wires,
 * beaters and sticks come from filtered noise and clicks. Saturation, a velocity-dependent
 * low-pass and a room or fade finish each voice. Velocity v scales almost every level, decay and
 * cutoff, so one set of params yields a range of strokes. All randomness comes from the caller's
 * Random, which each call advances, so the same seed and call order reproduce the same sounds.
 */
#include "data/generator/AcousticVoices.h"

#include "data/generator/Biquad.h"
#include "data/generator/Fx.h"
#include "data/generator/SmallRoom.h"
#include "data/generator/Synth.h"

#include <cmath>

using Synth::Buffer;

namespace AcousticVoices
{
    namespace
    {
        // Shared finish for the kit pieces that sit in the room. FadeEnd always runs, and a wet
        // level of zero or below skips the SmallRoom entirely, leaving only the fade.
        void Room(Buffer& out, double wet)
        {
            // The dry sound dies away before the room's tail takes over.
            Synth::FadeEnd(out, 0.25);
            if (wet <= 0.0)
                return;
            SmallRoom room(1.0, 0.72, 0.4);
            room.Apply(out, wet, 0.35);
        }

        // Membrane modes of a drum head (ratios of a circular membrane).
        std::vector<Synth::Mode> HeadModes(double tau, double overtones)
        {
            // The first ratio is the fundamental at full level. `overtones` scales only the upper
            // five modes, and each higher mode decays faster: tau 0.3 gives the top mode 0.09 s.
            return {{1.0, 1.0, tau},
                    {1.593, 0.5 * overtones, tau * 0.6},
                    {2.135, 0.35 * overtones, tau * 0.45},
                    {2.295, 0.28 * overtones, tau * 0.4},
                    {2.653, 0.2 * overtones, tau * 0.33},
                    {2.917, 0.15 * overtones, tau * 0.3}};
        }
    }

    Sound Kick(const KickParams& params, double v, Random& random)
    {
        Buffer out(FramesFor(params.length), 0.0);
        // Harder hits ring longer: v 0 keeps 70% of params.tau, and v 1 gives 105%.
        const double tau = params.tau * (0.7 + 0.35 * v);
        // The glide starts above params.hz by a share of (bend - 1) that grows with v, then falls
        // to hz. With hz 50 and bend 2 it starts at 70 Hz for v 0 and at 100 Hz for v 1.
        const double startHz = params.hz * (1.0 + (params.bend - 1.0) * (0.4 + 0.6 * v));
        Synth::AddGlide(out, startHz, params.hz, 0.03, {0.0015, tau}, 1.0);
        Synth::AddModes(out, params.hz, {{1.51, 0.14, tau * 0.3}, {2.22, 0.07, tau * 0.18}},
                        {1.0 + 0.2 * v, 0.02}, 0.001);
        // The shell's knock, which gives the kick its body in the low mids.
        Synth::AddNoise(out, random, {Biquad::BandPass(320.0, 1.2)}, {0.001, 0.035}, 0.5 * (0.5 + 0.5 * v));
        // The beater: a felt thud, and a click that gets brighter and louder with force.
        Synth::AddClick(out, random, {Biquad::LowPass(700.0)}, {0.0006, 0.007}, 2.0 * (0.4 + 0.6 * v));
        // The bright click's centre moves from 1600 Hz to 4400 Hz with v. Its level follows v to
        // the 1.5, so soft strokes carry little of it: v 0.25 gives about 0.21 of params.beater.
        Synth::AddClick(out, random, {Biquad::BandPass(1600.0 + 2800.0 * v, 0.8), Biquad::HighPass(600.0)},
                        {0.0003, 0.002 + 0.002 * v}, params.beater * (0.1 + 0.9 * std::pow(v, 1.5)));
        Fx::Saturate(out, params.drive * (0.3 + 0.7 * v));
        // Closing cutoff runs from 1800 Hz at v 0 to 10800 Hz at v 1.
        Synth::Filter(out, {Biquad::LowPass(1800.0 + 9000.0 * std::pow(v, 1.4), 0.6)});
        Room(out, params.room);
        return Sound(out);
    }

    Sound Snare(const SnareParams& params, double v, Random& random)
    {
        Buffer out(FramesFor(params.length), 0.0);
        const double toneTau = params.toneTau * (0.75 + 0.4 * v);
        // Overtone level runs from 0.7 to 1.2 with v, so hard hits bring the head's upper modes
        // forward.
        Synth::AddModes(out, params.hz, HeadModes(toneTau, 0.7 + 0.5 * v), {1.05 + 0.08 * v, 0.012}, 0.0008);
        // Wires: a buzz that follows the head, wider and brighter on a hard hit.
        Synth::AddNoise(out, random,
                        {Biquad::HighPass(1400.0), Biquad::LowPass(4000.0 + 7000.0 * std::pow(v, 1.2)),
                         Biquad::Peak(5200.0, 1.0, 3.0)},
                        {0.0015, params.wireTau * (0.7 + 0.5 * v)}, params.wires, 0.001);
        // A second, mid-band wire layer at 60% of params.wires dies in half the wire decay,
        // thickening only the start of the buzz.
        Synth::AddNoise(out, random, {Biquad::BandPass(2200.0, 0.8)}, {0.001, params.wireTau * 0.5}, params.wires * 0.6,
                        0.001);
        // The stick's tip on the head.
        Synth::AddClick(out, random, {Biquad::HighPass(2000.0), Biquad::Peak(6000.0, 0.8, 4.0)}, {0.0002, 0.0018},
                        3.0 * std::pow(v, 1.5));
        if (params.rimshot)
        {
            // These rim partials have fixed pitches, independent of params.hz. They are added only
            // for a rimshot, together with a sharper click scaled by v.
            Synth::AddPartials(out, {{920.0, 0.55, 0.05}, {2140.0, 0.4, 0.035}, {3810.0, 0.3, 0.022}, {5230.0, 0.2, 0.015}},
                               0.0003);
            Synth::AddClick(out, random, {Biquad::BandPass(3000.0, 0.7)}, {0.0001, 0.0015}, 4.0 * v);
        }
        // Saturation depends on velocity alone, from 0.8 at v 0 up to 2.4 at v 1.
        Fx::Saturate(out, 0.8 + 1.6 * v);
        Synth::Filter(out, {Biquad::LowPass(4000.0 + 8000.0 * std::pow(v, 1.3), 0.6)});
        Room(out, params.room);
        return Sound(out);
    }

    // A fixed 0.3 s voice: rim partials plus a quiet 200 Hz head pair. It takes no params struct,
    // so only velocity and room vary it.
    Sound SideStick(double v, Random& random, double room)
    {
        Buffer out(FramesFor(0.3), 0.0);
        Synth::AddPartials(out,
                           {{505.0, 0.9, 0.03, 0.3}, {1190.0, 0.6, 0.022, 1.1}, {1935.0, 0.35, 0.016, 2.0},
                            {2870.0, 0.25, 0.011, 0.7}},
                           0.0004);
        Synth::AddModes(out, 200.0, {{1.0, 0.35, 0.045}, {1.593, 0.15, 0.03}}, {1.03, 0.01}, 0.001);
        Synth::AddClick(out, random, {Biquad::HighPass(2500.0), Biquad::LowPass(7000.0 + 8000.0 * v)},
                        {0.0001, 0.0012}, 2.0 * (0.4 + 0.6 * v));
        Fx::Saturate(out, 0.5 + v);
        Synth::Filter(out, {Biquad::LowPass(4000.0 + 10000.0 * v, 0.6)});
        Room(out, room);
        return Sound(out);
    }

    Sound Tom(const TomParams& params, double v, Random& random)
    {
        Buffer out(FramesFor(params.length), 0.0);
        const double tau = params.tau * (0.75 + 0.35 * v);
        Synth::AddModes(out, params.hz, HeadModes(tau, 0.55 + 0.35 * v), {1.04 + 0.12 * v, 0.045}, 0.001);
        Synth::AddClick(out, random, {Biquad::BandPass(2400.0, 0.7)}, {0.0002, 0.003}, 1.5 * std::pow(v, 1.3));
        // The low thud stays at level 1.0 whatever the velocity, so soft tom hits keep their body.
        Synth::AddClick(out, random, {Biquad::LowPass(500.0)}, {0.0005, 0.01}, 1.0);
        Fx::Saturate(out, 0.4 + v);
        Synth::Filter(out, {Biquad::LowPass(2000.0 + 8000.0 * std::pow(v, 1.3), 0.6)});
        Room(out, params.room);
        return Sound(out);
    }

    Sound HiHat(const HatParams& params, double v, Random& random)
    {
        Buffer out(FramesFor(params.length), 0.0);
        const bool open = params.kind == HatKind::kOpen;
        // Open hats scale their decay from 0.8 to 1.1 with v; closed and pedal hats scale it from
        // 0.7 to 1.2.
        const double tau = params.tau * (open ? 0.8 + 0.3 * v : 0.7 + 0.5 * v);
        // Pressed together the plates are damped and hiss; open they ring.
        Synth::AddPartials(out, Synth::Metal(random, 80, 2800.0, 15500.0, tau * (open ? 1.2 : 0.8), 0.3, 0.1),
                           0.0004);
        Synth::AddNoise(out, random, {Biquad::HighPass(5000.0), Biquad::Peak(9500.0, 0.9, 4.0)}, {0.0004, tau * 0.8},
                        open ? 0.4 : 0.6);
        // The tip of the stick, and the plates meeting (the "chick" of the pedal).
        Synth::AddClick(out, random, {Biquad::HighPass(6000.0)}, {0.0001, 0.0012}, 1.5 * std::pow(v, 1.5));
        // Closed and pedal hats both get the plates' low chick. The pedal's is over three times
        // louder (2.5 against 0.8).
        if (params.kind != HatKind::kOpen)
            Synth::AddClick(out, random, {Biquad::BandPass(1300.0, 1.2)}, {0.0008, 0.006},
                            params.kind == HatKind::kPedal ? 2.5 : 0.8);
        // Only the open hat gets a 6.5 Hz wobble of up to 12%, whose depth fades with a 0.3 s time
        // constant.
        if (open)
            Synth::Shape(out, [](double t) { return 1.0 + 0.12 * std::sin(2.0 * M_PI * 6.5 * t) * std::exp(-t / 0.3); });
        // Cutoff is scaled by brightness after velocity: v 1 and brightness 1 give 16500 Hz.
        // TermsFor in Biquad clamps any value above 0.49 of the sample rate.
        const double lowPass = (6500.0 + 10000.0 * std::pow(v, 1.2)) * params.brightness;
        Synth::Filter(out, {Biquad::LowPass(lowPass, 0.6), Biquad::HighPass(350.0)});
        // Hats end with a plain fade and no room, unlike the drums.
        Synth::FadeEnd(out, 0.25);
        return Sound(out);
    }

    Sound Cymbal(const CymbalParams& params, double v, Random& random)
    {
        const std::size_t frames = FramesFor(params.length);
        const double tau = params.tau * (0.8 + 0.3 * v);
        // One plate's partials; the right channel hears them slightly detuned and in other phases.
        const std::vector<Synth::Partial> plate = Synth::Metal(random, 260, params.lowHz, 16000.0, tau, 0.45, -0.15);
        Buffer channels[2];
        for (int c = 0; c < 2; ++c)
        {
            Buffer out(frames, 0.0);
            std::vector<Synth::Partial> partials = plate;
            // Only the right channel's partials are altered; the left keeps the plate's own
            // pitches and phases. Each channel's noise and clicks also draw fresh values from
            // random, so the two sides differ there too.
            if (c == 1)
                for (auto& p : partials)
                {
                    p.hz *= 1.0 + 0.003 * random.Bipolar();
                    p.phase = random.Range(0.0, 2.0 * M_PI);
                }
            Synth::AddPartials(out, partials, 0.0015);
            // Bell partials have fixed pitches. The right channel's fourth value is 1 higher than
            // the left's for each partial, so the two sides are offset.
            if (params.bell > 0.0)
                Synth::AddPartials(out,
                                   {{640.0, 0.35 * params.bell, 1.6, 0.2 + c}, {1517.0, 0.25 * params.bell, 1.1, 1.3 + c},
                                    {2317.0, 0.18 * params.bell, 0.8, 0.5 + c}, {3315.0, 0.12 * params.bell, 0.6, 2.2 + c}},
                                   0.0005);
            // The stick's ping: a bright, short-lived cluster that marks each stroke.
            if (params.ping > 0.0)
            {
                // The ping is drawn anew for each channel, so left and right get different
                // clusters. Its amplitude scale runs from 0.75 * ping at v 0 to 1.5 * ping at v 1.
                std::vector<Synth::Partial> ping = Synth::Metal(random, 24, 2800.0, 6500.0, 0.12, 0.0, 0.0);
                for (auto& p : ping)
                    p.amplitude *= 1.5 * params.ping * (0.5 + 0.5 * v);
                Synth::AddPartials(out, ping, 0.0003);
            }
            Synth::AddNoise(out, random, {Biquad::BandPass(5500.0, 0.5)}, {0.002, 0.5 * tau}, params.wash * 0.3);
            // The impact: a burst of noise as the stick meets the metal.
            Synth::AddNoise(out, random, {Biquad::HighPass(2000.0)}, {0.0002, 0.012}, params.wash * 0.5 * v);
            Synth::AddClick(out, random, {Biquad::HighPass(4000.0)}, {0.0001, 0.0015}, 3.0 * std::pow(v, 1.5));
            // Struck, the whole plate first sounds louder than it settles to ring: most
            // marked on a ride, whose strokes must stand out of its wash.
            const double accent = (1.0 + params.ping) * (0.5 + 0.5 * v);
            // At t 0 the factor is 1 + accent. A crash (ping 0) at v 1 starts at 2 and a ride with
            // ping 1 starts at 3. Both settle toward 1 with a 0.08 s time constant.
            Synth::Shape(out, [accent](double t) { return 1.0 + accent * std::exp(-t / 0.08); });
            const double lowPass = (5000.0 + 10000.0 * std::pow(v, 1.2)) * params.brightness;
            Synth::Filter(out, {Biquad::LowPass(lowPass, 0.6), Biquad::HighPass(250.0)});
            Synth::FadeEnd(out, 0.3);
            channels[c] = out;
        }
        return Sound(channels[0], channels[1]);
    }

    Sound Clap(const ClapParams& params, double v, Random& random)
    {
        Buffer out(FramesFor(params.length), 0.0);
        // The hands' resonance moves from 85% to 115% of params.hz with v.
        const double hz = params.hz * (0.85 + 0.3 * v);
        const double amplitudes[] = {0.8, 0.95, 0.85, 1.0};
        double at = 0.0;
        for (double amplitude : amplitudes)
        {
            Synth::AddNoise(out, random, {Biquad::BandPass(hz, 1.1), Biquad::HighPass(600.0)}, {0.0003, 0.0035},
                            amplitude * 2.5, at);
            // The four claps are spaced by gaps of 8 to 10.5 ms, so after the loop `at` holds all
            // four gaps, 32 to 42 ms.
            at += random.Range(0.008, 0.0105);
        }
        // Pulling back 9 ms starts the tail within about a millisecond of the last clap's start
        // (its final gap of 8 to 10.5 ms minus 9). The tail therefore grows out of that clap
        // rather than following a gap.
        at -= 0.009;
        Synth::AddNoise(out, random, {Biquad::BandPass(hz * 1.05, 0.9), Biquad::HighPass(600.0)},
                        {0.0005, params.tailTau * (0.8 + 0.4 * v)}, 1.4, at);
        // A bright burst at time zero whose level scales with v, so it is absent on the softest
        // hits.
        Synth::AddNoise(out, random, {Biquad::HighPass(3500.0)}, {0.0003, 0.02}, 0.4 * v, 0.0);
        Synth::Filter(out, {Biquad::LowPass(5000.0 + 5000.0 * v, 0.6)});
        Room(out, params.room);
        return Sound(out);
    }

    Sound Tambourine(double v, Random& random)
    {
        Buffer out(FramesFor(0.7), 0.0);
        // One set of jingle partials is reused for all three clashes, so they ring at the same
        // pitches with fresh phases each time.
        const std::vector<Synth::Partial> jingles = Synth::Metal(random, 40, 4200.0, 12500.0, 0.18, 0.6, 0.0);
        // The jingles clash a few times as the frame is struck.
        const double hits[] = {0.0, 0.0045, 0.011};
        const double levels[] = {1.0, 0.7, 0.45};
        // Clashes fall at 0, 4.5 and 11 ms plus a small jitter from random. Their levels are 100%,
        // 70% and 45% of the first, each also scaled by 0.6 to 1 with v.
        for (int i = 0; i < 3; ++i)
        {
            std::vector<Synth::Partial> clash = jingles;
            for (auto& p : clash)
            {
                p.amplitude *= levels[i] * (0.6 + 0.4 * v);
                p.phase = random.Range(0.0, 2.0 * M_PI);
            }
            Synth::AddPartials(out, clash, 0.0005, hits[i] + 0.001 * random.Uniform());
        }
        // Noise and frame knock are not scaled by velocity; only the closing cutoff is, from 9000
        // to 17000 Hz.
        Synth::AddNoise(out, random, {Biquad::HighPass(6000.0)}, {0.0005, 0.05}, 0.3);
        Synth::AddClick(out, random, {Biquad::BandPass(900.0, 1.0)}, {0.0005, 0.006}, 1.2);
        Synth::Filter(out, {Biquad::LowPass(9000.0 + 8000.0 * v, 0.6), Biquad::HighPass(400.0)});
        Synth::FadeEnd(out, 0.25);
        return Sound(out);
    }
}
