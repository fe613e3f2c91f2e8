#include "TempHome.h"
#include "WaveFiles.h"

#include "engine/drivers/DiskWriterDriver.h"
#include "engine/drivers/ExportFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace D2Urod;

namespace
{
    constexpr unsigned kBlock = 512;

    // Stands in for the engine's process function: fills the writer's buffers with a
    // signal of its own, counting frames, and reports the end after `endAfter` calls.
    struct Source
    {
        static int Process(unsigned frames, void* arg)
        {
            auto* source = static_cast<Source*>(arg);
            float* left = source->driver->getOut_L();
            float* right = source->driver->getOut_R();
            for (unsigned i = 0; i < frames; ++i)
            {
                left[i] = source->left(source->frame + i);
                right[i] = source->right(source->frame + i);
            }
            source->frame += frames;
            ++source->calls;
            return source->endAfter > 0 && source->calls >= source->endAfter ? 1 : 0;
        }

        DiskWriterDriver* driver = nullptr;
        std::function<float(long)> left = [](long i) { return static_cast<float>(i % 1000) / 2000.0f; };
        std::function<float(long)> right = [](long i) { return -static_cast<float>(i % 700) / 1400.0f; };
        long frame = 0;
        std::atomic<int> calls{0};
        int endAfter = 0;
    };

    // An offline writer on the source, into a file of the temporary folder.
    struct OfflineExport
    {
        OfflineExport(const std::string& path, int frameLimit, int channelMode = 0, int bitDepth = 16,
                      unsigned rate = 44100)
            : driver(&Source::Process, &source, rate, path, frameLimit, channelMode, bitDepth)
        {
            source.driver = &driver;
            driver.init(kBlock);
        }

        // Runs until `frames` frames were rendered (or the loop ended), then finishes.
        void RunFor(long frames)
        {
            driver.connect();
            driver.SetExportRunning();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (std::chrono::steady_clock::now() < deadline && driver.GetFramesRendered() < frames
                   && !(source.endAfter > 0 && source.calls >= source.endAfter))
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            driver.disconnect();
        }

        Source source;
        DiskWriterDriver driver;
    };

    bool HasTemporaryFiles(const std::string& folder)
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            if (entry.path().filename().string().find(".exporting-") != std::string::npos)
                return true;
        }
        return false;
    }

    // Files of this process may grow to `bytes`; writing past that fails as on a full disk.
    void LimitFileSize(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit;
        limit.rlim_cur = bytes;
        limit.rlim_max = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    void Feed(DiskWriterDriver& driver, float value, int blocks)
    {
        std::vector<float> left(kBlock, value);
        std::vector<float> right(kBlock, -value);
        for (int i = 0; i < blocks; ++i)
            driver.RtExportBlock(left.data(), right.data(), kBlock);
    }
}

TEST(ExportFileTest, PublishesOnlyUnderAFreeName)
{
    TestSupport::TempFolder folder;
    const std::string target = folder / "mix.wav";
    const std::vector<float> frames(64, 0.5f);
    {
        ExportFile file;
        ASSERT_EQ(ExportFile::kOpened, file.Open(target, 44100, 2, 16));
        EXPECT_FALSE(WaveFiles::Exists(target));
        EXPECT_TRUE(WaveFiles::Exists(file.TemporaryName()));
        ASSERT_TRUE(file.Write(frames.data(), 32));
        ASSERT_TRUE(file.Close());
        // A file of that name appeared meanwhile: it stays as it is.
        TestSupport::WriteTextFile(target, "someone else's");
        EXPECT_FALSE(file.Publish());
    }
    EXPECT_EQ("someone else's", TestSupport::ReadTextFile(target));
    EXPECT_FALSE(HasTemporaryFiles(folder.Path()));

    std::filesystem::remove(target);
    {
        ExportFile file;
        ASSERT_EQ(ExportFile::kOpened, file.Open(target, 44100, 2, 16));
        ASSERT_TRUE(file.Write(frames.data(), 32));
        ASSERT_TRUE(file.Close());
        EXPECT_TRUE(file.Publish());
    }
    EXPECT_EQ(32, WaveFiles::Read(target).frames);

    // An existing target is refused before anything is written; a dropped file leaves nothing.
    ExportFile again;
    EXPECT_EQ(ExportFile::kTargetExists, again.Open(target, 44100, 2, 16));
    ExportFile dropped;
    ASSERT_EQ(ExportFile::kOpened, dropped.Open(folder / "dropped.wav", 44100, 1, 24));
    dropped.Discard();
    EXPECT_FALSE(WaveFiles::Exists(folder / "dropped.wav"));
    EXPECT_FALSE(HasTemporaryFiles(folder.Path()));
}

