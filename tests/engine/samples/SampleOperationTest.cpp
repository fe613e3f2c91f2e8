/*
 * Runs each sample operation straight on raw interleaved float blocks, without a Sample, and
 * checks both what comes back and the length reported through FrameCount, where -1 means
 * unchanged. Time stretch is also followed through its progress messages: ProgressRecorder listens
 * for them on the broadcaster and can call back into the operation, which is how a cancel arrives
 * mid-run.
 */
#include "engine/samples/AAmplifyOperation.h"
#include "engine/samples/AAutoTrimOperation.h"
#include "engine/samples/ANormalizeOperation.h"
#include "engine/samples/APlanarReverseOperation.h"
#include "engine/samples/AReverseOperation.h"
#include "engine/samples/ATimeStretchOperation.h"
#include "engine/samples/ATrimOperation.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AFloatMessage.h"
#include "base/messages/AListener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace D2Urod;

namespace
{
    // Runs an operation on a copy of `values` and returns what it leaves (frames × channels values).
    std::vector<float> Apply(ASampleOperation& operation, const std::vector<float>& values, int channels)
    {
        // Frames are whole groups of channels; Perform gets a heap copy because it may hand back a
        // different block.
        const unsigned long frames = values.size() / channels;
        float* block = new float[values.size()];
        std::copy(values.begin(), values.end(), block);
        float* result = operation.Perform(block, channels, frames);
        // FrameCount of -1 means the length is unchanged; otherwise only that many frames are
        // copied out.
        const long kept = operation.FrameCount() == -1 ? static_cast<long>(frames) : operation.FrameCount();
        std::vector<float> out(result, result + kept * channels);
        // Only the returned block is freed here, so the block handed in is Perform's to reuse or
        // release.
        delete[] result;
        return out;
    }

    // Records the time-stretch progress and can act on each value.
    class ProgressRecorder : public AListener
    {
    public:
        explicit ProgressRecorder(std::function<void(float)> onValue = nullptr) : fOnValue(onValue)
        {
            // Registers on construction, so a recorder must exist before Perform runs to see any
            // progress.
            ABroadcaster::AddListenerForMessage(kMsgTimeStretchProgress, this);
        }

        void ListenerMessage(const MessageInfo& info) override
        {
            AFloatMessage message;
            // Each progress message must carry a float value.
            ASSERT_TRUE(info.fEnvelope.GetMessage(message));
            fValues.push_back(message.FloatValue());
            // The callback runs after the value is stored, so it already finds it in fValues.
            if (fOnValue)
                fOnValue(message.FloatValue());
        }

        std::vector<float> fValues;
        std::function<void(float)> fOnValue;
    };

    // cyclesPerFrame is frequency over sample rate, e.g. 440/48000 for 440 Hz at 48 kHz; every
    // channel carries the same sine.
    std::vector<float> Sine(unsigned long frames, int channels, double cyclesPerFrame)
    {
        std::vector<float> values(frames * channels);
        for (unsigned long k = 0; k < frames; ++k)
            for (int c = 0; c < channels; ++c)
                values[k * channels + c] = 0.5f * static_cast<float>(std::sin(6.283185307179586 * cyclesPerFrame * k));
        return values;
    }

    // Rising zero crossings per frame over the middle half of one channel.
    double CrossingsPerFrame(const std::vector<float>& values, int channels)
    {
        const size_t frames = values.size() / channels;
        int crossings = 0;
        // Only the middle half counts, keeping the block edges out. For 20000 frames at 440/48000
        // this finds about 92 rising crossings over 10000 frames, about 0.0092 per frame, the
        // input frequency.
        for (size_t k = frames / 4; k + 1 < frames * 3 / 4; ++k)
            if (values[k * channels] < 0.0f && values[(k + 1) * channels] >= 0.0f)
                ++crossings;
        return crossings / static_cast<double>(frames / 2);
    }
}

