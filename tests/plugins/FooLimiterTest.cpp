// foo_limiter, the compressor bus's plug-in, loaded from where the program finds it.
#include "engine/effects/LadspaControlPort.h"
#include "engine/effects/LadspaFX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using D2Urod::LadspaControlPort;
using D2Urod::LadspaFX;

namespace
{
    // Every test loads the plug-in from this one path.
    const std::string kPlugin = std::string(TANDOR_LADSPA_STAGE_DIR) + "/foo_limiter.so";

    // The fields are in the order in which the constructor sets the four controls.
    struct Settings
    {
        float inputGainDb;
        float maxLevelDb;
        float releaseTime;
        float releaseShape;
    };

    // One loaded, activated limiter with stereo buffers of its own.
    class Limiter
    {
    public:
        // If loading fails, fFx stays null, no controls are set and nothing is activated; callers
        // check with operator bool.
        explicit Limiter(long sampleRate, const Settings& settings = {0.0f, 0.0f, 0.3f, 0.5f})
            : fFx(LadspaFX::load(kPlugin, "foo_limiter", sampleRate))
        {
            if (!fFx)
                return;
            // All controls are set before activate.
            Set("Input gain (dB)", settings.inputGainDb);
            Set("Max level (dB)", settings.maxLevelDb);
            Set("Release time (s)", settings.releaseTime);
            Set("Linear/log release", settings.releaseShape);
            fFx->activate();
        }

        LadspaFX* operator->() const { return fFx.get(); }
        explicit operator bool() const { return fFx != nullptr; }

        // Matches ports by exact name and sets every match. A name that matches none changes
        // nothing and reports nothing.
        void Set(const std::string& name, float value)
        {
            for (LadspaControlPort* port : fFx->inputControlPorts)
            {
                if (port->sName == name)
                    port->fControlValue = value;
            }
        }

        // The latency is the first output control port's value; at() throws if the plug-in has
        // none.
        float Latency() const { return fFx->outputControlPorts.at(0)->fControlValue; }

        // Runs the whole signal through in blocks; the output replaces the input unless
        // separate output buffers are asked for.
        void Run(std::vector<float>& left, std::vector<float>& right, unsigned block, bool inPlace = true)
        {
            // Fixed block-sized buffers, reused for every block.
            std::vector<float> inL(block), inR(block), outL(block), outR(block);
            for (size_t start = 0; start < left.size(); start += block)
            {
                // The last block may be short: 30000 frames in blocks of 512 give 58 full blocks
                // and a last one of 304 frames.
                const auto frames = static_cast<unsigned>(std::min<size_t>(block, left.size() - start));
                std::copy_n(left.begin() + start, frames, inL.begin());
                std::copy_n(right.begin() + start, frames, inR.begin());
                // Ports are connected again for each block before processFX. In place, input and
                // output share the same buffers.
                if (inPlace)
                    fFx->connectAudioPorts(inL.data(), inR.data(), inL.data(), inR.data());
                else
                    fFx->connectAudioPorts(inL.data(), inR.data(), outL.data(), outR.data());
                fFx->processFX(frames);
                // Only the frames just processed are copied back.
                std::copy_n((inPlace ? inL : outL).begin(), frames, left.begin() + start);
                std::copy_n((inPlace ? inR : outR).begin(), frames, right.begin() + start);
            }
        }

    private:
        std::unique_ptr<LadspaFX> fFx;
    };

    // Loud material: a sine with bursts far over full scale and single-frame spikes.
    void LoudSignal(std::vector<float>& left, std::vector<float>& right, long sampleRate, unsigned seed)
    {
        // A fixed seed makes the signal, and so each test's result, repeatable.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> spike(-4.0f, 4.0f);
        for (size_t i = 0; i < left.size(); ++i)
        {
            const double t = static_cast<double>(i) / sampleRate;
            // One stretch of 2000 frames in three is at 3.0 amplitude (frames 2000 to 3999, 8000
            // to 9999 and so on); the rest are at 0.4.
            const float burst = (i / 2000) % 3 == 1 ? 3.0f : 0.4f;
            left[i] = burst * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * t));
            right[i] = burst * static_cast<float>(std::sin(2.0 * M_PI * 660.0 * t + 1.0));
            // Every 997th left frame and every 1499th right frame, frame 0 in both, is replaced by
            // a random value in [-4, 4).
            if (i % 997 == 0)
                left[i] = spike(random);
            if (i % 1499 == 0)
                right[i] = spike(random);
        }
    }

    float Ceiling(float db)
    {
        // Converts decibels to amplitude: 0 dB gives 1.0, -6 dB about 0.501 and -12 dB about
        // 0.251.
        return static_cast<float>(std::pow(10.0, db / 20.0));
    }
}

