/*
 * Checks how Sample reads and writes sound files on disk, using libsndfile directly as the
 * reference: helpers write test sounds (optionally with an instrument-chunk loop) and read them
 * back, and each test compares what Sample::load produces against that. The fixture mounts a
 * temporary folder as an AFilesystem store, so File and Load take paths relative to that store
 * while Path gives the full path that libsndfile and std::filesystem need. Later tests cover the
 * sample-data cache, Save with and without an operation, and what Save leaves on disk when it
 * refuses or fails.
 */
#include "engine/samples/AAmplifyOperation.h"
#include "engine/samples/ASampleOperation.h"
#include "engine/samples/ATrimOperation.h"
#include "engine/samples/Sample.h"
#include "base/errors/AFileException.h"

#include "TempHome.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace D2Urod;
namespace fs = std::filesystem;

namespace
{
    // Interleaved float audio as passed to and from libsndfile; the defaults are one channel at
    // 44100 Hz with no frames, which is also what Read returns when a file cannot be opened.
    struct Sound
    {
        int channels = 1;
        int rate = 44100;
        std::vector<float> frames;   // interleaved
        // Frames are whole groups of channels: 10 values in 2 channels give 5 frames, and integer
        // division drops any leftover value.
        long Frames() const { return static_cast<long>(frames.size()) / channels; }
    };

    // Builds a half-scale sine per channel at 220 Hz times the channel number plus one (220 Hz
    // left, 440 Hz right), so a swapped or duplicated channel shows up as a mismatch.
    Sound Sine(long frames, int channels, int rate = 44100)
    {
        Sound sound;
        sound.channels = channels;
        sound.rate = rate;
        sound.frames.resize(frames * channels);
        // Index k * channels + c places channel c of frame k in the interleaved buffer.
        for (long k = 0; k < frames; ++k)
            for (int c = 0; c < channels; ++c)
                sound.frames[k * channels + c] =
                    0.5f * static_cast<float>(std::sin(6.283185307179586 * (220.0 * (c + 1)) * k / rate));
        return sound;
    }

