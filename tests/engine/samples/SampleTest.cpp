/*
 * Tests Sample and ASampleData on frames built in memory, never from disk: each store points at a
 * mount path that does not exist, and samples are made straight from arrays. Covered are the
 * zero-crossing search and loop snapping, the used range and its setters, peaks, auto-trim points
 * and the overview, the cache through which samples of one file share one data object, and
 * Transform, which changes the shared frames for every sample using them.
 */
#include "engine/samples/AAmplifyOperation.h"
#include "engine/samples/AAutoTrimOperation.h"
#include "engine/samples/ANormalizeOperation.h"
#include "engine/samples/ASampleData.h"
#include "engine/samples/ATrimOperation.h"
#include "engine/samples/Sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace D2Urod;

namespace
{
    // The id names the store; different ids give files that must not share a cache entry even at
    // the same path.
    AFilesystem Store(const std::string& id)
    {
        AFilesystem::MountInfo mount;
        mount.fMountPath = "/nonexistent/" + id;
        return AFilesystem(id, id, mount, "");
    }

    ASampleFile File(const std::string& path, const std::string& store = "memory")
    {
        return ASampleFile(AHardwareFile(path, Store(store)));
    }

    // Heap copy handed to ASampleData's constructor; the tests never free it themselves.
    float* Array(const std::vector<float>& values)
    {
        float* array = new float[values.size()];
        std::copy(values.begin(), values.end(), array);
        return array;
    }

    boost::shared_ptr<ASampleData> Data(const std::vector<float>& left, const std::vector<float>& right = {},
                                        bool looped = false, unsigned loopStart = 0, unsigned loopEnd = 0)
    {
        // An empty right channel means mono and is passed as null.
        return boost::shared_ptr<ASampleData>(new ASampleData(static_cast<int>(left.size()), 44100, Array(left),
                                                              right.empty() ? nullptr : Array(right), looped,
                                                              loopStart, loopEnd));
    }

    std::unique_ptr<Sample> MakeSample(const ASampleFile& file, const boost::shared_ptr<ASampleData>& data)
    {
        // The sample's frame count is taken from the data it is given.
        return std::unique_ptr<Sample>(new Sample(static_cast<unsigned>(data->FrameCount()), file, data));
    }

    std::vector<float> Left(const Sample& sample)
    {
        return std::vector<float>(sample.get_data_l(), sample.get_data_l() + sample.get_total_frames());
    }

    std::vector<float> Right(const Sample& sample)
    {
        return std::vector<float>(sample.get_data_r(false), sample.get_data_r(false) + sample.get_total_frames());
    }
}

TEST(SampleTest, FindClosestZeroPicksTheNearerCrossing)
{
    // A crossing at k means the sign changes between frames k and k+1: 0.4 to -0.3 at 1, -0.2 to
    // 0.1 at 3, 0.3 to -0.1 at 6. From 5 the crossing at 6 is one frame away and the one at 3 two;
    // from 4 it is the reverse. Frame 20 lies past the 8 frames and comes back unchanged.
    const std::vector<float> a = {0.5f, 0.4f, -0.3f, -0.2f, 0.1f, 0.2f, 0.3f, -0.1f};
    struct Case
    {
        unsigned frame;
        unsigned expected;
    };
    // Crossings lie at 1, 3 and 6.
    for (const Case& c : {Case{5, 6}, Case{2, 1} /* tie: the lower one */, Case{4, 3}, Case{0, 0},
                          Case{7, 7} /* last frame: no scan runs */, Case{20, 20}})
        EXPECT_EQ(Sample::FindClosestZero(c.frame, a.data(), a.data(), 8), c.expected) << "frame " << c.frame;

    // A crossing in the right channel counts as well; a product of exactly 0 does not.
    const std::vector<float> left = {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f};
    const std::vector<float> right = {0.5f, 0.5f, -0.5f, -0.5f, -0.5f, -0.5f};
    // The right channel flips sign between frames 1 and 2, so the search from 3 finds 1 though the
    // left never crosses; the left's 0.0 at frame 4 gives products of 0, which are no crossings.
    EXPECT_EQ(Sample::FindClosestZero(3, left.data(), right.data(), 6), 1u);
    EXPECT_EQ(Sample::FindClosestZero(3, left.data(), left.data(), 6), 5u);
}