TEST(DiskWriterDriverTest, FileFormatFollowsDepthChannelsAndRate)
{
    struct Case
    {
        int bitDepth;
        int channelMode;
        unsigned rate;
        int subtype;
        int channels;
    };
    const Case cases[] = {
        {24, 0, 48000, SF_FORMAT_PCM_24, 2},
        {0, 0, 44100, SF_FORMAT_PCM_16, 2},   // no system settings: 16 bits
        {16, 1, 22050, SF_FORMAT_PCM_16, 1},
    };
    TestSupport::TempFolder folder;
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string path = folder / ("format" + std::to_string(++n) + ".wav");
        OfflineExport run(path, 2000, c.channelMode, c.bitDepth, c.rate);
        EXPECT_EQ("DiskWriterDriver", run.driver.get_class_name());
        EXPECT_EQ(c.rate, run.driver.getSampleRate());
        run.RunFor(2000);
        EXPECT_EQ(DiskWriterDriver::kStatusFinished, run.driver.GetExportStatus()) << n;
        const WaveFiles::Wave wave = WaveFiles::Read(path);
        ASSERT_TRUE(wave.opened) << n;
        EXPECT_EQ(SF_FORMAT_WAV, wave.Major());
        EXPECT_EQ(c.subtype, wave.Subtype()) << n;
        EXPECT_EQ(c.channels, wave.channels) << n;
        EXPECT_EQ(static_cast<int>(c.rate), wave.sampleRate) << n;
        EXPECT_EQ(2000, wave.frames) << n;
    }
}

TEST(DiskWriterDriverTest, WritesExactlyTheFrameLimitOfTheRenderedSignal)
{
    TestSupport::TempFolder folder;
    const std::string path = folder / "limit.wav";
    OfflineExport run(path, 1000, 0, 24);
    // The loop renders on past the limit until it is stopped.
    run.RunFor(4000);
    EXPECT_GE(run.source.frame, 1024);
    EXPECT_TRUE(run.driver.Published());
    const WaveFiles::Wave wave = WaveFiles::Read(path);
    ASSERT_EQ(1000, wave.frames);
    for (long i = 0; i < wave.frames; ++i)
    {
        ASSERT_NEAR(wave.At(i, 0), run.source.left(i), 1.0 / (1 << 22)) << i;
        ASSERT_NEAR(wave.At(i, 1), run.source.right(i), 1.0 / (1 << 22)) << i;
    }
    EXPECT_FALSE(HasTemporaryFiles(folder.Path()));
}

TEST(DiskWriterDriverTest, SamplesAreClippedToFullScale)
{
    TestSupport::TempFolder folder;
    const float values[] = {1.5f, -2.0f, 0.25f, std::numeric_limits<float>::quiet_NaN()};
    OfflineExport stereo(folder / "stereo.wav", 4, 0, 16);
    stereo.source.left = [&values](long i) { return values[i % 4]; };
    stereo.source.right = [&values](long i) { return values[(i + 1) % 4]; };
    stereo.RunFor(4);
    const WaveFiles::Wave s = WaveFiles::Read(folder / "stereo.wav");
    ASSERT_EQ(4, s.frames);
    EXPECT_EQ(32767 << 16, s.ints[0]);
    EXPECT_EQ(-(32767 << 16), s.ints[1]);
    EXPECT_EQ(-(32767 << 16), s.ints[2]);
    EXPECT_NEAR(0.25f, s.samples[3], 1e-4f);
    EXPECT_EQ(0, s.ints[6]);   // not a number: silence

    OfflineExport mono(folder / "mono.wav", 4, 1, 16);
    mono.source.left = [](long) { return 0.75f; };
    mono.source.right = [](long) { return 0.75f; };
    mono.RunFor(4);
    const WaveFiles::Wave m = WaveFiles::Read(folder / "mono.wav");
    ASSERT_EQ(1, m.channels);
    ASSERT_EQ(4, m.frames);
    EXPECT_EQ(32767 << 16, m.ints[0]);
}