    // Writes a sound file with libsndfile; the loop, when given, goes into the instrument chunk.
    bool Write(const std::string& path, int format, const Sound& sound, int loopStart = -1, int loopEnd = -1)
    {
        // libsndfile does not create folders, so the parent directories are made first; nested
        // names such as formats/... rely on this.
        fs::create_directories(fs::path(path).parent_path());
        SF_INFO info;
        // In write mode sf_open takes channels, rate and format from this struct, so every other
        // field starts at zero.
        std::memset(&info, 0, sizeof info);
        info.channels = sound.channels;
        info.samplerate = sound.rate;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        // An open failure means this format and channel pairing cannot be written here; callers
        // treat false as a skip or a failed assertion.
        if (file == nullptr)
            return false;
        // A negative loopStart means no loop; loopEnd is used only when loopStart is given.
        if (loopStart >= 0)
        {
            SF_INSTRUMENT instrument;
            std::memset(&instrument, 0, sizeof instrument);
            instrument.basenote = 60;
            instrument.velocity_hi = 127;
            instrument.key_hi = 127;
            // One forward loop from loopStart to loopEnd, set on the open file before any frames
            // are written.
            instrument.loop_count = 1;
            instrument.loops[0].mode = SF_LOOP_FORWARD;
            instrument.loops[0].start = static_cast<unsigned>(loopStart);
            instrument.loops[0].end = static_cast<unsigned>(loopEnd);
            sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument);
        }
        sf_writef_float(file, sound.frames.data(), sound.Frames());
        // Success is judged by sf_close, which returns 0 when the file was finished without error.
        return sf_close(file) == 0;
    }

    // Reads a sound file straight through libsndfile.
    Sound Read(const std::string& path, int* format = nullptr)
    {
        SF_INFO info;
        std::memset(&info, 0, sizeof info);
        Sound sound;
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        // On failure the default Sound comes back with zero frames, which the format test uses to
        // spot files libsndfile cannot decode; *format is then left untouched.
        if (file == nullptr)
            return sound;
        sound.channels = info.channels;
        sound.rate = info.samplerate;
        // Sized from the header's frame count, so the whole file is read in one call.
        sound.frames.resize(info.frames * info.channels);
        sf_readf_float(file, sound.frames.data(), info.frames);
        sf_close(file);
        if (format != nullptr)
            *format = info.format;
        return sound;
    }

    // Pulls one channel out of the interleaved buffer, one value per frame.
    std::vector<float> Channel(const Sound& sound, int channel)
    {
        std::vector<float> values;
        for (long k = 0; k < sound.Frames(); ++k)
            values.push_back(sound.frames[k * sound.channels + channel]);
        return values;
    }

    // Copies the left channel over all total frames, not just the start/end range.
    std::vector<float> Left(const Sample& sample)
    {
        return std::vector<float>(sample.get_data_l(), sample.get_data_l() + sample.get_total_frames());
    }

    // For a mono sample get_data_r(false) is expected to be null, so this is only called on stereo
    // samples.
    std::vector<float> Right(const Sample& sample)
    {
        return std::vector<float>(sample.get_data_r(false), sample.get_data_r(false) + sample.get_total_frames());
    }

    class SampleFileTest : public ::testing::Test
    {
    protected:
        // Mounts the temporary folder as a store, with the folder path in the store's id so each
        // test's store differs; fFolder is already built when this body runs, while fStore starts
        // default-built and is replaced here.
        SampleFileTest()
        {
            AFilesystem::MountInfo mount;
            mount.fMountPath = fFolder.Path();
            fStore = AFilesystem("sample-file-test-" + fFolder.Path(), "Test", mount, "");
        }

        // Wraps a store-relative path in the file type that Sample::load and the sample cache
        // take.
        ASampleFile File(const std::string& relativePath) const
        {
            return ASampleFile(AHardwareFile(relativePath, fStore));
        }

        // Full path inside the temporary folder, for libsndfile and std::filesystem calls.
        std::string Path(const std::string& relativePath) const { return fFolder / relativePath; }

        // Takes ownership of what Sample::load returns; the tests expect null for a refused name
        // and an AFileException for a file that cannot be opened.
        std::unique_ptr<Sample> Load(const std::string& relativePath) const
        {
            return std::unique_ptr<Sample>(Sample::load(File(relativePath)));
        }

        // Names in one folder, sorted so comparisons don't depend on directory iteration order;
        // used to check that Save leaves no stray files.
        std::vector<std::string> FolderContents(const std::string& relativeFolder) const
        {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(Path(relativeFolder)))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        }

        // Declared before fStore, so it is built first and removed last.
        TestSupport::TempFolder fFolder;
        AFilesystem fStore;
    };

    // Every libsndfile subtype of a container that accepts `channels` channels.
    std::vector<int> Subtypes(int major, int channels)
    {
        std::vector<int> formats;
        int count = 0;
        // With a null handle sf_command answers library-wide queries: first the number of
        // subtypes, then each subtype by index.
        sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &count, sizeof count);
        for (int i = 0; i < count; ++i)
        {
            SF_FORMAT_INFO subtype;
            subtype.format = i;
            sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof subtype);
            SF_INFO info;
            std::memset(&info, 0, sizeof info);
            // A subtype counts only if libsndfile accepts it combined with this container and
            // channel count; the rate is filled in so the check sees a complete description.
            info.format = major | subtype.format;
            info.channels = channels;
            info.samplerate = 44100;
            if (sf_format_check(&info))
                formats.push_back(info.format);
        }
        return formats;
    }

    // Largest error a subtype's coding may add to a half-scale sine.
    float Tolerance(int format)
    {
        // Only the subtype bits decide, so WAV and AIFF share the table. Worked steps: 16-bit PCM
        // quantizes in steps of 1/32768, about 3e-5, inside 1e-4; 8-bit steps are 1/128, about
        // 0.0078, inside 0.01.
        switch (format & SF_FORMAT_SUBMASK)
        {
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
            return 1e-6f;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_PCM_24:
            return 1e-5f;
        case SF_FORMAT_PCM_16:
            return 1e-4f;
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return 0.01f;
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
            return 0.02f;
        default:   // adaptive and lossy codecs
            // 0.25 marks codecs whose distance from the original the format test does not check.
            return 0.25f;
        }
    }
}

