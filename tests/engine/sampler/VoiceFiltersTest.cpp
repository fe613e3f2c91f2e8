/*
 * Checks the sampler's voice filters against formulas and hand-traced recurrences. The
 * parameterized suite sets up the multimode filter for each mode and rebuilds the cookbook biquad
 * twice: once from the filter's own fast sine, cosine and root, and once from exact ones. It then
 * compares both with magnitudes taken from a DFT of the filter's impulse response. The other tests
 * cover control scaling, clipping of offsets, the 64-frame cutoff glide, stereo against
 * per-channel processing, the simple low pass recurrence and its copies, and resonant tails that
 * must end in exact zeros.
 */
#include "engine/sampler/AMultiModeFilter.h"
#include "engine/sampler/AStereoMultiModeFilter.h"
#include "engine/sampler/LowPassFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using D2Urod::AMultiModeFilter;
using D2Urod::AStereoMultiModeFilter;
using D2Urod::LowPassFilter;

namespace
{
    const double kTwoPi = 6.283185307179586;

    // |H| of a biquad at frequency f.
    double Magnitude(const double b[3], const double a[3], double f, double rate)
    {
        // z1 is e^(−jω) with ω = 2πf/rate; for f = rate/4 it is −j and z2 is −1.
        const std::complex<double> z1 = std::polar(1.0, -kTwoPi * f / rate);
        const std::complex<double> z2 = z1 * z1;
        // a[0] is not normalized away, since dividing numerator by denominator cancels it.
        return std::abs((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2));
    }

    // The Audio EQ Cookbook biquad for a mode, from the sine and cosine of w0 and the square
    // root of A.
    void Cookbook(int mode, double s, double c, double q, double gainDb, bool fastRoot, double b[3], double a[3])
    {
        // A = 10^(gain/40), so the shelf or peak amplitude A² matches gainDb; for 15 dB, A ≈ 2.371
        // and A² ≈ 5.62.
        const double A = std::pow(10.0, gainDb / 40.0);
        const double alpha = s / (2.0 * q);
        // The float fastsqrt is coarse (fastsqrt(2) is 1.5, as tested below), so this path
        // reproduces the filter's own rounding, not the exact cookbook.
        const double root = fastRoot ? D2Urod::fastsqrt(static_cast<float>(A)) : std::sqrt(A);
        const double beta = 2.0 * root * alpha;
        switch (mode)
        {
        case AMultiModeFilter::kLowPass:
            b[0] = (1 - c) / 2; b[1] = 1 - c; b[2] = (1 - c) / 2;
            a[0] = 1 + alpha; a[1] = -2 * c; a[2] = 1 - alpha;
            break;
        case AMultiModeFilter::kHighPass:
            b[0] = (1 + c) / 2; b[1] = -(1 + c); b[2] = (1 + c) / 2;
            a[0] = 1 + alpha; a[1] = -2 * c; a[2] = 1 - alpha;
            break;
        case AMultiModeFilter::kBandPass:
            b[0] = s / 2; b[1] = 0; b[2] = -s / 2;
            a[0] = 1 + alpha; a[1] = -2 * c; a[2] = 1 - alpha;
            break;
        case AMultiModeFilter::kNotch:
            b[0] = 1; b[1] = -2 * c; b[2] = 1;
            a[0] = 1 + alpha; a[1] = -2 * c; a[2] = 1 - alpha;
            break;
        case AMultiModeFilter::kHighShelf:
            b[0] = A * ((A + 1) + (A - 1) * c + beta);
            b[1] = -2 * A * ((A - 1) + (A + 1) * c);
            b[2] = A * ((A + 1) + (A - 1) * c - beta);
            a[0] = (A + 1) - (A - 1) * c + beta;
            a[1] = 2 * ((A - 1) - (A + 1) * c);
            a[2] = (A + 1) - (A - 1) * c - beta;
            break;
        case AMultiModeFilter::kLowShelf:
            b[0] = A * ((A + 1) - (A - 1) * c + beta);
            b[1] = 2 * A * ((A - 1) - (A + 1) * c);
            b[2] = A * ((A + 1) - (A - 1) * c - beta);
            a[0] = (A + 1) + (A - 1) * c + beta;
            a[1] = -2 * ((A - 1) + (A + 1) * c);
            a[2] = (A + 1) + (A - 1) * c - beta;
            break;
        case AMultiModeFilter::kPeaking:
            b[0] = 1 + alpha * A; b[1] = -2 * c; b[2] = 1 - alpha * A;
            a[0] = 1 + alpha / A; a[1] = -2 * c; a[2] = 1 - alpha / A;
            break;
        }
    }