TEST(DiskWriterDriverTest, FailuresLeaveNothingUnderTheTargetsName)
{
    TestSupport::TempFolder folder;

    // An export stopped before its limit is incomplete: no file.
    OfflineExport early(folder / "early.wav", 1000000, 0, 16);
    early.RunFor(2048);
    EXPECT_EQ(DiskWriterDriver::kStatusFailed, early.driver.GetExportStatus());
    EXPECT_EQ(DiskWriterDriver::kIncomplete, early.driver.GetFailure());
    EXPECT_FALSE(WaveFiles::Exists(folder / "early.wav"));

    // A bit depth other than 16 or 24 writes nothing.
    OfflineExport deep(folder / "deep.wav", 1000, 0, 32);
    deep.RunFor(1000);
    EXPECT_EQ(DiskWriterDriver::kBadFormat, deep.driver.GetFailure());
    EXPECT_FALSE(WaveFiles::Exists(folder / "deep.wav"));

    // An existing file is never overwritten.
    TestSupport::WriteTextFile(folder / "kept.wav", "mine");
    OfflineExport kept(folder / "kept.wav", 1000, 0, 16);
    kept.RunFor(1000);
    EXPECT_EQ(DiskWriterDriver::kFileExists, kept.driver.GetFailure());
    EXPECT_EQ("mine", TestSupport::ReadTextFile(folder / "kept.wav"));

    // A folder that does not exist: nothing is written, yet the engine keeps being run so
    // the export still reaches its end.
    OfflineExport nowhere(folder / "missing/nowhere.wav", 1000, 0, 16);
    nowhere.RunFor(2000);
    EXPECT_EQ(DiskWriterDriver::kCannotCreate, nowhere.driver.GetFailure());
    EXPECT_GE(nowhere.source.frame, 2048);
    EXPECT_EQ(0, nowhere.driver.GetFrameCount());

    EXPECT_FALSE(HasTemporaryFiles(folder.Path()));
}

TEST(DiskWriterDriverTest, TheEndOfTheSongEndsTheLoop)
{
    TestSupport::TempFolder folder;
    OfflineExport run(folder / "song.wav", 0, 0, 16);
    run.source.endAfter = 3;
    run.RunFor(1 << 30);
    // The block of the call that reported the end is not written.
    EXPECT_EQ(3, run.source.calls);
    EXPECT_EQ(DiskWriterDriver::kStatusFinished, run.driver.GetExportStatus());
    EXPECT_EQ(2 * static_cast<long>(kBlock), WaveFiles::Read(folder / "song.wav").frames);
}

