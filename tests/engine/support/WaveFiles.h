/*
 * Reads WAV files back through libsndfile and can also write them and check that they exist. Read
 * fills a Wave with both a float copy and an integer copy of the same interleaved frames. If the
 * file cannot be opened, it leaves opened false and every other field at zero. Onsets scans one
 * channel of a Wave for the frames where sound starts. Write turns interleaved floats into 16-bit
 * or 24-bit PCM WAV.
 */
#pragma once

// Reading back the WAV files exports write, for tests.

#include <sndfile.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace WaveFiles
{
    // One file's contents and format, as Read found them.
    struct Wave
    {
        bool opened = false;
        int channels = 0;
        int sampleRate = 0;
        int format = 0;            // libsndfile's format word
        long frames = 0;
        std::vector<float> samples;   // interleaved, ±1.0 full scale
        std::vector<int> ints;        // interleaved, 32-bit left-justified PCM

        // Subtype masks out the sample encoding (for example SF_FORMAT_PCM_24), and Major masks
        // out the container (for example SF_FORMAT_WAV).
        int Subtype() const { return format & SF_FORMAT_SUBMASK; }
        int Major() const { return format & SF_FORMAT_TYPEMASK; }
        // Indexes the interleaved floats without a bounds check: in a stereo file, frame 10
        // channel 1 is element 21.
        float At(long frame, int channel) const { return samples[static_cast<size_t>(frame * channels + channel)]; }
    };

    inline Wave Read(const std::string& path)
    {
        Wave wave;
        SF_INFO info;
        // The info block is zeroed because libsndfile requires a format of 0 when it opens a
        // non-raw file for reading.
        std::memset(&info, 0, sizeof info);
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr)
            return wave;
        wave.opened = true;
        wave.channels = info.channels;
        wave.sampleRate = info.samplerate;
        wave.format = info.format;
        wave.frames = static_cast<long>(info.frames);
        wave.samples.resize(static_cast<size_t>(info.frames * info.channels));
        sf_readf_float(file, wave.samples.data(), info.frames);
        // Rewinds so the integer pass reads the same frames again; without the seek, sf_readf_int
        // would start at the end of the file.
        sf_seek(file, 0, SEEK_SET);
        wave.ints.resize(wave.samples.size());
        sf_readf_int(file, wave.ints.data(), info.frames);
        sf_close(file);
        return wave;
    }

    // The first frame of each sound after silence on one channel: where the level rises above
    // the threshold after lying at or below it.
    inline std::vector<long> Onsets(const Wave& wave, int channel = 0, float threshold = 1e-4f)
    {
        std::vector<long> onsets;
        bool sounding = false;
        for (long frame = 0; frame < wave.frames; ++frame)
        {
            const float level = wave.At(frame, channel);
            // Compares magnitude, so a negative peak counts as sound. With threshold 1e-4, the
            // levels 0, 0.5, 0.5, 0, -0.3 give onsets at frames 1 and 4. A sound that starts at
            // frame 0 gives onset 0, because sounding starts false.
            const bool now = level > threshold || level < -threshold;
            if (now && !sounding)
                onsets.push_back(frame);
            sounding = now;
        }
        return onsets;
    }

    // Writes interleaved float frames as a WAV file of the given depth, making its folder.
    inline bool Write(const std::string& path, const std::vector<float>& samples, int channels, int sampleRate,
                      int bitDepth)
    {
        std::error_code error;
        // The error_code overload keeps a failure here from throwing; if the folder is missing,
        // sf_open fails below and Write returns false.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        SF_INFO info;
        std::memset(&info, 0, sizeof info);
        info.samplerate = sampleRate;
        info.channels = channels;
        // Any depth other than 24 is written as 16-bit PCM.
        info.format = SF_FORMAT_WAV | (bitDepth == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file == nullptr)
            return false;
        // Integer division drops a trailing partial frame; for example, 5 samples in 2 channels
        // write 2 frames.
        const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
        const bool written = sf_writef_float(file, samples.data(), frames) == frames;
        // The file is closed in every case, and the result is true only when every frame was
        // written and the close succeeded.
        return sf_close(file) == 0 && written;
    }

    inline bool Exists(const std::string& path)
    {
        struct stat status;
        // stat succeeds for any existing entry, so a folder also counts as existing.
        return ::stat(path.c_str(), &status) == 0;
    }
}
