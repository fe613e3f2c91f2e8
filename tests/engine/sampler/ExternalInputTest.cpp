/*
 * Checks how the sampler mixes the driver's external input into its main outputs, for each input
 * configuration and pan position. The fixture fills two 256-frame input arrays with distinct
 * ramps, hands the sampler pointers to them and turns input on before each test runs. Tests then
 * change the configuration, pan, gain or master volume and compare the rendered fLeft and fRight
 * against the input scaled by gains built from Sampler::HalfPiSine and Sampler::Sqrt.
 */
#include "SamplerTestSupport.h"

using namespace SamplerTest;

namespace
{
    class ExternalInputTest : public SamplerFixture
    {
    protected:
        // Left holds 0.001·(i + 1) and right −0.0005·(i + 1), so every frame is nonzero and the
        // two sides can never be mistaken for each other.
        ExternalInputTest() : fInL(256), fInR(256)
        {
            for (int i = 0; i < 256; ++i)
            {
                fInL[i] = 0.001f * static_cast<float>(i + 1);
                fInR[i] = -0.0005f * static_cast<float>(i + 1);
            }
            fSampler.SetInputBuffers(fInL.data(), fInR.data());
            fSampler.EnableExternalInput(true);
        }

        // The sampler keeps raw pointers into these vectors. Later std::fill calls rewrite them in
        // place without reallocating, so those pointers stay valid.
        std::vector<float> fInL;
        std::vector<float> fInR;
    };
}

TEST_F(ExternalInputTest, StereoInputAtTheCentreGoesToBothSides)
{
    Render(256);
    // The centre-pan stereo gain is HalfPiSine(0.5) · Sqrt(0.5) from the sampler's tables, 0.7027
    // · 0.7043 ≈ 0.4949, slightly below the analytic 0.5.
    const float g = Sampler::HalfPiSine(0.5f) * Sampler::Sqrt(0.5f);
    EXPECT_NEAR(g, 0.4949f, 1e-4f);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_FLOAT_EQ(fLeft[i], fInL[i] * g);
        ASSERT_FLOAT_EQ(fRight[i], fInR[i] * g);
    }
}

TEST_F(ExternalInputTest, LeftPlusRightIsSummedWithoutTouchingTheDriversBuffers)
{
    // These copies are taken before rendering, so the equality checks at the end show that summing
    // wrote nothing back into the driver's input arrays.
    const std::vector<float> left = fInL, right = fInR;
    fSampler.SetInputConfiguration(Sampler::kInputLeftPlusRight);
    Render(256);
    // At centre pan, left-plus-right reads the quarter-sine at 0.25 rather than 0.5, so the summed
    // signal gets about 0.2635 instead of 0.4949.
    const float g = Sampler::HalfPiSine(0.25f) * Sampler::Sqrt(0.5f);
    EXPECT_NEAR(g, 0.2635f, 1e-4f);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_FLOAT_EQ(fLeft[i], (left[i] + right[i]) * g);
        ASSERT_FLOAT_EQ(fRight[i], (left[i] + right[i]) * g);
    }
    EXPECT_EQ(fInL, left);
    EXPECT_EQ(fInR, right);
}

TEST_F(ExternalInputTest, OneChannelPannedHardLeft)
{
    fSampler.SetInputConfiguration(Sampler::kInputLeft);
    fSampler.SetInputPan(0.0f);
    Render(256);
    // At pan 0 the left gain is exactly 1, so the output matches the input bit for bit.
    EXPECT_EQ(fLeft, fInL);
    EXPECT_EQ(Sounding(), 256);
    for (float v : fRight)
        ASSERT_EQ(v, 0.0f);

    fSampler.SetInputConfiguration(Sampler::kInputRight);
    fSampler.SetInputPan(1.0f);
    Render(256);
    EXPECT_EQ(fRight, fInR);
    // With only the right side carrying the input, Sounding() reports 0.
    EXPECT_EQ(Sounding(), 0);
}

TEST_F(ExternalInputTest, DryGainsFollowThePanLaw)
{
    struct Case
    {
        int configuration;
        float pan;
        float left;
        float right;
    };
    // Configuration 3 at centre gives 0.2635, the left-plus-right value above. At pan 0.25 its
    // sides get 0.4749 and 0.0911, against 0.7980 and 0.1848 for configuration 0.
    const Case cases[] = {
        {0, 0.0f, 1.0f, 0.0f},      {0, 0.25f, 0.7980f, 0.1848f}, {0, 0.5f, 0.4949f, 0.4949f},
        {0, 1.0f, 0.0f, 1.0f},      {3, 0.0f, 0.7027f, 0.0f},     {3, 0.25f, 0.4749f, 0.0911f},
        {3, 0.5f, 0.2635f, 0.2635f}, {3, 1.0f, 0.0f, 0.7027f},
    };
    // With the left input at 1 and the right at 0, each side's first frame is the gain applied to
    // the left input. Pan 0 with configuration 0 yields exactly 1 with input gain 2 and master
    // volume 0.5 set, so the table holds the bare pan-law gains.
    std::fill(fInL.begin(), fInL.end(), 1.0f);
    std::fill(fInR.begin(), fInR.end(), 0.0f);
    for (const Case& c : cases)
    {
        fSampler.SetInputConfiguration(c.configuration);
        fSampler.SetInputPan(c.pan);
        fSampler.SetInputGain(2.0f);
        fSampler.SetMasterVolume(0.5f);
        Render(8);
        // Stereo input: left feeds only the left side; left plus right feeds both.
        EXPECT_NEAR(fLeft[0], c.left, 1e-4f) << c.configuration << " " << c.pan;
        if (c.configuration == 3)
        {
            EXPECT_NEAR(fRight[0], c.right, 1e-4f) << c.configuration << " " << c.pan;
        }
    }
}

TEST_F(ExternalInputTest, NothingIsMixedWhenDisabledOrWithoutBuffers)
{
    fSampler.EnableExternalInput(false);
    Render(256);
    EXPECT_EQ(Sounding(), 0);

    fSampler.EnableExternalInput(true);
    // Input on but the right array null still mixes nothing, even though a left array is given.
    fSampler.SetInputBuffers(fInL.data(), nullptr);
    Render(256);
    EXPECT_EQ(Sounding(), 0);
}

TEST_F(ExternalInputTest, SendLevelsExistForTheThreeSendBuses)
{
    // Valid send indices are 0 to 2, each starting at 1. Setting index 3 or −1 changes nothing,
    // and reading either returns 0.
    EXPECT_FLOAT_EQ(fSampler.GetInputFxSend(0), 1.0f);
    fSampler.SetInputFxSend(1, 0.5f);
    fSampler.SetInputFxSend(3, 0.7f);
    fSampler.SetInputFxSend(-1, 0.7f);
    EXPECT_FLOAT_EQ(fSampler.GetInputFxSend(1), 0.5f);
    EXPECT_FLOAT_EQ(fSampler.GetInputFxSend(2), 1.0f);
    EXPECT_EQ(fSampler.GetInputFxSend(3), 0.0f);
    EXPECT_EQ(fSampler.GetInputFxSend(-1), 0.0f);
}