TEST_F(SampleFileTest, EveryWaveAndAiffFormatLoadsAsLibsndfileDecodesIt)
{
    // Counts formats actually written and read back; the final check needs more than 20 so the
    // test cannot pass while exercising almost none.
    int tried = 0;
    for (int major : {SF_FORMAT_WAV, SF_FORMAT_AIFF})
    {
        for (int channels : {1, 2})
        {
            for (int format : Subtypes(major, channels))
            {
                // The numeric format id and channel count make every name unique within formats/.
                const std::string name = "formats/" + std::to_string(format) + "-" + std::to_string(channels)
                    + (major == SF_FORMAT_WAV ? ".wav" : ".aiff");
                const Sound original = Sine(5000, channels);
                if (!Write(Path(name), format, original))
                    continue;   // checked but not writable here (an encoder the library lacks)
                // libsndfile's own decoding is the reference for an exact match.
                const Sound decoded = Read(Path(name));
                ++tried;
                if (decoded.Frames() == 0)
                {
                    // The library cannot read back what it wrote (AIFF with DWVW 12): refused.
                    EXPECT_THROW(Load(name), AFileException) << name;
                    continue;
                }

                std::unique_ptr<Sample> sample = Load(name);
                ASSERT_TRUE(sample) << name;
                EXPECT_EQ(sample->get_sample_rate(), 44100) << name;
                // Frame counts must match before comparing contents, since the comparisons below
                // copy get_total_frames values from the sample.
                ASSERT_EQ(static_cast<long>(sample->get_total_frames()), decoded.Frames()) << name;
                // A freshly loaded sample's used range ends at its last frame.
                EXPECT_EQ(sample->get_end_frame(), sample->get_total_frames());
                // Sample must give bit for bit what libsndfile decodes, channel by channel.
                EXPECT_EQ(Left(*sample), Channel(decoded, 0)) << name;
                if (channels == 2)
                {
                    EXPECT_EQ(Right(*sample), Channel(decoded, 1)) << name;
                }
                else
                {
                    EXPECT_EQ(sample->get_data_r(false), nullptr) << name;
                }

                // Close to what was written (codecs may add a few frames of their own).
                const float tolerance = Tolerance(format);
                // Only the left channel is compared to the original, over the shorter of the two
                // lengths, since codecs may pad.
                const long compared = std::min<long>(original.Frames(), sample->get_total_frames());
                float worst = 0.0f;
                for (long k = 0; k < compared; ++k)
                    worst = std::max(worst, std::fabs(sample->get_data_l()[k] - original.frames[k * channels]));
                // Lossy codecs still get the exact libsndfile comparison above but no bound
                // against the original.
                if (tolerance < 0.25f)
                {
                    EXPECT_LE(worst, tolerance) << name;
                }
            }
        }
    }
    EXPECT_GT(tried, 20);
}

TEST_F(SampleFileTest, AnySampleRateIsKept)
{
    // Six rates from 8000 to 192000 Hz, each in a 24-bit stereo WAV; the sample and its shared
    // data must both report the file's rate.
    for (int rate : {8000, 22050, 44100, 48000, 96000, 192000})
    {
        const std::string name = "rates/" + std::to_string(rate) + ".wav";
        ASSERT_TRUE(Write(Path(name), SF_FORMAT_WAV | SF_FORMAT_PCM_24, Sine(1000, 2, rate)));
        std::unique_ptr<Sample> sample = Load(name);
        ASSERT_TRUE(sample);
        EXPECT_EQ(sample->get_sample_rate(), rate);
        EXPECT_EQ(sample->GetData()->SampleRate(), rate);
    }
}