TEST(SampleOperationTest, NormalizeScalesToTheBlocksPeakAndLeavesSilenceAlone)
{
    ANormalizeOperation normalize;
    // The peak magnitude 0.5 gives a factor of 2; an all-zero block stays zero instead of being
    // scaled by a zero peak.
    EXPECT_EQ(Apply(normalize, {0.25f, -0.5f, 0.125f, 0.0f}, 2), (std::vector<float>{0.5f, -1.0f, 0.25f, 0.0f}));
    EXPECT_EQ(normalize.FrameCount(), -1);
    EXPECT_EQ(Apply(normalize, {0.0f, 0.0f, 0.0f}, 1), (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

TEST(SampleOperationTest, AmplifyDoesNotClip)
{
    AAmplifyOperation amplify(2.0f);
    // Doubling 0.75 gives 1.5, left above full scale.
    EXPECT_EQ(Apply(amplify, {0.75f, -0.25f}, 1), (std::vector<float>{1.5f, -0.5f}));
}

TEST(SampleOperationTest, AutoTrimKeepsTheLoudPart)
{
    const float t = 0.4f;
    // 0.4 in decibels, about -7.96 dB.
    const float dB = 20.0f * std::log10(t);
    struct Case
    {
        const char* name;
        std::vector<float> block;
        int channels;
        std::vector<float> kept;
    };
    const std::vector<Case> cases = {
        // The last loud frame lies just outside when its loud value is the frame's first.
        {"mono", {0, 0, 0.5f, 0.2f, 0.6f, 0, 0}, 1, {0.5f, 0.2f}},
        // A right-channel value keeps its frame.
        {"stereo, last loud value on the right", {0, 0, 0.5f, 0, 0.1f, 0.1f, 0, 0.9f, 0, 0}, 2, {0.5f, 0, 0.1f, 0.1f, 0, 0.9f}},
        // Never loud enough: nothing is cut (and nothing is read before the block).
        {"silence", {0, 0.1f, 0, 0.1f}, 1, {0, 0.1f, 0, 0.1f}},
        // One loud frame on its own is kept.
        {"lone click", {0, 0, 0.9f, 0, 0}, 1, {0.9f}},
    };
    for (const Case& c : cases)
    {
        AAutoTrimOperation trim(dB);
        EXPECT_EQ(Apply(trim, c.block, c.channels), c.kept) << c.name;
        // FrameCount reports the kept length in frames.
        EXPECT_EQ(trim.FrameCount(), static_cast<int>(c.kept.size() / c.channels)) << c.name;
    }
}

TEST(SampleOperationTest, TrimCopiesTheRangeAndStaysInsideTheBlock)
{
    std::vector<float> stereo(60);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = static_cast<float>(i);

    // 30 stereo frames whose values equal their indexes; frames 10 to 19 hold values 20 to 39.
    ATrimOperation trim(10, 20);
    const std::vector<float> kept = Apply(trim, stereo, 2);
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept.front(), 20.0f);
    EXPECT_EQ(kept.back(), 39.0f);
    EXPECT_EQ(trim.FrameCount(), 10);

    ATrimOperation pastTheEnd(25, 100);
    // The end is cut to the block's 30 frames: frames 25 to 29, 10 values.
    EXPECT_EQ(Apply(pastTheEnd, stereo, 2).size(), 10u);
    EXPECT_EQ(pastTheEnd.FrameCount(), 5);

    ATrimOperation nothing(40, 50);
    // A start past the end keeps the whole block and reports -1.
    EXPECT_EQ(Apply(nothing, stereo, 2), stereo);
    EXPECT_EQ(nothing.FrameCount(), -1);
}

TEST(SampleOperationTest, ReversesKeepChannelsApart)
{
    AReverseOperation reverse;
    // Frames swap places but each keeps its left/right pair together.
    EXPECT_EQ(Apply(reverse, {1, -1, 2, -2, 3, -3}, 2), (std::vector<float>{3, -3, 2, -2, 1, -1}));
    APlanarReverseOperation planar;
    EXPECT_EQ(Apply(planar, {1, 2, 3, 4, 5}, 1), (std::vector<float>{5, 4, 3, 2, 1}));
}

TEST(SampleOperationTest, TimeStretchChangesTheLengthAndReportsProgress)
{
    const unsigned long frames = 20000;
    // Each ratio must scale the length by itself within 2% and keep the frequency within 5%, with
    // no value above full scale.
    for (float ratio : {1.0f, 2.0f})
    {
        ProgressRecorder progress;
        ATimeStretchOperation stretch(ratio, 1.0f);
        stretch.SetSampleRate(48000);
        const std::vector<float> out = Apply(stretch, Sine(frames, 2, 440.0 / 48000.0), 2);
        EXPECT_FALSE(stretch.Cancelled());
        EXPECT_NEAR(stretch.FrameCount(), frames * ratio, frames * ratio * 0.02) << "ratio " << ratio;
        EXPECT_NEAR(CrossingsPerFrame(out, 2), 440.0 / 48000.0, 440.0 / 48000.0 * 0.05);
        for (float v : out)
            ASSERT_LE(std::fabs(v), 1.0f);

        ASSERT_GE(progress.fValues.size(), 3u);
        // Progress starts at 0, hits 0.5 exactly, ends at 1 and never goes back.
        EXPECT_EQ(progress.fValues.front(), 0.0f);
        EXPECT_EQ(progress.fValues.back(), 1.0f);
        EXPECT_NE(std::find(progress.fValues.begin(), progress.fValues.end(), 0.5f), progress.fValues.end());
        for (size_t i = 1; i < progress.fValues.size(); ++i)
            EXPECT_GE(progress.fValues[i], progress.fValues[i - 1]);
    }
}

TEST(SampleOperationTest, PitchShiftScalesTheFrequency)
{
    ATimeStretchOperation shift(1.0f, 2.0f);
    shift.SetSampleRate(44100);
    const std::vector<float> out = Apply(shift, Sine(30000, 1, 300.0 / 44100.0), 1);
    // Pitch 2 with ratio 1 doubles 300 Hz to 600 Hz at an unchanged length.
    EXPECT_NEAR(CrossingsPerFrame(out, 1), 600.0 / 44100.0, 600.0 / 44100.0 * 0.05);
}

TEST(SampleOperationTest, CancellingATimeStretchLeavesTheBlockUnchanged)
{
    ATimeStretchOperation stretch(1.5f, 1.0f);
    // Cancels from inside a progress message once a quarter is done, ignoring the closing 1.0.
    ProgressRecorder progress([&stretch](float value) {
        if (value >= 0.25f && value < 1.0f)
            stretch.Cancel();
    });
    const std::vector<float> input = Sine(40000, 1, 0.01);
    float* block = new float[input.size()];
    std::copy(input.begin(), input.end(), block);
    // Called directly so the returned pointer can be compared with the block handed in.
    float* result = stretch.Perform(block, 1, input.size());
    EXPECT_EQ(result, block);
    EXPECT_TRUE(stretch.Cancelled());
    EXPECT_EQ(stretch.FrameCount(), -1);
    EXPECT_TRUE(std::equal(input.begin(), input.end(), result));
    EXPECT_EQ(progress.fValues.back(), 1.0f);   // the progress dialog is closed
    // The value just before the closing 1.0 is below 0.5, so the work stopped early.
    EXPECT_LT(progress.fValues[progress.fValues.size() - 2], 0.5f);
    delete[] result;
}

TEST(SampleOperationTest, TheProgressDialogsCancelReachesTheOperation)
{
    ATimeStretchOperation stretch(1.0f, 1.0f);
    // The first argument says whether the dialog was cancelled: false leaves the operation
    // running, true cancels it, and the later Perform then gives the input back unchanged.
    ATimeStretchOperation::ProgressEnded(false, &stretch, nullptr);
    EXPECT_FALSE(stretch.Cancelled());
    ATimeStretchOperation::ProgressEnded(true, &stretch, nullptr);
    std::vector<float> input = Sine(10000, 1, 0.01);
    const std::vector<float> out = Apply(stretch, input, 1);
    EXPECT_TRUE(stretch.Cancelled());
    EXPECT_EQ(out, input);
}
