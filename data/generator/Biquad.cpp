/*
 * Second-order filters built by factory functions from a cutoff or centre frequency and a q. All
 * factories share TermsFor, and the constructor divides every coefficient by a0, so Process never
 * needs it. Process keeps two state values, fZ1 and fZ2. Run clears them first, so each buffer is
 * filtered as if it started from silence.
 */
#include "data/generator/Biquad.h"

#include "data/generator/Sound.h"

#include <algorithm>
#include <cmath>

namespace
{
    struct Terms
    {
        double cosine;
        double alpha;
    };

    Terms TermsFor(double hz, double q)
    {
        // Clamping keeps the frequency between 5 Hz and just under half the sample rate, so w0
        // stays below pi for any requested frequency.
        const double limited = std::clamp(hz, 5.0, 0.49 * kSampleRate);
        const double w0 = 2.0 * M_PI * limited / kSampleRate;
        return Terms{std::cos(w0), std::sin(w0) / (2.0 * q)};
    }
}

Biquad::Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
    : fB0(b0 / a0), fB1(b1 / a0), fB2(b2 / a0), fA1(a1 / a0), fA2(a2 / a0)
{
}

Biquad Biquad::LowPass(double hz, double q)
{
    const Terms t = TermsFor(hz, q);
    return Biquad((1.0 - t.cosine) / 2.0, 1.0 - t.cosine, (1.0 - t.cosine) / 2.0, 1.0 + t.alpha, -2.0 * t.cosine,
                  1.0 - t.alpha);
}

Biquad Biquad::HighPass(double hz, double q)
{
    const Terms t = TermsFor(hz, q);
    return Biquad((1.0 + t.cosine) / 2.0, -(1.0 + t.cosine), (1.0 + t.cosine) / 2.0, 1.0 + t.alpha,
                  -2.0 * t.cosine, 1.0 - t.alpha);
}

Biquad Biquad::BandPass(double hz, double q)
{
    const Terms t = TermsFor(hz, q);
    return Biquad(t.alpha, 0.0, -t.alpha, 1.0 + t.alpha, -2.0 * t.cosine, 1.0 - t.alpha);
}

Biquad Biquad::Peak(double hz, double q, double gainDb)
{
    const Terms t = TermsFor(hz, q);
    // gainDb / 40 gives the square root of the linear gain: 6 dB makes a about 1.41, boosting the
    // centre by roughly a squared, about 2.
    const double a = std::pow(10.0, gainDb / 40.0);
    return Biquad(1.0 + t.alpha * a, -2.0 * t.cosine, 1.0 - t.alpha * a, 1.0 + t.alpha / a, -2.0 * t.cosine,
                  1.0 - t.alpha / a);
}

Biquad Biquad::HighShelf(double hz, double q, double gainDb)
{
    const Terms t = TermsFor(hz, q);
    const double a = std::pow(10.0, gainDb / 40.0);
    const double root = 2.0 * std::sqrt(a) * t.alpha;
    return Biquad(a * ((a + 1.0) + (a - 1.0) * t.cosine + root), -2.0 * a * ((a - 1.0) + (a + 1.0) * t.cosine),
                  a * ((a + 1.0) + (a - 1.0) * t.cosine - root), (a + 1.0) - (a - 1.0) * t.cosine + root,
                  2.0 * ((a - 1.0) - (a + 1.0) * t.cosine), (a + 1.0) - (a - 1.0) * t.cosine - root);
}

double Biquad::Process(double x)
{
    // Transposed direct form II.
    const double y = fB0 * x + fZ1;
    // fZ1 must be rebuilt before fZ2 is overwritten, because it needs the old fZ2. Swapping the
    // two lines would feed the new value back one sample early.
    fZ1 = fB1 * x - fA1 * y + fZ2;
    fZ2 = fB2 * x - fA2 * y;
    return y;
}

void Biquad::Run(std::vector<double>& buffer)
{
    // Because of this reset, calling Run twice on one filter gives the same output, and no state
    // from an earlier buffer leaks into this one.
    Reset();
    for (double& x : buffer)
        x = Process(x);
}

void Biquad::Reset()
{
    fZ1 = fZ2 = 0.0;
}