TEST(DiskWriterDriverTest, ADiskThatFillsUpFailsTheExport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestSupport::TempFolder folder;
    const std::string path = folder / "full.wav";
    EXPECT_EXIT(
        {
            LimitFileSize(64 * 1024);
            OfflineExport run(path, 100000, 0, 16);
            run.RunFor(100000);
            const bool failed = run.driver.GetExportStatus() == DiskWriterDriver::kStatusFailed
                                && run.driver.GetFailure() == DiskWriterDriver::kWriteFailed;
            const bool noFile = !WaveFiles::Exists(path) && !HasTemporaryFiles(folder.Path());
            std::exit(failed && noFile ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DiskWriterDriverTest, RealtimeBlocksAreTakenWhileTheTransportRolls)
{
    TestSupport::TempFolder folder;
    const std::string path = folder / "live.wav";
    DiskWriterDriver driver(nullptr, nullptr, 44100, path, 0, 0, 16);
    EXPECT_EQ(nullptr, driver.getOut_L());
    driver.init(kBlock);
    driver.connect();

    Feed(driver, 0.5f, 3);
    EXPECT_EQ(0, driver.GetFrameCount());
    driver.play();
    Feed(driver, 0.5f, 4);
    EXPECT_EQ(4 * static_cast<int>(kBlock), driver.GetFrameCount());
    driver.stop();
    Feed(driver, 0.25f, 2);
    driver.play();
    Feed(driver, 0.25f, 1);
    EXPECT_EQ(5 * static_cast<int>(kBlock), driver.GetFrameCount());

    driver.Detach();
    Feed(driver, 0.75f, 1);
    EXPECT_EQ(5 * static_cast<int>(kBlock), driver.GetFrameCount());
    driver.disconnect();

    EXPECT_EQ(DiskWriterDriver::kStatusFinished, driver.GetExportStatus());
    const WaveFiles::Wave wave = WaveFiles::Read(path);
    ASSERT_EQ(5 * static_cast<long>(kBlock), wave.frames);
    EXPECT_NEAR(0.5f, wave.At(0, 0), 1e-4f);
    EXPECT_NEAR(-0.5f, wave.At(0, 1), 1e-4f);
    EXPECT_NEAR(0.25f, wave.At(wave.frames - 1, 0), 1e-4f);
}

TEST(DiskWriterDriverTest, ARingOverflowFailsTheRecordingButKeepsWhatCameBefore)
{
    TestSupport::TempFolder folder;
    const std::string path = folder / "overflow.wav";
    DiskWriterDriver driver(nullptr, nullptr, 44100, path, 0, 0, 16);
    driver.init(kBlock);
    driver.play();
    // Before the writer runs nothing drains the ring: more than a ring's worth overflows it.
    Feed(driver, 0.5f, DiskWriterDriver::kRingSize / (2 * static_cast<int>(kBlock)) + 1);
    EXPECT_EQ(DiskWriterDriver::kStatusFailed, driver.GetExportStatus());
    EXPECT_EQ(DiskWriterDriver::kRingOverflow, driver.GetFailure());
    const int taken = driver.GetFrameCount();
    Feed(driver, 0.5f, 1);
    EXPECT_EQ(taken, driver.GetFrameCount());

    driver.connect();
    driver.disconnect();
    EXPECT_EQ(DiskWriterDriver::kStatusFailed, driver.GetExportStatus());
    EXPECT_EQ(DiskWriterDriver::kRingOverflow, driver.GetFailure());
    // A live take cannot be played again: the part before the overflow is kept.
    EXPECT_TRUE(driver.Published());
    EXPECT_EQ(static_cast<long>(taken), WaveFiles::Read(path).frames);
    EXPECT_FALSE(HasTemporaryFiles(folder.Path()));
}

namespace
{
    // The size of the one temporary export file of the folder; -1 when there is none.
    long TemporaryFileSize(const std::string& folder)
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            if (entry.path().filename().string().find(".exporting-") != std::string::npos)
                return static_cast<long>(entry.file_size());
        }
        return -1;
    }
}

// The writer takes what the ring holds as soon as it is there, not when the ring is half full:
// a slow disk has the whole ring to catch up.
TEST(DiskWriterDriverTest, TheRealtimeWriterDrainsAsBlocksArrive)
{
    TestSupport::TempFolder folder;
    const std::string path = folder / "steady.wav";
    DiskWriterDriver driver(nullptr, nullptr, 44100, path, 0, 0, 16);
    driver.init(kBlock);
    driver.connect();
    driver.play();
    Feed(driver, 0.5f, 4);
    // Four blocks of 16-bit stereo, far below half a ring, reach the disk while recording.
    const long expected = 4 * static_cast<long>(kBlock) * 4;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (TemporaryFileSize(folder.Path()) < expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(TemporaryFileSize(folder.Path()), expected);
    driver.disconnect();
    EXPECT_EQ(DiskWriterDriver::kStatusFinished, driver.GetExportStatus());
    EXPECT_EQ(4 * static_cast<long>(kBlock), WaveFiles::Read(path).frames);
}

// A take whose name was taken meanwhile stays on disk under its temporary name, and says so.
TEST(DiskWriterDriverTest, ALiveTakeThatCannotTakeItsNameIsKept)
{
    TestSupport::TempFolder folder;
    const std::string path = folder / "take.wav";
    DiskWriterDriver driver(nullptr, nullptr, 44100, path, 0, 0, 16);
    driver.init(kBlock);
    driver.connect();
    driver.play();
    Feed(driver, 0.5f, 3);
    ASSERT_TRUE(TestSupport::WriteTextFile(path, "someone else's"));
    driver.disconnect();

    EXPECT_EQ(DiskWriterDriver::kPublishFailed, driver.GetFailure());
    EXPECT_FALSE(driver.Published());
    ASSERT_FALSE(driver.KeptName().empty());
    EXPECT_EQ(3 * static_cast<long>(kBlock), WaveFiles::Read(driver.KeptName()).frames);
    EXPECT_EQ("someone else's", TestSupport::ReadTextFile(path));
}