TEST(FooLimiterTest, HasTheBusTablesPortsInTheirOrder)
{
    // Loaded directly and never activated, since only the port description is read.
    std::unique_ptr<LadspaFX> fx(LadspaFX::load(kPlugin, "foo_limiter", 44100));
    ASSERT_NE(fx, nullptr) << kPlugin;
    EXPECT_EQ(fx->getInputAudioCount(), 2);
    EXPECT_EQ(fx->getOutputAudioCount(), 2);
    EXPECT_FALSE(fx->HasRunAdding());

    const std::vector<std::string> controls = {"Input gain (dB)", "Max level (dB)", "Release time (s)",
                                               "Linear/log release"};
    ASSERT_EQ(fx->inputControlPorts.size(), controls.size());
    for (size_t i = 0; i < controls.size(); ++i)
    {
        EXPECT_EQ(fx->inputControlPorts[i]->sName, controls[i]);
        // Each control input's port index equals its position, so these inputs precede every other
        // port.
        EXPECT_EQ(fx->inputControlPorts[i]->m_nPortIndex, i) << "control inputs come first, in the table's order";
    }
    ASSERT_EQ(fx->outputControlPorts.size(), 1u);
    EXPECT_EQ(fx->outputControlPorts[0]->sName, "latency");

    // The table's values lie inside the ports' ranges.
    const float values[] = {8.0f, -1.0f, 0.3f, 0.75f};
    for (size_t i = 0; i < controls.size(); ++i)
    {
        EXPECT_LE(fx->inputControlPorts[i]->fLowerBound, values[i]) << controls[i];
        EXPECT_GE(fx->inputControlPorts[i]->fUpperBound, values[i]) << controls[i];
    }
}

TEST(FooLimiterTest, NoSampleLeavesAboveTheCeiling)
{
    struct Case
    {
        long sampleRate;
        Settings settings;
        unsigned block;
    };
    // Block sizes from 1 to 4096 also test that splitting the signal lets no peak through.
    const Case cases[] = {
        {44100, {8.0f, -1.0f, 0.3f, 0.75f}, 512},   // the compressor bus's settings
        {44100, {20.0f, -30.0f, 0.01f, 0.0f}, 64},  // hardest: most gain, lowest ceiling, fastest release
        {48000, {0.0f, 0.0f, 2.0f, 1.0f}, 1},
        {96000, {12.0f, -6.0f, 0.05f, 0.5f}, 4096},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE("rate " + std::to_string(test.sampleRate) + ", ceiling " + std::to_string(test.settings.maxLevelDb));
        Limiter limiter(test.sampleRate, test.settings);
        ASSERT_TRUE(limiter);
        std::vector<float> left(30000), right(30000);
        LoudSignal(left, right, test.sampleRate, 7);
        limiter.Run(left, right, test.block);
        const float ceiling = Ceiling(test.settings.maxLevelDb);
        float peak = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        EXPECT_LE(peak, ceiling);
        // The peak must also reach above 90% of the ceiling, e.g. above about 0.802 for -1 dB.
        EXPECT_GT(peak, 0.9f * ceiling) << "loud material is limited, not silenced";
    }
}

TEST(FooLimiterTest, ACeilingLoweredWhileLoudFramesAreUnderWayStillHolds)
{
    // It starts with a 0 dB ceiling. The lower ceiling takes effect between the two runs, with the
    // limiter's state carried over.
    Limiter limiter(44100, {6.0f, 0.0f, 0.3f, 0.5f});
    ASSERT_TRUE(limiter);
    std::vector<float> left(20000), right(20000);
    LoudSignal(left, right, 44100, 3);
    std::vector<float> firstL(left.begin(), left.begin() + 10000), firstR(right.begin(), right.begin() + 10000);
    std::vector<float> secondL(left.begin() + 10000, left.end()), secondR(right.begin() + 10000, right.end());
    limiter.Run(firstL, firstR, 256);
    limiter.Set("Max level (dB)", -12.0f);
    limiter.Run(secondL, secondR, 256);
    const float ceiling = Ceiling(-12.0f);
    // Only the second part is checked, every frame against about 0.251.
    for (size_t i = 0; i < secondL.size(); ++i)
    {
        ASSERT_LE(std::fabs(secondL[i]), ceiling) << i;
        ASSERT_LE(std::fabs(secondR[i]), ceiling) << i;
    }
}