    // |H| at f measured from the filter's impulse response.
    double MeasuredMagnitude(AMultiModeFilter filter, double f, double rate)
    {
        // A one-bin DFT of a truncated impulse response approximates |H| only once the response
        // has decayed well within these 2^16 samples.
        std::vector<float> h(1 << 16, 0.0f);
        h[0] = 1.0f;
        // filter is a by-value parameter, so this processing runs on the parameter and not on the
        // caller's object.
        filter.Process(h.data(), static_cast<int>(h.size()));
        std::complex<double> sum = 0.0;
        for (size_t n = 0; n < h.size(); ++n)
            sum += static_cast<double>(h[n]) * std::polar(1.0, -kTwoPi * f / rate * static_cast<double>(n));
        return std::abs(sum);
    }

    struct ResponseCase
    {
        int mode;
        float frequencyControl;   // 0 … 1, scaled to 20000 × x²
        float secondControl;      // Q in modes 1 to 4, gain in modes 5 to 7
        // The expected values are computed independently: Q = 0.5 + 9.5·x in modes 1 to 4 (0.1 →
        // 1.45), and 0.5 for shelves and peaking. The shown gain cases fit 30·x − 15 (0.8 → 9 dB).
        double q;                 // what the controls scale to
        double gainDb;
        float rate;
    };

    // Empty fixture, present only so the cases can be parameterized.
    class FilterResponseTest : public ::testing::TestWithParam<ResponseCase>
    {
    };
}

