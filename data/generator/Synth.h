#pragma once

#include "data/generator/Biquad.h"
#include "data/generator/Random.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <vector>

// Building blocks of the drum voices: oscillators, struck modes, partial banks, noise and
// envelopes, all adding into plain sample buffers at the factory rate.
namespace Synth
{
    using Buffer = std::vector<double>;

    // Seconds at frame `frame`.
    double TimeAt(std::size_t frame);

    // A linear attack of `attack` seconds, then an exponential decay with time constant `tau`.
    struct Decay
    {
        double attack;
        double tau;
        double At(double t) const;
    };

    // A pitch that starts `amount` (a ratio above 1) high and falls back to 1 with time constant `time`.
    struct Bend
    {
        double amount;
        double time;
        double At(double t) const;
    };

    // One vibrating mode of a struck object, relative to a fundamental.
    struct Mode
    {
        double ratio;
        double amplitude;
        double tau;
    };

    // A free-running damped sinusoid.
    struct Partial
    {
        double hz;
        double amplitude;
        double tau;
        double phase = 0.0;
    };

    // Adds the modes of a struck body at `hz`, all bent by `bend`, starting `delay` seconds in.
    void AddModes(Buffer& out, double hz, const std::vector<Mode>& modes, const Bend& bend, double attack,
                  double delay = 0.0);

    // Adds a sine that falls from `startHz` towards `endHz` with time constant `glide`.
    void AddGlide(Buffer& out, double startHz, double endHz, double glide, const Decay& decay, double amplitude,
                  double delay = 0.0);

    // Adds a bank of damped sinusoids (cheap enough for hundreds of partials).
    void AddPartials(Buffer& out, const std::vector<Partial>& partials, double attack, double delay = 0.0);

    // A cloud of inharmonic partials for metal (plates, cymbals, jingles): `count`
    // frequencies spread log-uniformly over [lowHz, highHz), random phases and amplitudes
    // tilted by `tilt` (amplitude ~ (f / 1 kHz)^tilt), decaying with time constant
    // `tau` at 1 kHz, faster above by `damping` (tau ~ (1 kHz / f)^damping).
    std::vector<Partial> Metal(Random& random, int count, double lowHz, double highHz, double tau, double damping,
                               double tilt);

    // Adds band-limited square waves of equal amplitude.
    void AddSquares(Buffer& out, const std::vector<double>& hz, double amplitude);

    // White noise of `frames` frames.
    Buffer Noise(std::size_t frames, Random& random);

    // Noise through `filters`, shaped by `decay`, added at `amplitude` from `delay` seconds in.
    void AddNoise(Buffer& out, Random& random, std::initializer_list<Biquad> filters, const Decay& decay,
                  double amplitude, double delay = 0.0);

    // Noise shaped by `decay` first and filtered after, so the filters ring like a struck body.
    void AddClick(Buffer& out, Random& random, std::initializer_list<Biquad> filters, const Decay& decay,
                  double amplitude, double delay = 0.0);

    // Multiplies by an envelope given as a function of time.
    void Shape(Buffer& buffer, const std::function<double(double)>& envelope);

    // Runs the filters over the buffer one after the other.
    void Filter(Buffer& buffer, std::initializer_list<Biquad> filters);

    // Fades the last `share` of the buffer out to silence (raised cosine).
    void FadeEnd(Buffer& buffer, double share);

    // Adds `from` times `gain` into `out`, from frame `offset`.
    void Mix(Buffer& out, const Buffer& from, double gain, std::size_t offset = 0);
}