TEST(SampleTest, TheDataSnapsItsLoopToZeroCrossings)
{
    // Loop points 2 and 5 snap as FindClosestZero would: 2 ties between 1 and 3 and takes 1, 5
    // moves to 6.
    ASampleData data(8, 44100, Array({0.5f, 0.4f, -0.3f, -0.2f, 0.1f, 0.2f, 0.3f, -0.1f}), nullptr, true, 2, 5);
    EXPECT_TRUE(data.Looped());
    EXPECT_EQ(data.LoopStartFrame(), 1u);
    EXPECT_EQ(data.LoopEndFrame(), 6u);
    // For mono data RightMono falls back to the left channel while Right stays null.
    EXPECT_EQ(data.RightMono(), data.Left());
    EXPECT_EQ(data.Right(), nullptr);
}

TEST(SampleTest, RangeSettersRefuseEmptyReversedOrOverlongRanges)
{
    // 100 frames; each refused call leaves the range as it was.
    auto sample = MakeSample(File("range/a.wav"), Data(std::vector<float>(100, 0.1f)));
    sample->set_start_end_frame(5, 5);
    EXPECT_EQ(sample->get_start_frame(), 0u);
    EXPECT_EQ(sample->get_end_frame(), 100u);
    // End 101 is past the total, so the end stays 100.
    sample->set_start_end_frame(10, 101);
    EXPECT_EQ(sample->get_end_frame(), 100u);
    sample->set_start_end_frame(10, 60);
    // 10 to 60 is accepted: 50 frames.
    EXPECT_EQ(sample->get_n_frames(), 50u);

    sample->set_start_frame(100);   // total
    sample->set_start_frame(60);    // end
    EXPECT_EQ(sample->get_start_frame(), 10u);
    sample->set_start_frame(59);    // end − 1: a one-frame range
    EXPECT_EQ(sample->get_n_frames(), 1u);

    sample->set_end_frame(59);      // start
    EXPECT_EQ(sample->get_end_frame(), 60u);
    sample->set_end_frame(100);
    EXPECT_EQ(sample->get_end_frame(), 100u);
    // The range is now 59 to 100, 41 frames.
    EXPECT_EQ(sample->get_size(), 41u * 8u);

    // Without a loop the loop points follow the used range.
    EXPECT_FALSE(sample->Looped());
    EXPECT_EQ(sample->LoopStartFrame(), 59u);
    EXPECT_EQ(sample->LoopEndFrame(), 100u);
}

TEST(SampleTest, PeakAndAutoTrimPoints)
{
    const std::vector<float> left = {0, 0.01f, 0.3f, -0.6f, 0.2f, 0.01f, 0};
    auto mono = MakeSample(File("peak/mono.wav"), Data(left));
    EXPECT_FLOAT_EQ(mono->Peak(), 0.6f);
    // A threshold of 0.25, about -12 dB.
    const float dB = 20.0f * std::log10(0.25f);
    // Mono frames 2 (0.3) and 3 (-0.6) reach 0.25; 0.2 at frame 4 does not, so the loud part runs
    // from 2 to 3.
    EXPECT_EQ(mono->GetAutoTrimStart(dB), 2u);
    EXPECT_EQ(mono->GetAutoTrimEnd(dB), 3u);

    auto stereo = MakeSample(File("peak/stereo.wav"), Data(left, {0, 0, 0, 0, 0, 0.9f, 0}));
    EXPECT_FLOAT_EQ(stereo->Peak(), 0.9f);
    // The right channel's 0.9 at frame 5 extends the end and sets the peak.
    EXPECT_EQ(stereo->GetAutoTrimEnd(dB), 5u);

    auto silent = MakeSample(File("peak/silent.wav"), Data(std::vector<float>(10, 0.0f)));
    // With nothing loud, the start is the total (10) and the end 0, a range that holds nothing.
    EXPECT_EQ(silent->GetAutoTrimStart(dB), 10u);
    EXPECT_EQ(silent->GetAutoTrimEnd(dB), 0u);
    EXPECT_EQ(silent->Peak(), 0.0f);
}