TEST_F(SampleFileTest, LongStereoFilesAreReadCompletely)
{
    // 12411 frames: three blocks of 4096 plus 123, so a short final block has to come through as
    // well.
    const Sound original = Sine(3 * 4096 + 123, 2);
    ASSERT_TRUE(Write(Path("long.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, original));
    std::unique_ptr<Sample> sample = Load("long.wav");
    ASSERT_TRUE(sample);
    EXPECT_EQ(Left(*sample), Channel(original, 0));
    EXPECT_EQ(Right(*sample), Channel(original, 1));
}

TEST_F(SampleFileTest, FilesWithMoreChannelsGiveTheirFirstTwo)
{
    // Four channels at four distinct frequencies; only channels 0 and 1 should reach the sample,
    // as left and right.
    const Sound original = Sine(1000, 4);
    ASSERT_TRUE(Write(Path("quad.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, original));
    std::unique_ptr<Sample> sample = Load("quad.wav");
    ASSERT_TRUE(sample);
    EXPECT_EQ(Left(*sample), Channel(original, 0));
    EXPECT_EQ(Right(*sample), Channel(original, 1));
}

TEST_F(SampleFileTest, BrokenFilesAreRefusedWithAClearError)
{
    ASSERT_TRUE(Write(Path("truncated.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sine(1000, 1)));
    // Cut to 20 bytes, which leaves only part of the WAV header.
    fs::resize_file(Path("truncated.wav"), 20);
    // A valid header with no audio frames.
    ASSERT_TRUE(Write(Path("empty.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sound()));
    // Text under a .wav name, with no sound header at all.
    ASSERT_TRUE(TestSupport::WriteTextFile(Path("notes.wav"), "These are not the sounds you are looking for.\n"));

    // missing.wav is never written. Each name must throw AFileException whose message names the
    // full path; any other exception escapes and fails the test.
    for (const char* name : {"truncated.wav", "empty.wav", "notes.wav", "missing.wav"})
    {
        try
        {
            Sample::load(File(name));
            // Reached only if load returned instead of throwing.
            ADD_FAILURE() << name << " loaded";
        }
        catch (const AFileException& error)
        {
            const std::string text = error.what();
            EXPECT_NE(text.find("Error opening file " + Path(name)), std::string::npos) << text;
        }
    }
}

TEST_F(SampleFileTest, FlacFilesAreRefusedByName)
{
    // Each file holds WAV data, so only the name can cause a refusal: lowercase and uppercase
    // .flac endings give null.
    ASSERT_TRUE(Write(Path("a.flac"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sine(100, 1)));
    ASSERT_TRUE(Write(Path("b.FLAC"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sine(100, 1)));
    ASSERT_TRUE(Write(Path("c.Flac"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sine(100, 1)));
    EXPECT_FALSE(Load("a.flac"));
    EXPECT_FALSE(Load("b.FLAC"));
    EXPECT_TRUE(Load("c.Flac"));   // a mixed-case ending is read by content
}

TEST_F(SampleFileTest, LoopsComeFromTheInstrumentChunkOnZeroCrossings)
{
    const Sound sine = Sine(4410, 1);   // 220 Hz: crossings every 100.2 frames
    // The chunk asks for a loop over frames 1000 to 3000; the sample should move each point to a
    // nearby zero crossing.
    ASSERT_TRUE(Write(Path("loop.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, sine, 1000, 3000));
    std::unique_ptr<Sample> sample = Load("loop.wav");
    ASSERT_TRUE(sample);
    ASSERT_TRUE(sample->Looped());
    for (unsigned frame : {sample->LoopStartFrame(), sample->LoopEndFrame()})
    {
        // The start is expected near 1000 and the end (anything above 2000) near 3000; with
        // crossings about 100 frames apart the nearest lies within about 50 frames, inside the 60
        // allowed.
        EXPECT_NEAR(static_cast<double>(frame), 1000.0 + (frame > 2000 ? 2000.0 : 0.0), 60.0);
        const float* data = sample->get_data_l();
        // A negative product means the signal changes sign between this frame and the next, so the
        // point sits on a crossing.
        EXPECT_LT(data[frame] * data[frame + 1], 0.0f) << frame;
    }

    // A loop of one frame, and a loop reaching past the audio, are no loops.
    ASSERT_TRUE(Write(Path("short-loop.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, sine, 500, 501));
    // 90000 is far past the 4410 frames written.
    ASSERT_TRUE(Write(Path("long-loop.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, sine, 500, 90000));
    EXPECT_FALSE(Load("short-loop.wav")->Looped());
    EXPECT_FALSE(Load("long-loop.wav")->Looped());
}

TEST_F(SampleFileTest, ACachedFileIsNotReadAgain)
{
    ASSERT_TRUE(Write(Path("samples/Kick.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sine(500, 1)));
    std::unique_ptr<Sample> first = Load("samples/Kick.wav");
    // With the file gone, a second load can only succeed by reusing cached data.
    fs::remove(Path("samples/Kick.wav"));
    std::unique_ptr<Sample> second = Load("samples/Kick.wav");
    ASSERT_TRUE(second);
    // Both samples point at the same data object.
    EXPECT_EQ(second->GetData(), first->GetData());

    first.reset();
    // The entry lives while any loaded sample still uses it; once the last goes it is dropped, and
    // loading the deleted file fails again.
    EXPECT_TRUE(Sample::CachedSampleData(File("samples/Kick.wav")));
    second.reset();
    EXPECT_FALSE(Sample::CachedSampleData(File("samples/Kick.wav")));
    EXPECT_THROW(Load("samples/Kick.wav"), AFileException);
}

TEST_F(SampleFileTest, FilesOfTheSameNameInOtherFoldersPlayTheirOwnAudio)
{
    Sound quiet = Sine(500, 1);
    // The same sine at 1.5 times the level, so the two files differ only in loudness.
    Sound loud = quiet;
    for (float& v : loud.frames)
        v *= 1.5f;
    ASSERT_TRUE(Write(Path("samples/a/Kick.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, quiet));
    // Another folder, a lowercase name and an AIFF ending: none of these may let the cache hand
    // one file's audio to the other.
    ASSERT_TRUE(Write(Path("samples/b/kick.aiff"), SF_FORMAT_AIFF | SF_FORMAT_FLOAT, loud));
    std::unique_ptr<Sample> a = Load("samples/a/Kick.wav");
    std::unique_ptr<Sample> b = Load("samples/b/kick.aiff");
    EXPECT_NE(a->GetData(), b->GetData());
    // Peaks in the ratio 1.5 show each sample got its own file's frames.
    EXPECT_FLOAT_EQ(b->Peak(), 1.5f * a->Peak());
}

TEST_F(SampleFileTest, SaveWritesAWaveFileOfTheSample)
{
    const Sound stereo = Sine(3000, 2);
    ASSERT_TRUE(Write(Path("samples/Pad.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, stereo));
    std::unique_ptr<Sample> sample = Load("samples/Pad.wav");
    // Narrowing the used range must not shorten what Save writes.
    sample->set_start_end_frame(100, 200);
    // With no operation, Save rewrites the sample's own file.
    ASSERT_TRUE(sample->Save(nullptr));

    int format = 0;
    const Sound saved = Read(Path("samples/Pad.wav"), &format);
    // Save writes 16-bit PCM WAV although the file was float, hence the one-step (1/32768)
    // tolerance below.
    EXPECT_EQ(format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(saved.channels, 2);
    ASSERT_EQ(saved.Frames(), 3000);   // the whole sample, not only its used range
    for (size_t i = 0; i < saved.frames.size(); ++i)
        ASSERT_NEAR(saved.frames[i], stereo.frames[i], 1.0 / 32768.0) << i;
    EXPECT_EQ(FolderContents("samples"), (std::vector<std::string>{"Pad.wav"}));   // no temporary left

    ASSERT_TRUE(Write(Path("samples/Mono.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, Sine(100, 1)));
    std::unique_ptr<Sample> mono = Load("samples/Mono.wav");
    ASSERT_TRUE(mono->Save(nullptr));
    // A mono sample is saved as mono.
    EXPECT_EQ(Read(Path("samples/Mono.wav")).channels, 1);
}

TEST_F(SampleFileTest, SaveWithAnEditWritesTheEditAndKeepsTheSampleInMemory)
{
    ASSERT_TRUE(Write(Path("samples/Hat.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, Sine(1000, 2)));
    std::unique_ptr<Sample> sample = Load("samples/Hat.wav");
    const std::vector<float> before = Left(*sample);
    // Keeps frames 100 to 399, 300 in all.
    ATrimOperation trim(100, 400);
    ASSERT_TRUE(sample->Save(&trim));
    const Sound saved = Read(Path("samples/Hat.wav"));
    EXPECT_EQ(saved.Frames(), 300);
    // The first saved frame is the left value of frame 100.
    EXPECT_NEAR(saved.frames[0], before[100], 1.0 / 32768.0);
    // Only the file gets the edit; the in-memory frames stay the full 1000.
    EXPECT_EQ(sample->get_total_frames(), 1000u);
    EXPECT_EQ(Left(*sample), before);
}

TEST_F(SampleFileTest, SavedValuesBeyondFullScaleAreClippedNotWrapped)
{
    Sound loud;
    // Mono values that, doubled, become 1.5, -1.5 and 0.5.
    loud.frames = {0.75f, -0.75f, 0.25f};
    ASSERT_TRUE(Write(Path("samples/Loud.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, loud));
    std::unique_ptr<Sample> sample = Load("samples/Loud.wav");
    AAmplifyOperation amplify(2.0f);
    ASSERT_TRUE(sample->Save(&amplify));
    const Sound saved = Read(Path("samples/Loud.wav"));
    // 16-bit PCM reaches -1 exactly but tops out just under +1, so clipped values land at those
    // limits instead of wrapping to the opposite sign.
    EXPECT_GT(saved.frames[0], 0.999f);
    EXPECT_LE(saved.frames[1], -0.999f);
    EXPECT_NEAR(saved.frames[2], 0.5f, 1e-4);
}

// A float file may hold anything: what is not a number plays as silence, and no value plays
// louder than the sample's limit; sane values, even above full scale, stay as they are.
TEST_F(SampleFileTest, FloatFilesDecodeToFiniteValuesWithinTheLimit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // kValueLimit is the largest magnitude a decoded value may have; 1e30 and twice the limit both
    // clamp to it.
    const float limit = Sample::kValueLimit;
    struct Case
    {
        float stored;
        float decoded;
    };
    // Each case pairs a stored value with what the left channel must decode to.
    const Case kCases[] = {{nan, 0.0f},      {-nan, 0.0f},          {inf, 0.0f},  {-inf, 0.0f},
                           {1e30f, limit},   {-1e30f, -limit},      {1.5f, 1.5f}, {-0.25f, -0.25f},
                           {0.0f, 0.0f},     {limit * 2.0f, limit}};
    const int kFormats[] = {SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_WAV | SF_FORMAT_DOUBLE};
    for (const int format : kFormats)
    {
        for (const int channels : {1, 2})
        {
            // SCOPED_TRACE labels every failure with the format and channel count.
            SCOPED_TRACE("format " + std::to_string(format) + ", " + std::to_string(channels) + " channels");
            Sound sound;
            sound.channels = channels;
            for (const Case& c : kCases)
                for (int channel = 0; channel < channels; ++channel)
                    sound.frames.push_back(channel == 0 ? c.stored : -c.stored);
            const std::string name = "samples/Wild" + std::to_string(format) + "-" + std::to_string(channels) + ".wav";
            ASSERT_TRUE(Write(Path(name), format, sound));
            std::unique_ptr<Sample> sample = Load(name);
            ASSERT_NE(sample, nullptr);
            const std::vector<float> left = Left(*sample);
            ASSERT_EQ(left.size(), std::size(kCases));
            for (size_t i = 0; i < left.size(); ++i)
            {
                EXPECT_EQ(left[i], kCases[i].decoded) << "stored " << kCases[i].stored;
                if (channels == 2)
                {
                    EXPECT_EQ(Right(*sample)[i], -kCases[i].decoded) << "stored " << -kCases[i].stored;
                }
            }
        }
    }
}

TEST_F(SampleFileTest, SavingAnAiffSampleWritesAWaveFileBesideIt)
{
    ASSERT_TRUE(Write(Path("samples/Bass.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, Sine(800, 1)));
    std::unique_ptr<Sample> sample = Load("samples/Bass.aiff");
    ASSERT_TRUE(sample->Save(nullptr));
    // The sample now points at the new WAV file, while the AIFF stays on disk beside it.
    EXPECT_EQ(sample->GetFile().GetRelativePath(), "samples/Bass.wav");
    EXPECT_EQ(FolderContents("samples"), (std::vector<std::string>{"Bass.aiff", "Bass.wav"}));
    EXPECT_EQ(Read(Path("samples/Bass.wav")).Frames(), 800);
}

TEST_F(SampleFileTest, SaveNeverReplacesAnotherFileOfTheSameName)
{
    ASSERT_TRUE(Write(Path("samples/Tom.aif"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, Sine(800, 1)));
    ASSERT_TRUE(Write(Path("samples/Tom.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sine(50, 2)));
    std::unique_ptr<Sample> sample = Load("samples/Tom.aif");
    // Tom.wav already exists, so saving Tom.aif as WAV would replace it: Save returns false and
    // the sample keeps its AIFF path.
    EXPECT_FALSE(sample->Save(nullptr));
    EXPECT_EQ(sample->GetFile().GetRelativePath(), "samples/Tom.aif");
    const Sound untouched = Read(Path("samples/Tom.wav"));
    EXPECT_EQ(untouched.Frames(), 50);
    EXPECT_EQ(untouched.channels, 2);
    EXPECT_EQ(FolderContents("samples"), (std::vector<std::string>{"Tom.aif", "Tom.wav"}));
}

TEST_F(SampleFileTest, AFailedOrCancelledSaveLeavesTheFileAlone)
{
    ASSERT_TRUE(Write(Path("samples/Clap.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sine(300, 1)));
    std::unique_ptr<Sample> sample = Load("samples/Clap.wav");

    // An operation that leaves the block as it is but reports itself cancelled.
    struct CancelledOperation : ASampleOperation
    {
        float* Perform(float* block, int, unsigned long) override { return block; }
        bool Cancelled() const override { return true; }
    } cancelled;
    // A cancelled operation makes Save return false.
    EXPECT_FALSE(sample->Save(&cancelled));

    // A folder that cannot be written.
    sample->SetFile(File("nowhere/deeper/Clap.wav"));
    EXPECT_FALSE(sample->Save(nullptr));
    // Save must not create the missing folders on its way to failing.
    EXPECT_FALSE(fs::exists(Path("nowhere")));

    // Neither attempt touched the original file or left anything else in its folder.
    EXPECT_EQ(Read(Path("samples/Clap.wav")).Frames(), 300);
    EXPECT_EQ(FolderContents("samples"), (std::vector<std::string>{"Clap.wav"}));
}