TEST_P(FilterResponseTest, MatchesTheCookbookBiquad)
{
    const ResponseCase& t = GetParam();
    AMultiModeFilter filter;
    filter.SetSampleRate(t.rate);
    filter.SetMode(t.mode);
    filter.SetInitialParams(t.frequencyControl, t.secondControl);
    // f0 is read back from the filter, so the response check does not depend on the frequency
    // scaling.
    const double f0 = filter.GetFrequency();
    // ASSERT stops the case early if control scaling differs, since the biquad comparison would
    // then be meaningless.
    ASSERT_FLOAT_EQ(filter.GetQ(), static_cast<float>(t.q));
    ASSERT_FLOAT_EQ(filter.GetGain(), static_cast<float>(t.gainDb));

    // The coefficients follow the cookbook from the filter's fast sine, cosine and root...
    const float w0 = static_cast<float>(f0 * kTwoPi / t.rate);
    float s, c;
    D2Urod::fastsincos(w0, s, c);
    double b[3], a[3];
    Cookbook(t.mode, s, c, t.q, t.gainDb, true, b, a);
    // ...which stay close to the exact ones.
    double be[3], ae[3];
    // These are the exact coefficients, checked below with a looser tolerance.
    Cookbook(t.mode, std::sin(w0), std::cos(w0), t.q, t.gainDb, false, be, ae);

    for (double ratio : {0.25, 0.5, 1.0, 2.0, 4.0})
    {
        const double f = f0 * ratio;
        // Probes at or above Nyquist are skipped, since the DFT there would alias.
        if (f >= t.rate / 2.0)
            continue;
        const double expected = Magnitude(b, a, f, t.rate);
        const double measured = MeasuredMagnitude(filter, f, t.rate);
        // The tolerance grows with magnitudes above 1: a +15 dB peak of about 5.62 gets roughly
        // 1.1e-3.
        EXPECT_NEAR(measured, expected, 2e-4 * std::max(1.0, expected)) << "f = " << f;
        const double exact = Magnitude(be, ae, f, t.rate);
        // The 0.6 floor gives stopband and notch probes an absolute 0.018 margin rather than a
        // vanishing relative one.
        EXPECT_NEAR(measured, exact, 0.03 * std::max(0.6, exact)) << "f = " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FilterResponseTest,
    ::testing::Values(
        // 20000 × 0.2236068² ≈ 1000 Hz; Q control 0.0217 ≈ 0.7063
        ResponseCase{AMultiModeFilter::kLowPass, 0.2236068f, 0.0217f, 0.5 + 9.5 * 0.0217f, 0.0, 44100.0f},
        ResponseCase{AMultiModeFilter::kLowPass, 0.2236068f, 0.0217f, 0.5 + 9.5 * 0.0217f, 0.0, 48000.0f},
        ResponseCase{AMultiModeFilter::kHighPass, 0.5f, 0.1f, 1.45, 0.0, 44100.0f},
        ResponseCase{AMultiModeFilter::kBandPass, 0.3f, 0.5f, 5.25, 0.0, 44100.0f},
        ResponseCase{AMultiModeFilter::kNotch, 0.4f, 0.2f, 2.4, 0.0, 96000.0f},
        ResponseCase{AMultiModeFilter::kHighShelf, 0.4f, 0.8f, 0.5, 9.0, 44100.0f},
        ResponseCase{AMultiModeFilter::kLowShelf, 0.2f, 0.2f, 0.5, -9.0, 44100.0f},
        ResponseCase{AMultiModeFilter::kPeaking, 0.3f, 1.0f, 0.5, 15.0, 48000.0f}));

// at44 never gets SetSampleRate, so measuring it at 44100 relies on that being the default rate.
TEST(FilterResponseTest, TheCutoffFollowsTheSampleRate)
{
    // The same control gives the same frequency in Hz at any rate: at 48 kHz the response
    // at 1 kHz is the cookbook's for 48 kHz, not that of a filter computed for 44.1 kHz.
    AMultiModeFilter at44, at48;
    for (AMultiModeFilter* filter : {&at44, &at48})
    {
        filter->SetMode(AMultiModeFilter::kLowPass);
        // The parameters are set before the rate, so changing the rate afterwards must recompute
        // the coefficients.
        filter->SetInitialParams(0.2236068f, 0.0217f);
    }
    at48.SetSampleRate(48000.0f);
    const double cutoff = at48.GetFrequency();
    // For a cookbook low pass, |H| at f0 equals Q. Here Q = 0.5 + 9.5·0.0217 ≈ 0.706, which is why
    // the expected value is 0.7071.
    EXPECT_NEAR(MeasuredMagnitude(at44, cutoff, 44100.0), 0.7071, 0.01);
    EXPECT_NEAR(MeasuredMagnitude(at48, cutoff, 48000.0), 0.7071, 0.01);
}

TEST(LowPassFilterTest, PassesTheSignalAtFullCutoffWithoutResonance)
{
    LowPassFilter filter;
    std::vector<float> left = {0.5f, -0.25f, 1.0f, 0.0f, 0.125f};
    std::vector<float> right = {-1.0f, 0.75f, 0.0f, 0.5f, -0.5f};
    const std::vector<float> l0 = left, r0 = right;
    filter.ProcessStereo(left.data(), right.data(), 5);
    // EXPECT_EQ on vectors requires bit-exact output, not just near values.
    EXPECT_EQ(left, l0);
    EXPECT_EQ(right, r0);
}

TEST(LowPassFilterTest, RunsTheTwoStateRecurrencePerChannel)
{
    LowPassFilter filter;
    filter.SetCutoff(0.5f);
    filter.SetResonance(0.25f);
    std::vector<float> left = {1.0f, 1.0f, 1.0f};
    std::vector<float> right = {0.0f, 0.0f, 0.0f};
    filter.ProcessStereo(left.data(), right.data(), 3);
    // band = 0.25·band + 0.5·(x − low); low += 0.5·band
    float low = 0, band = 0;
    for (int i = 0; i < 3; ++i)
    {
        // Traced: step 0 gives band 0.5, low 0.25; step 1 gives band 0.5, low 0.5; step 2 gives
        // band 0.375, low 0.6875.
        band = 0.25f * band + 0.5f * (1.0f - low);
        low = low + 0.5f * band;
        EXPECT_FLOAT_EQ(left[i], low);
        // The right channel receives zeros, so any nonzero output would show state shared between
        // channels.
        EXPECT_FLOAT_EQ(right[i], 0.0f);
    }

    // A copy keeps the settings and starts from cleared states.
    LowPassFilter copy(filter);
    EXPECT_FLOAT_EQ(copy.GetCutoff(), 0.5f);
    std::vector<float> again = {1.0f};
    copy.ProcessMono(again.data(), 1);
    // 0.25 is the first step from zero states (band 0.5, low 0.25), so the copy cannot have
    // carried the original's states.
    EXPECT_FLOAT_EQ(again[0], 0.25f);
}

TEST(MultiModeFilterTest, ScalesControlValues)
{
    AMultiModeFilter filter;
    EXPECT_FLOAT_EQ(filter.ScaleFrequency(0.0f), 80.0f);
    EXPECT_FLOAT_EQ(filter.ScaleFrequency(1.0f), 20000.0f);
    // 0.5 mapping to 5000 = 20000·0.5² shows the square law between the endpoints.
    EXPECT_FLOAT_EQ(filter.ScaleFrequency(0.5f), 5000.0f);
    EXPECT_FLOAT_EQ(filter.ScaleQ(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(filter.ScaleQ(1.0f), 10.0f);
    EXPECT_FLOAT_EQ(filter.ScaleGain(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(filter.ScaleGain(1.0f), 15.0f);
    EXPECT_FLOAT_EQ(filter.ScaleGain(-1.0f), -15.0f);
}

TEST(MultiModeFilterTest, TheSecondParameterDependsOnTheMode)
{
    AMultiModeFilter lowPass;
    lowPass.SetMode(AMultiModeFilter::kLowPass);
    lowPass.SetParams(0.5f, 1.0f);
    EXPECT_FLOAT_EQ(lowPass.GetQ(), 10.0f);
    // In low pass the second control is Q, so the gain stays 0.
    EXPECT_FLOAT_EQ(lowPass.GetGain(), 0.0f);

    AMultiModeFilter lowShelf;
    lowShelf.SetMode(AMultiModeFilter::kLowShelf);
    lowShelf.SetParams(0.5f, 1.0f);
    EXPECT_FLOAT_EQ(lowShelf.GetQ(), 0.5f);
    // In low shelf the second control is gain, and Q stays fixed at 0.5.
    EXPECT_FLOAT_EQ(lowShelf.GetGain(), 15.0f);

    AMultiModeFilter off;
    off.SetParams(0.5f, 1.0f);
    // Without SetMode the parameters do not apply, and the filter reports 20 Hz and Q 0.
    EXPECT_FLOAT_EQ(off.GetFrequency(), 20.0f);
    EXPECT_FLOAT_EQ(off.GetQ(), 0.0f);
}

TEST(MultiModeFilterTest, OffsetsAreClippedAtTheTop)
{
    AMultiModeFilter filter;
    filter.SetMode(AMultiModeFilter::kLowPass);
    // sqrt(0.75) squared times 20000 gives 15000 Hz.
    filter.SetInitialParams(std::sqrt(15000.0f / 20000.0f), 0.0f);
    ASSERT_NEAR(filter.GetFrequency(), 15000.0f, 0.01f);
    // An offset of 1.0 would push past 20000 Hz, so it is clipped there. Both target and smoothed
    // frequency land on it because this is the initial offset.
    filter.OffsetInitialParams(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(filter.GetTargetFrequency(), 20000.0f);
    EXPECT_FLOAT_EQ(filter.GetSmoothedFrequency(), 20000.0f);
    // An offset input of 0 for Q still adds 0.5.
    EXPECT_FLOAT_EQ(filter.GetQOffset(), 0.5f);
}

TEST(MultiModeFilterTest, TheGainOffsetChangesNothing)
{
    AMultiModeFilter a, b;
    for (AMultiModeFilter* filter : {&a, &b})
    {
        filter->SetMode(AMultiModeFilter::kPeaking);
        filter->SetInitialParams(0.3f, 0.9f);
    }
    a.OffsetParams(0.1f, 0.0f, 0.0f);
    // Only the third argument differs, and the peaking responses must match exactly.
    b.OffsetParams(0.1f, 0.0f, 1.0f);
    EXPECT_DOUBLE_EQ(MeasuredMagnitude(a, 1800.0, 44100.0), MeasuredMagnitude(b, 1800.0, 44100.0));
}

TEST(MultiModeFilterTest, FastMathHelpers)
{
    EXPECT_EQ(D2Urod::fastsqrt(4.0f), 2.0f);
    EXPECT_EQ(D2Urod::fastsqrt(1.0f), 1.0f);
    // The approximation is exact at 1 and 4 but gives 1.5 for 2.
    EXPECT_EQ(D2Urod::fastsqrt(2.0f), 1.5f);
    float s, c;
    D2Urod::fastsincos(0.0f, s, c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(c, 0.99999988f);
    // EXPECT_FLOAT_EQ allows a few ulps, so this separately requires the cosine to stay strictly
    // below 1.
    EXPECT_LT(c, 1.0f);
}

TEST(StereoMultiModeFilterTest, AFreshFilterLeavesBothChannelsAlone)
{
    AStereoMultiModeFilter filter;
    std::vector<float> left = {0.5f, -0.5f, 0.25f};
    std::vector<float> right = {1.0f, 0.0f, -1.0f};
    const std::vector<float> l0 = left, r0 = right;
    filter.ProcessStereo(left.data(), right.data(), 3);
    EXPECT_EQ(left, l0);
    EXPECT_EQ(right, r0);
}

TEST(StereoMultiModeFilterTest, TheCutoffGlidesEverySixtyFourFramesAcrossCalls)
{
    AStereoMultiModeFilter filter;
    filter.SetMode(AMultiModeFilter::kLowPass);
    filter.SetInitialParams(0.2f, 0.2f);
    filter.OffsetParams(0.0f, 0.0f, 0.0f);   // first offset: no glide
    const float start = filter.Left().GetSmoothedFrequency();
    ASSERT_FLOAT_EQ(start, filter.Left().GetTargetFrequency());

    filter.OffsetParams(0.5f, 0.0f, 0.0f);   // later offsets move only the target
    const float target = filter.Left().GetTargetFrequency();
    ASSERT_GT(target, start);
    EXPECT_FLOAT_EQ(filter.Left().GetSmoothedFrequency(), start);

    std::vector<float> left(100, 0.0f), right(100, 0.0f);
    // The glide keeps a frame count across calls and moves the smoothed frequency 5% of the way to
    // the target every 64 frames.
    filter.ProcessStereo(left.data(), right.data(), 100);   // 64 + 36: one step
    const float one = target * 0.05f + start * 0.95f;
    EXPECT_FLOAT_EQ(filter.Left().GetSmoothedFrequency(), one);
    EXPECT_FLOAT_EQ(filter.Right().GetSmoothedFrequency(), one);

    // 28 frames complete the pending 64, then another full 64 follows, and 8 frames are carried
    // over.
    filter.ProcessStereo(left.data(), right.data(), 100);   // 28 + 64 + 8: two steps
    const float two = target * 0.05f + one * 0.95f;
    const float three = target * 0.05f + two * 0.95f;
    EXPECT_FLOAT_EQ(filter.Left().GetSmoothedFrequency(), three);

    filter.ProcessMono(left.data(), 56);   // 56 more reach the next step in mono as well
    // The 8 carried frames plus 56 mono frames reach 64. The right channel's glide advances too,
    // even in mono processing.
    EXPECT_FLOAT_EQ(filter.Right().GetSmoothedFrequency(), target * 0.05f + three * 0.95f);
}

TEST(StereoMultiModeFilterTest, StereoProcessingEqualsEachChannelOnItsOwn)
{
    AStereoMultiModeFilter stereo;
    stereo.SetMode(AMultiModeFilter::kPeaking);
    stereo.SetInitialParams(0.3f, 0.8f);
    // The copies are taken before any processing, so they start from the same settings and states
    // as the stereo filter.
    AMultiModeFilter left = stereo.Left(), right = stereo.Right();
    std::vector<float> l(300), r(300);
    for (int i = 0; i < 300; ++i)
    {
        l[i] = std::sin(0.1f * i);
        r[i] = std::cos(0.37f * i);
    }
    std::vector<float> l2 = l, r2 = r;
    stereo.ProcessStereo(l.data(), r.data(), 300);
    left.Process(l2.data(), 300);
    right.Process(r2.data(), 300);
    // Outputs must be bit-identical, so stereo processing may not reorder or share any arithmetic
    // between channels.
    EXPECT_EQ(l, l2);
    EXPECT_EQ(r, r2);
}

TEST(FilterTailTest, ADecayingTailEndsInTrueSilence)
{
    // A resonant low pass rings after one loud block; fed silence it would keep its states
    // in denormal numbers forever. Its states are flushed to 0 instead, so the tail ends in
    // exact zeros.
    AStereoMultiModeFilter track;
    track.SetMode(AMultiModeFilter::kLowPass);
    // A low cutoff with high resonance gives a long ringing tail.
    track.SetInitialParams(0.05f, 0.9f);
    LowPassFilter lowPass;
    lowPass.SetCutoff(0.05f);
    lowPass.SetResonance(0.9f);
    std::vector<float> left(256, 0.9f);
    std::vector<float> right(256, -0.9f);
    lowPass.ProcessStereo(left.data(), right.data(), 256);
    track.ProcessStereo(left.data(), right.data(), 256);
    // This makes sure there is a nonzero tail to decay.
    EXPECT_NE(left[255], 0.0f);

    bool silent = false;
    // The loop allows up to 4000 blocks, about 1.02 million frames of silence.
    for (int block = 0; block < 4000 && !silent; ++block)
    {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        lowPass.ProcessStereo(left.data(), right.data(), 256);
        track.ProcessStereo(left.data(), right.data(), 256);
        for (float x : left)
            ASSERT_TRUE(x == 0.0f || std::fabs(x) >= 1e-30f) << "denormal at block " << block;
        // Silence counts only when every frame of both channels in one block is exactly zero.
        silent = std::all_of(left.begin(), left.end(), [](float x) { return x == 0.0f; })
            && std::all_of(right.begin(), right.end(), [](float x) { return x == 0.0f; });
    }
    EXPECT_TRUE(silent);
}