TEST(SampleTest, TheOverviewDecimatesTheLeftChannel)
{
    // Only the left channel shapes the overview: the right's constant 0.9 never shows up as a
    // maximum.
    auto sample = MakeSample(File("overview/a.wav"), Data({0, 1, -1, 0.5f, 0, 0, 0, 0, 0, 0}, std::vector<float>(10, 0.9f)));
    sample->CreateOverview(3, 0, 10);
    ASSERT_EQ(sample->OverviewSize(), 1u);   // the last, partial window is not kept
    EXPECT_FLOAT_EQ(sample->OverviewBegin()->fMin, 0.0f);
    EXPECT_FLOAT_EQ(sample->OverviewBegin()->fMax, 1.0f);

    sample->CreateOverview(7, 0, 10);        // same range: kept as it was
    EXPECT_EQ(sample->OverviewSize(), 1u);

    sample->CreateOverview(3, 2, 6);
    ASSERT_EQ(sample->OverviewSize(), 1u);
    EXPECT_FLOAT_EQ(sample->OverviewBegin()->fMin, 0.0f);
    EXPECT_FLOAT_EQ(sample->OverviewBegin()->fMax, 0.75f);

    sample->CreateOverview(3, 8, 100);       // reaching past the end reads only the sample
    // A start beyond the end leaves an empty overview.
    sample->CreateOverview(3, 50, 10);
    EXPECT_EQ(sample->OverviewSize(), 0u);
}

TEST(SampleTest, SamplesOfOneFileShareTheirDataUntilTheLastGoes)
{
    const ASampleFile file = File("cache/Kick.wav");
    auto first = MakeSample(file, Data({0.1f, 0.2f}));
    // A second sample of the same file gets the cached data, not the frames passed in: its first
    // value is 0.1, not 0.7.
    auto second = MakeSample(file, Data({0.7f, 0.8f}));
    EXPECT_EQ(second->GetData(), first->GetData());
    EXPECT_FLOAT_EQ(second->get_data_l()[0], 0.1f);

    // Copying a sample shares the same data object.
    Sample copy(*second);
    EXPECT_EQ(copy.GetData(), first->GetData());

    first.reset();
    EXPECT_TRUE(Sample::CachedSampleData(file));
    second.reset();
    EXPECT_TRUE(Sample::CachedSampleData(file));   // the copy still plays it
}

TEST(SampleTest, TheCacheKeepsApartFilesThatOnlyShareAName)
{
    // Folder, name case with extension, and store id each make a separate cache entry, so every
    // sample keeps its own first value.
    auto kick = MakeSample(File("samples/drums/Kick.wav"), Data({0.1f}));
    auto otherFolder = MakeSample(File("samples/kicks/Kick.wav"), Data({0.2f}));
    auto otherCase = MakeSample(File("samples/drums/KICK.aif"), Data({0.3f}));
    auto otherStore = MakeSample(File("samples/drums/Kick.wav", "card1"), Data({0.4f}));
    EXPECT_FLOAT_EQ(kick->get_data_l()[0], 0.1f);
    EXPECT_FLOAT_EQ(otherFolder->get_data_l()[0], 0.2f);
    EXPECT_FLOAT_EQ(otherCase->get_data_l()[0], 0.3f);
    EXPECT_FLOAT_EQ(otherStore->get_data_l()[0], 0.4f);
}

TEST(SampleTest, RemovingFromTheCacheKeepsDataOthersStillUse)
{
    const ASampleFile file = File("cache/Snare.wav");
    auto sample = MakeSample(file, Data({0.5f}));
    Sample copy(*sample);
    Sample::RemoveSampleDataFromCache(file);   // entry, this call, two samples: stays
    EXPECT_TRUE(Sample::CachedSampleData(file));
    sample.reset();
    // With only the copy left, removal drops the entry even though the copy is still alive.
    Sample::RemoveSampleDataFromCache(file);
    EXPECT_FALSE(Sample::CachedSampleData(file));
}

