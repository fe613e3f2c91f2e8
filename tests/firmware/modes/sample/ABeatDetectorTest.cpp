/*
 * Checks the beat detector used for sample chopping: its filter values for a rate and frequency,
 * the frames at which it reports beats for simple signals, and the static scan over a sample's
 * trimmed range that broadcasts progress. The Beats helper feeds a fresh 44.1 kHz detector one
 * value per call and records the index of each frame on which it returns true. ProgressSpy
 * collects the float value of every progress broadcast it receives.
 */
#include "SampleTestSupport.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AFloatMessage.h"
#include "base/messages/AListener.h"
#include "firmware/modes/model/sample/ABeatDetector.h"

using namespace SampleTest;

namespace
{
    // A new detector on each call means no envelope or hold state carries over from an earlier
    // input.
    std::vector<uint32_t> Beats(const std::vector<float>& input, float sensitivity = 0.3f)
    {
        ABeatDetector detector(44100.0f);
        detector.SetSensitivity(sensitivity);
        std::vector<uint32_t> beats;
        for (size_t i = 0; i < input.size(); ++i)
            if (detector(input[i]))
                beats.push_back(static_cast<uint32_t>(i));
        return beats;
    }

    // Bursts of 200 frames of 0.8, `gap` frames of silence between them.
    std::vector<float> Bursts(int count, int gap)
    {
        std::vector<float> input;
        for (int b = 0; b < count; ++b)
        {
            input.insert(input.end(), 200, 0.8f);
            input.insert(input.end(), static_cast<size_t>(gap), 0.0f);
        }
        return input;
    }

    // It registers in its constructor, so it records only progress messages sent after it is
    // built; -1 stands for a message that held no float.
    class ProgressSpy : public AListener
    {
    public:
        ProgressSpy() { ABroadcaster::AddListenerForMessage(kMsgTimeStretchProgress, this); }
        void ListenerMessage(const MessageInfo& info) override
        {
            AFloatMessage message;
            fValues.push_back(info.fEnvelope.GetMessage(message) ? message.FloatValue() : -1.0f);
        }
        std::vector<float> fValues;
    };
}

TEST(ABeatDetectorTest, Coefficients)
{
    struct Case
    {
        float rate, frequency, a, r;
    };
    // The coefficient equals 2π·frequency/rate, e.g. 2π·150/44100 ≈ 0.02137. The release factor
    // depends only on the rate, as the two 44100 cases with different frequencies show.
    for (const Case& c : {Case{44100, 150, 0.0213713776f, 0.998866856f}, Case{44100, 1000, 0.142475873f, 0.998866856f},
                          Case{48000, 150, 0.0196349528f, 0.998958886f}})
    {
        SCOPED_TRACE(c.frequency);
        ABeatDetector detector(c.rate);
        detector.SetFrequency(c.frequency);
        EXPECT_FLOAT_EQ(c.a, detector.Coefficient());
        EXPECT_FLOAT_EQ(c.r, detector.ReleaseFactor());
    }
}

TEST(ABeatDetectorTest, BeatsOfTypicalInputs)
{
    struct Case
    {
        const char* what;
        std::vector<float> input;
        std::vector<uint32_t> beats;
    };
    std::vector<float> impulse(2000, 0.0f);
    impulse[10] = 1.0f;
    // Louder constant input reaches its beat sooner: 1.0 at frame 50, 0.5 at frame 93. A
    // single-frame impulse never triggers. In "1500 apart" the second burst starts at 200 + 1500 =
    // 1700 and is found 59 frames in, at 1759; when it starts at 1600 it gives no beat.
    const Case cases[] = {
        {"silence", std::vector<float>(5000, 0.0f), {}},
        {"constant 1.0", std::vector<float>(5000, 1.0f), {50}},
        {"constant 0.5", std::vector<float>(5000, 0.5f), {93}},
        {"impulse", impulse, {}},
        {"bursts 1500 apart", Bursts(2, 1500), {59, 1759}},
        {"bursts 1400 apart", Bursts(2, 1400), {59}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.beats, Beats(c.input));
    }
    // At sensitivity 1.0, even constant full-scale input gives no beat.
    EXPECT_TRUE(Beats(std::vector<float>(5000, 1.0f), 1.0f).empty());
}

class BeatScan : public SampleFixture
{
};

TEST_F(BeatScan, ScansTheTrimmedRangeAndReportsProgress)
{
    std::vector<float> input(8192, 0.0f);
    for (int i = 1000; i < 1200; ++i)
        input[static_cast<size_t>(i)] = 0.8f;
    ASample sample(Wav("samples/Burst.wav", input, 1, 24));
    sample.SetTrimStart(1000);
    ProgressSpy spy;
    std::vector<uint32_t> beats;
    ABeatDetector::DetectBeats(sample.Sample(), 0.3f, 150.0f, std::back_inserter(beats), kMsgTimeStretchProgress);
    // The beat index 59 counts from the trim start at 1000, the same offset the Bursts case gives
    // from frame 0.
    EXPECT_EQ(std::vector<uint32_t>{59}, beats);
    // 7192 frames: one block boundary.
    EXPECT_EQ((std::vector<float>{0.0f, 0.5f, 1.0f}), spy.fValues);

    // A second spy is needed because the first one keeps listening. The full 8192 frames bring one
    // more 1.0 report than the 7192 trimmed ones.
    ProgressSpy whole;
    sample.SetTrimStart(0);
    ABeatDetector::DetectBeats(sample.Sample(), 0.3f, 150.0f, std::back_inserter(beats), kMsgTimeStretchProgress);
    EXPECT_EQ((std::vector<float>{0.0f, 0.5f, 1.0f, 1.0f}), whole.fValues);
}

TEST_F(BeatScan, StereoSumsAreLimited)
{
    // Each channel 0.6: the sum 1.2 is limited to 1.0, whose beat comes at 50.
    std::vector<float> stereo(10000, 0.6f);
    ASample sample(Wav("samples/Stereo.wav", stereo, 2, 24));
    std::vector<uint32_t> beats;
    ABeatDetector::DetectBeats(sample.Sample(), 0.3f, 150.0f, std::back_inserter(beats), kMsgTimeStretchProgress);
    // Mono 1.0 also gave its beat at 50, so the limited stereo sum behaves like full-scale input.
    EXPECT_EQ(std::vector<uint32_t>{50}, beats);
}
