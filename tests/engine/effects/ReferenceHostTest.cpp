// Our host against the LADSPA SDK's own host, applyplugin, on the same input and controls.
#include "EffectsTestSupport.h"
#include "TempHome.h"

#include "engine/effects/Effects.h"
#include "engine/effects/LadspaControlPort.h"
#include "engine/effects/LadspaFX.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Handed to posix_spawnp so that applyplugin runs with this process's environment.
extern char** environ;

using D2Urod::Effects;
using D2Urod::LadspaFX;
using D2Urod::LadspaFXInfo;

namespace
{
    constexpr int kRate = 48000;
    constexpr size_t kFrames = kRate;   // one second

    // Interleaved 16-bit samples as floats of full scale 1.0.
    struct Sound
    {
        int channels = 0;
        std::vector<float> frames;
    };

    // Writes 16-bit PCM WAV at kRate. Each float is scaled by 32768 and rounded, so 0.5 becomes
    // 16384 and -0.25 becomes -8192. Returns true only when every sample was written.
    bool WriteWave(const std::string& path, const Sound& sound)
    {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = sound.channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file == nullptr)
            return false;
        std::vector<short> samples(sound.frames.size());
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<short>(std::lround(sound.frames[i] * 32768.0f));
        const sf_count_t written = sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
        return written == static_cast<sf_count_t>(samples.size());
    }

    // The samples as the integers the file holds.
    std::vector<short> ReadWave(const std::string& path, int& channels)
    {
        // A zeroed SF_INFO is what sf_open expects in read mode. On failure the result is empty
        // and channels keeps the caller's value, so the channel check after reading fails.
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr)
            return {};
        channels = info.channels;
        // One short per sample across all channels: 48000 stereo frames need 96000 entries.
        std::vector<short> samples(static_cast<size_t>(info.frames * info.channels));
        sf_read_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
        return samples;
    }

    // Runs a program without a shell, its output discarded; its exit status.
    int RunProgram(const std::vector<std::string>& arguments)
    {
        // argv points into the strings held by arguments, so it is valid only while arguments
        // lives. The trailing nullptr ends the list, as exec requires.
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, descriptor 1 (standard output) goes to /dev/null, while standard error is
        // left as it is.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // posix_spawnp searches PATH for argv[0], so the reference host only has to be installed;
        // it needs no full path.
        const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // One plug-in run: its label, the control values passed to both hosts in port order, and the
    // factor applied to the signal during the loud passage.
    struct Case
    {
        const char* label;
        std::vector<float> controls;   // every control input, in port order
        float loud;                    // level of the loud passage; outputs stay under full scale
    };

    const LadspaFXInfo* Listed(const std::string& label)
    {
        for (const LadspaFXInfo& info : Effects::getInstance()->getPluginList())
        {
            if (info.m_sLabel == label)
                return &info;
        }
        return nullptr;
    }
}