TEST(SampleTest, TransformInPlaceChangesTheSharedFrames)
{
    // Looped stereo data over both frames; the copy shares these frames.
    auto sample = MakeSample(File("transform/amp.wav"), Data({0.25f, -0.5f}, {0.1f, 0.2f}, true, 0, 2));
    Sample copy(*sample);
    sample->set_start_end_frame(1, 2);
    AAmplifyOperation amplify(2.0f);
    // Amplify runs over all frames, not only the used range 1 to 2, and the range is kept.
    sample->Transform(amplify);
    EXPECT_EQ(Left(copy), (std::vector<float>{0.5f, -1.0f}));
    EXPECT_EQ(Right(copy), (std::vector<float>{0.2f, 0.4f}));
    EXPECT_EQ(sample->get_start_frame(), 1u);

    // Normalize scales each channel by its own peak.
    ANormalizeOperation normalize;
    // Left's peak is already 1.0 so it stays; right's peak 0.4 gives a factor of 2.5, turning 0.2
    // into 0.5 and 0.4 into 1.0.
    sample->Transform(normalize);
    EXPECT_EQ(Left(*sample), (std::vector<float>{0.5f, -1.0f}));
    EXPECT_EQ(Right(*sample), (std::vector<float>{0.5f, 1.0f}));
}

TEST(SampleTest, TransformWithANewLengthResetsRangeAndLoop)
{
    auto sample = MakeSample(File("transform/trim.wav"),
                             Data({0, 1, 2, 3, 4, 5}, {10, 11, 12, 13, 14, 15}, true, 1, 4));
    // A copy sharing the frames, with a range of its own over all six of them.
    Sample copy(*sample);
    copy.set_start_end_frame(0, 6);
    sample->set_start_end_frame(1, 3);
    ATrimOperation trim(2, 5);
    // Keeps frames 2 to 4; since the length changes, the range resets to all three frames and the
    // loop is dropped.
    sample->Transform(trim);
    EXPECT_EQ(sample->get_total_frames(), 3u);
    EXPECT_EQ(sample->get_start_frame(), 0u);
    EXPECT_EQ(sample->get_end_frame(), 3u);
    EXPECT_FALSE(sample->Looped());
    EXPECT_EQ(Left(*sample), (std::vector<float>{2, 3, 4}));
    EXPECT_EQ(Right(*sample), (std::vector<float>{12, 13, 14}));

    // The copy's range follows the new frames instead of reaching past them, and can be
    // set anew within them.
    EXPECT_EQ(copy.get_total_frames(), 3u);
    EXPECT_EQ(copy.get_start_frame(), 0u);
    EXPECT_EQ(copy.get_end_frame(), 3u);
    EXPECT_EQ(copy.get_n_frames(), 3u);
    EXPECT_EQ(copy.LoopEndFrame(), 3u);
    // 6 is past the new total of 3, so the end stays 3.
    copy.set_end_frame(6);
    EXPECT_EQ(copy.get_end_frame(), 3u);
    copy.set_start_end_frame(1, 2);
    EXPECT_EQ(copy.get_start_frame(), 1u);
    EXPECT_EQ(copy.get_end_frame(), 2u);
}

TEST(SampleTest, AutoTrimTransformKeepsStereoChannelsAlignedAndEqual)
{
    // Left is loud in frames 1-2, right in frames 3-4: both keep frames 1 to 4 together.
    auto sample = MakeSample(File("transform/autotrim.wav"),
                             Data({0, 0.9f, 0.9f, 0, 0, 0, 0}, {0, 0, 0, 0.9f, 0.9f, 0, 0}));
    // -6 dB is about 0.5, which 0.9 passes; the kept frames span every frame where either channel
    // is loud.
    AAutoTrimOperation trim(-6.0f);
    sample->Transform(trim);
    ASSERT_EQ(sample->get_total_frames(), 4u);
    EXPECT_EQ(Left(*sample), (std::vector<float>{0.9f, 0.9f, 0, 0}));
    EXPECT_EQ(Right(*sample), (std::vector<float>{0, 0, 0.9f, 0.9f}));
}
