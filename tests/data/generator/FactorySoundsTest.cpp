/*
 * Checks every .wav in the staged factory store as audio data, read through the FactoryStore
 * helpers, and then again through the engine's own Sample loader. The first test applies rules to
 * every channel of every file: 44100 Hz, one or two channels, peak ceiling, mean near zero, and
 * quiet edges. The later tests add stricter rules for the drum samples, the two silent
 * placeholders and the metronome click. Each loop uses SCOPED_TRACE, so a failure names the file
 * it came from.
 */
#include "FactoryStore.h"

#include "engine/samples/Sample.h"
#include "base/files/ASampleFile.h"
#include "base/files/AFilesystem.h"
#include "base/files/AHardwareFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
using namespace FactoryStore;

// Every sound of the store: at the factory rate, peaks below -1 dBFS, no DC, and starting
// and ending in silence so that nothing clicks.
TEST(FactorySounds, EveryWaveIsCleanAtTheFactoryRate)
{
    const std::vector<std::string> files = FilesUnder(Path(), ".wav");
    // The store must hold at least 100 sounds; an empty or partly staged store fails here instead
    // of passing vacuously.
    ASSERT_GE(files.size(), 100u);
    // -1 dBFS as a linear amplitude: 10^(-1/20) is about 0.891.
    const double ceiling = std::pow(10.0, -1.0 / 20.0);
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        Wave wave;
        ASSERT_TRUE(ReadWave(Path() + "/" + file, wave));
        EXPECT_EQ(wave.rate, 44100);
        ASSERT_GE(wave.channels.size(), 1u);
        EXPECT_LE(wave.channels.size(), 2u);
        // More than 16 frames keeps the x[1] to x[3] reads below in range.
        ASSERT_GT(wave.Frames(), 16u);
        for (const std::vector<double>& x : wave.channels)
        {
            double peak = 0.0;
            double sum = 0.0;
            for (double v : x)
            {
                peak = std::max(peak, std::fabs(v));
                sum += v;
            }
            EXPECT_LT(peak, ceiling);
            // The mean sample value stands in for DC: the channel's sum divided by its frame count
            // must stay under 1e-4.
            EXPECT_LT(std::fabs(sum / static_cast<double>(x.size())), 1e-4) << "DC offset";
            EXPECT_LT(std::fabs(x.front()), 1e-4);
            EXPECT_LT(std::fabs(x.back()), 1e-4);
            // Samples 1 to 3 may still rise, but only to 0.02, so a sound starts with a fade and
            // not a jump.
            EXPECT_LT(std::max({std::fabs(x[1]), std::fabs(x[2]), std::fabs(x[3])}), 0.02) << "a click at the start";
            // A 0.001 s window is 44 frames at 44100 Hz (44.1 truncated), the same length as the
            // slice, so this is the RMS of the last millisecond.
            const double lastMs = LoudestRmsDb(std::vector<double>(x.end() - 44, x.end()), 0.001, false);
            EXPECT_LT(lastMs, -50.0) << "a click at the end";
        }
    }
}

TEST(FactorySounds, DrumSoundsHaveSensibleLengths)
{
    for (const std::string& file : FilesUnder(Path() + "/samples", ".wav"))
    {
        // NewSample.wav is the silent placeholder; the silence test below covers it and it would
        // fail the loudness check here.
        if (file == "NewSample.wav")
            continue;
        SCOPED_TRACE(file);
        Wave wave;
        ASSERT_TRUE(ReadWave(Path() + "/samples/" + file, wave));
        // Length is counted at the fixed 44100 Hz, which the first test requires of every file.
        const double seconds = static_cast<double>(wave.Frames()) / 44100.0;
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 5.0);
        // The loudest 50 ms (2205 frames) of the channel average must reach -30 dB RMS.
        EXPECT_GT(LoudestRmsDb(wave.Mono(), 0.05, false), -30.0) << "too quiet to be a factory sound";
    }
}

TEST(FactorySounds, EmptySampleAndNewSampleAreSilent)
{
    for (const char* file : {"emptySample.wav", "samples/NewSample.wav"})
    {
        SCOPED_TRACE(file);
        Wave wave;
        ASSERT_TRUE(ReadWave(Path() + "/" + file, wave));
        ASSERT_GT(wave.Frames(), 0u) << "the engine refuses a file without frames";
        for (double v : wave.Mono())
            ASSERT_EQ(v, 0.0);
    }
}

TEST(FactorySounds, ClickIsAShortAudibleTick)
{
    Wave wave;
    ASSERT_TRUE(ReadWave(Path() + "/click.wav", wave));
    // 44100 / 5 is 8820 frames, so the click lasts under 0.2 s.
    EXPECT_LT(wave.Frames(), 44100u / 5);
    EXPECT_GT(LoudestRmsDb(wave.Mono(), 0.02, false), -24.0);
    // The centroid is taken over the first 2048 frames; 2048 is already a power of two, so bins
    // are 44100 / 2048, about 21.5 Hz apart.
    EXPECT_GT(CentroidHz(wave.Mono(), 2048), 1000.0) << "cuts through a mix";
}

// The engine's own loader takes every sound as it is.
TEST(FactorySounds, EngineLoadsEverySound)
{
    AFilesystem::MountInfo mount;
    mount.fMountPath = Path();
    // The store is mounted under the same identifier and name that fsid.xml is checked to carry,
    // so relative paths resolve as the engine would resolve them.
    const AFilesystem store("5371E862-6854-4DE4-8D52-CA5B288FAA91", "Factory", mount, "");
    for (const std::string& file : FilesUnder(Path(), ".wav"))
    {
        SCOPED_TRACE(file);
        // Each file is opened by its path relative to the mounted store, not by its absolute path,
        // and the unique_ptr owns the loaded sample.
        std::unique_ptr<D2Urod::Sample> sample(D2Urod::Sample::load(ASampleFile(AHardwareFile(file, store))));
        ASSERT_NE(sample, nullptr);
        Wave wave;
        ASSERT_TRUE(ReadWave(Path() + "/" + file, wave));
        EXPECT_EQ(sample->get_sample_rate(), 44100);
        // The engine's frame count must match libsndfile's count for the same file.
        EXPECT_EQ(static_cast<std::size_t>(sample->get_total_frames()), wave.Frames());
    }
}
}