TEST(FooLimiterTest, ReportsItsLatencyAndDelaysQuietSoundByExactlyThat)
{
    for (long rate : {44100L, 48000L, 96000L})
    {
        SCOPED_TRACE(rate);
        Limiter limiter(rate, {6.0f, -1.0f, 0.3f, 0.75f});
        ASSERT_TRUE(limiter);
        std::vector<float> left(4096, 0.0f), right(4096, 0.0f);
        // Two lone impulses stay below the -1 dB ceiling even after the 6 dB gain (0.499 and
        // 0.249). The output should therefore be the input delayed and scaled.
        left[100] = 0.25f;
        right[300] = -0.125f;
        std::vector<float> inL = left, inR = right;
        limiter.Run(left, right, 1024);

        const float latency = limiter.Latency();
        // The latency is 2 ms rounded to whole frames: 88.2 gives 88 at 44100, then 96 at 48000
        // and 192 at 96000.
        EXPECT_EQ(latency, static_cast<float>(std::lround(0.002 * rate)));
        const auto delay = static_cast<size_t>(latency);
        const float gain = static_cast<float>(std::pow(10.0, 6.0 / 20.0));
        for (size_t i = 0; i < left.size(); ++i)
        {
            // Frames before the delay must be silent; after it, each frame is the input from delay
            // frames earlier times the gain.
            const float expectL = i >= delay ? inL[i - delay] * gain : 0.0f;
            const float expectR = i >= delay ? inR[i - delay] * gain : 0.0f;
            ASSERT_NEAR(left[i], expectL, 1e-6f) << i;
            ASSERT_NEAR(right[i], expectR, 1e-6f) << i;
        }
    }
}

TEST(FooLimiterTest, GainComesBackWithinTheReleaseTime)
{
    struct Case
    {
        float shape;
        const char* what;
    };
    for (const Case& test : {Case{0.0f, "linear"}, Case{1.0f, "logarithmic"}, Case{0.75f, "mixed"}})
    {
        SCOPED_TRACE(test.what);
        const long rate = 44100;
        const float release = 0.1f;
        Limiter limiter(rate, {0.0f, -6.0f, release, test.shape});
        ASSERT_TRUE(limiter);
        // A loud burst, then a quiet tone well under the ceiling.
        std::vector<float> left(30000), right(30000);
        for (size_t i = 0; i < left.size(); ++i)
        {
            // A full-scale tone for 5000 frames, against a ceiling of about 0.501, forces the gain
            // down; then the level falls to 0.1.
            const float level = i < 5000 ? 1.0f : 0.1f;
            left[i] = right[i] = level * static_cast<float>(std::sin(2.0 * M_PI * 300.0 * i / rate));
        }
        std::vector<float> dry = left;
        limiter.Run(left, right, 512);
        const auto delay = static_cast<size_t>(limiter.Latency());
        // Ratio of output peak to dry peak over 300 frames, with the output shifted by the
        // latency. At 300 Hz and 44100 frames per second, 300 frames span about two periods.
        auto ratioAt = [&](size_t from) {
            float out = 0.0f, in = 0.0f;
            for (size_t i = from; i < from + 300; ++i)
            {
                out = std::max(out, std::fabs(left[i + delay]));
                in = std::max(in, std::fabs(dry[i]));
            }
            return out / in;
        };
        EXPECT_LT(ratioAt(5050), 0.9f) << "just after the burst the gain is still down";
        // 5000 + 4410 + 200 = 9610 frames. 200 frames past the release time, the gain must be back
        // within 0.001 of unity.
        EXPECT_NEAR(ratioAt(5000 + static_cast<size_t>(release * rate) + 200), 1.0f, 1e-3f);
    }
}

TEST(FooLimiterTest, OutputDoesNotDependOnBlockSizeOrInPlaceBuffers)
{
    std::vector<float> left(20000), right(20000);
    LoudSignal(left, right, 44100, 11);
    // The reference comes from a limiter of its own, with separate output buffers and blocks of
    // 4096.
    std::vector<float> referenceL = left, referenceR = right;
    {
        Limiter limiter(44100, {8.0f, -1.0f, 0.3f, 0.75f});
        ASSERT_TRUE(limiter);
        limiter.Run(referenceL, referenceR, 4096, false);
    }
    for (unsigned block : {1u, 64u, 333u})
    {
        Limiter limiter(44100, {8.0f, -1.0f, 0.3f, 0.75f});
        std::vector<float> outL = left, outR = right;
        limiter.Run(outL, outR, block, true);
        // Exact equality: a fresh limiter for each block size, run in place, must give the very
        // same floats.
        EXPECT_EQ(outL, referenceL) << block;
        EXPECT_EQ(outR, referenceR) << block;
    }
}

TEST(FooLimiterTest, ActivatingAgainStartsFromSilence)
{
    Limiter limiter(44100, {0.0f, -6.0f, 0.3f, 0.5f});
    ASSERT_TRUE(limiter);
    // A constant level above the -6 dB ceiling leaves the gain reduced and the delay line full.
    std::vector<float> left(5000, 0.9f), right(5000, -0.9f);
    limiter.Run(left, right, 512);
    limiter->deactivate();
    limiter->activate();
    std::vector<float> quietL(200, 0.0f), quietR(200, 0.0f);
    // Silence in must give exact zeros out, so nothing of the earlier run may come out after
    // activating again.
    limiter.Run(quietL, quietR, 200);
    for (size_t i = 0; i < quietL.size(); ++i)
    {
        ASSERT_EQ(quietL[i], 0.0f) << i;
        ASSERT_EQ(quietR[i], 0.0f) << i;
    }
}