TEST(ReferenceHostTest, PluginsSoundAsInTheSdksHost)
{
    EffectsTest::PluginFolders folders;
    TestSupport::TempFolder work;
    // Each controls list needs exactly one value per control input, which is checked after
    // loading. A loud of 1.0 leaves the signal unchanged throughout.
    const Case cases[] = {
        {"freeverb3", {0.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.5f}, 1.0f},
        {"tap_stereo_echo", {30.0f, 50.0f, 45.0f, 30.0f, 0.0f, -3.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 1.0f},
        {"Parametric1", {1.0f, 0.0f, 1.0f, 100.0f, 0.5f, 0.0f, 1.0f, 500.0f, 1.0f, -15.0f, 1.0f, 4000.0f, 1.0f, 15.0f,
                         1.0f, 2000.0f, 1.0f, 0.0f}, 1.0f},
        {"Chorus1", {5.0f, 0.25f, 1.0f, 0.5f, 0.5f}, 1.5f},
        {"tap_chorusflanger", {0.25f, 90.0f, 50.0f, 2.0f, 20.0f, -90.0f, 0.0f}, 1.5f},
        {"foo_limiter", {8.0f, -1.0f, 0.3f, 0.75f}, 2.5f},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        const LadspaFXInfo* info = Listed(test.label);
        ASSERT_NE(info, nullptr);
        // The number of audio inputs sets the channel count of both files: one for a mono plug-in,
        // two for a stereo one.
        const int channels = info->m_nIAPorts;

        // The input: tones with noise and a loud passage, already on the 16-bit grid.
        Sound input;
        input.channels = channels;
        const std::vector<float> left = EffectsTest::TestSignal(kFrames, kRate, 220.0, 0.3f, 1);
        const std::vector<float> right = EffectsTest::TestSignal(kFrames, kRate, 330.0, 0.3f, 2);
        for (size_t i = 0; i < kFrames; ++i)
        {
            // Frames 24001 to 35999 (between half and three quarters of the second) are scaled by
            // test.loud, and every other frame by 1.0.
            const float loud = i > kFrames / 2 && i < kFrames * 3 / 4 ? test.loud : 1.0f;
            // Channel 0 takes the 220 Hz signal and any other channel the 330 Hz one. Rounding to
            // a multiple of 1/32768 lets WriteWave store exactly this value, so both hosts read
            // identical input.
            for (int c = 0; c < channels; ++c)
                input.frames.push_back(std::round((c == 0 ? left[i] : right[i]) * loud * 32768.0f) / 32768.0f);
        }
        const std::string in = work / (std::string(test.label) + "-in.wav");
        const std::string out = work / (std::string(test.label) + "-out.wav");
        ASSERT_TRUE(WriteWave(in, input));
        // applyplugin takes the input file, output file, plug-in library and label, then one
        // control value per argument, as text.
        std::vector<std::string> arguments = {"applyplugin", in, out, info->m_sFilename, info->m_sLabel};
        for (float value : test.controls)
            arguments.push_back(std::to_string(value));
        // A non-zero result also covers applyplugin missing from PATH or killed by a signal,
        // because RunProgram gives -1 for both.
        ASSERT_EQ(RunProgram(arguments), 0) << "applyplugin from the ladspa-sdk package";
        int outChannels = 0;
        const std::vector<short> reference = ReadWave(out, outChannels);
        ASSERT_EQ(outChannels, channels);
        ASSERT_EQ(reference.size(), input.frames.size());

        // The same through our host, in blocks.
        std::unique_ptr<LadspaFX> fx(LadspaFX::load(info->m_sFilename, info->m_sLabel, kRate));
        ASSERT_NE(fx, nullptr);
        ASSERT_EQ(fx->inputControlPorts.size(), test.controls.size());
        for (size_t i = 0; i < test.controls.size(); ++i)
        {
            // The value is parsed back from the same std::to_string text (six decimals) that
            // applyplugin received, so both hosts see the same float.
            fx->inputControlPorts[i]->fControlValue = std::stof(std::to_string(test.controls[i]));
            fx->connectControlPort(fx->inputControlPorts[i]->m_nPortIndex, &fx->inputControlPorts[i]->fControlValue);
        }
        std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
        for (size_t i = 0; i < kFrames; ++i)
        {
            // For stereo, frame i sits at 2i and 2i+1. For mono, channels - 1 is 0, so inL and inR
            // both receive the single channel.
            inL[i] = input.frames[i * channels];
            inR[i] = input.frames[i * channels + channels - 1];
        }
        fx->activate();
        const unsigned block = 512;
        // The 48000 frames run in blocks of 512: 93 full blocks, then one of 384, so the last call
        // has a short run.
        for (size_t start = 0; start < kFrames; start += block)
        {
            // Ports are reconnected for each block at that block's offset, so the plug-in writes
            // straight into the whole-second buffers.
            fx->connectAudioPorts(inL.data() + start, inR.data() + start, outL.data() + start, outR.data() + start);
            fx->processFX(static_cast<unsigned>(std::min<size_t>(block, kFrames - start)));
        }

        // The reference's file holds whole 16-bit steps: ours must round to the same step.
        double worst = 0.0;
        float peak = 0.0f;
        for (size_t i = 0; i < kFrames; ++i)
        {
            for (int c = 0; c < channels; ++c)
            {
                const float ours = c == 0 ? outL[i] : outR[i];
                peak = std::max(peak, std::fabs(ours));
                // The comparison is in 16-bit steps. For example, ours 0.25 becomes 8192.0, and a
                // reference value of 8192 or 8193 stays within the one-step limit below.
                const double difference = std::fabs(static_cast<double>(ours) * 32768.0 - reference[i * channels + c]);
                worst = std::max(worst, difference);
            }
        }
        ASSERT_LT(peak, 1.0f) << "the reference clips at full scale";
        EXPECT_GT(peak, 0.01f);
        EXPECT_LE(worst, 1.0) << "in steps of the 16-bit reference";
    }
}
