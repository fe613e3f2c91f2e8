// Offline export of a busy pattern through the disk writer: 16 instruments, each a 0.8 s
// stereo one-shot, every instrument on every 16th note (or every 32nd) for 64 bars at
// 120 bpm — 128 s of audio — written to a 16-bit stereo WAV at 44.1 kHz.
//
// Arguments: notes per bar and instrument (16 or 32), and the instruments' trigger mode
// (0 retrigger: a new hit releases the last one; 1 one shot: hits ring on and overlap).
//
// Counters: the speed as multiples of real time, by wall time and by the process's CPU time
// (the export renders on one thread), and the peak memory the process reached during the
// export beyond what it held before the engine and the samples existed, less the samples.

#include "engine/core/facade/Core.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/drivers/DiskWriterDriver.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/Note.h"
#include "engine/model/Pattern.h"
#include "engine/model/PatternList.h"
#include "engine/model/Song.h"
#include "engine/prefs/Preferences.h"
#include "engine/sampler/ADSR.h"
#include "engine/samples/ASampleData.h"
#include "engine/samples/Sample.h"
#include "base/files/ASampleFile.h"

#include <memory>
#include <benchmark/benchmark.h>

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace D2Urod;

namespace
{
    const int kRate = 44100;
    const int kInstruments = 16;
    // 35280 frames per one-shot.
    const int kSampleFrames = kRate * 8 / 10;   // 0.8 s
    const int kPpq = 96;
    // 384 ticks to a 4/4 bar at 96 ticks per quarter note.
    const int kBarTicks = 4 * kPpq;
    const int kBars = 64;
    // 64 bars of 4/4 at 120 bpm: two seconds each.
    const long kFrames = static_cast<long>(kBars) * 2 * kRate;
    const double kAudioSeconds = static_cast<double>(kFrames) / kRate;

    // A field of /proc/self/status, in bytes.
    long StatusBytes(const char* field)
    {
        // A line such as "VmHWM:   20480 kB" gives 20971520: atol skips the spaces and stops at "
        // kB". A missing field or an unreadable file gives 0.
        std::ifstream status("/proc/self/status");
        std::string line;
        const std::string key = std::string(field) + ":";
        while (std::getline(status, line))
        {
            if (line.compare(0, key.size(), key) == 0)
                return std::atol(line.c_str() + key.size()) * 1024L;
        }
        return 0;
    }

    // Starts a new peak of the resident size (VmHWM).
    void ResetPeak()
    {
        // Linux resets the peak resident size to the current one when "5" is written here, so
        // VmHWM afterwards covers only what follows.
        std::ofstream("/proc/self/clear_refs") << "5";
    }

    double CpuSeconds()
    {
        timespec now;
        // The process clock sums every thread, so the rendering thread's time counts even though
        // this thread mostly sleeps.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    // What the process held before any engine or sample existed.
    const long gStartRss = StatusBytes("VmRSS");

    // Sixteen drum-like stereo one-shots: decaying tones over decaying noise.
    std::vector<boost::shared_ptr<Instrument>> MakeInstruments(int triggerMode)
    {
        std::vector<boost::shared_ptr<Instrument>> instruments;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (int k = 0; k < kInstruments; ++k)
        {
            auto* left = new float[kSampleFrames];
            auto* right = new float[kSampleFrames];
            // k = 0 turns 0.01 rad a frame (about 70 Hz) and k = 15 turns 0.1 rad (about 702 Hz);
            // the decay repeats over k % 5, from 2000 to 8000 frames.
            const float pitch = 0.01f + 0.006f * static_cast<float>(k);
            const float decay = 2000.0f + 1500.0f * static_cast<float>(k % 5);
            for (int i = 0; i < kSampleFrames; ++i)
            {
                const float envelope = std::exp(-static_cast<float>(i) / decay);
                const float tone = std::sin(static_cast<float>(i) * pitch);
                left[i] = 0.08f * envelope * (0.7f * tone + 0.3f * noise(random));
                right[i] = 0.08f * envelope * (0.6f * tone + 0.4f * noise(random));
            }
            boost::shared_ptr<ASampleData> data(new ASampleData(kSampleFrames, kRate, left, right, false, 0, 0));
            const ASampleFile file(AHardwareFile("bench/export" + std::to_string(k) + ".wav", AFilesystem()));
            boost::shared_ptr<Sample> sample(new Sample(kSampleFrames, file, data));
            boost::shared_ptr<Instrument> instrument(
                new Instrument(std::to_string(k), "one-shot", new ADSR(0.0f, 0.0f, 1.0f, 1000.0f)));
            instrument->set_layer(boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(sample)), 0);
            instrument->set_trigger_mode(triggerMode);
            instruments.push_back(instrument);
        }
        return instruments;
    }

    // A song of one bar that holds every instrument on every step; the engine loops it.
    std::unique_ptr<Song> MakeSong(const std::vector<boost::shared_ptr<Instrument>>& instruments, int stepsPerBar)
    {
        auto song = std::make_unique<Song>("", "", 120.0f, 0.0f);
        song->m_nResolution = kPpq;
        auto* pattern = new Pattern("bench", kBarTicks);
        // 16 steps give a step of 24 ticks, and 32 steps give 12 ticks.
        const int step = kBarTicks / stepsPerBar;
        for (int s = 0; s < stepsPerBar; ++s)
        {
            // Every fourth step is accented at full velocity.
            const float velocity = s % 4 == 0 ? 1.0f : 0.7f;
            for (const boost::shared_ptr<Instrument>& instrument : instruments)
            {
                // Each instrument gets a note keyed by the step's tick, and the same tick is
                // passed to the Note as its position.
                pattern->note_map.insert({s * step, boost::shared_ptr<Note>(new Note(
                                                        instrument, boost::shared_ptr<InstrumentLayer>(),
                                                        static_cast<unsigned>(s * step), velocity, 0.5f, 0.5f, -1, 0.0f))});
            }
        }
        auto* patterns = new PatternList();
        patterns->add(pattern);
        song->set_pattern_list(patterns);
        return song;
    }

    std::string TemporaryFolder()
    {
        // mkdtemp fills in the X's in place, so on return the array holds the name of the folder
        // it created.
        char pattern[] = "/tmp/tandor-export-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        return pattern;
    }

    long WaveFrames(const std::string& path)
    {
        SF_INFO info;
        // The SF_INFO is zeroed before a read open, as libsndfile expects of its format field.
        std::memset(&info, 0, sizeof info);
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr)
            return -1;
        // Anything other than 16-bit PCM stereo at 44.1 kHz answers -1, just as an unreadable file
        // does, so the frame check after the export fails in either case.
        const bool expected = info.channels == 2 && info.samplerate == kRate
                              && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
        sf_close(file);
        return expected ? static_cast<long>(info.frames) : -1;
    }

    void BM_OfflineExport(benchmark::State& state)
    {
        const int stepsPerBar = static_cast<int>(state.range(0));
        const int triggerMode = static_cast<int>(state.range(1));
        Preferences* preferences = Preferences::getInstance();
        preferences->m_sAudioDriver = "APluginDriver";
        preferences->m_nBufferSize = 512;
        preferences->m_nSampleRate = kRate;
        preferences->m_bUseMetronome = false;

        const std::vector<boost::shared_ptr<Instrument>> instruments = MakeInstruments(triggerMode);
        // 16 × 35280 frames × 2 channels × 4 bytes = 4,515,840 bytes, about 4.31 MiB, which is
        // taken out of the peak.
        const long sampleBytes = static_cast<long>(kInstruments) * kSampleFrames * 2 * static_cast<long>(sizeof(float));
        const std::string folder = TemporaryFolder();

        double wallSeconds = 0.0;
        double cpuSeconds = 0.0;
        long peakBeyondSamples = 0;
        int runs = 0;
        for (auto _ : state)
        {
            // The path, the song and the peak reset stay outside the timed part; each run writes
            // its own numbered file.
            state.PauseTiming();
            const std::string path = folder + "/export" + std::to_string(runs) + ".wav";
            Core::GetEngine()->setSong(MakeSong(instruments, stepsPerBar));
            ResetPeak();
            state.ResumeTiming();

            const auto wallStart = std::chrono::steady_clock::now();
            const double cpuStart = CpuSeconds();
            // A failed preparation marks the benchmark as failed and ends the loop, leaving runs
            // unchanged.
            if (!Core::PrepareExport(path, static_cast<unsigned long>(kFrames), false, 0, 16))
            {
                state.SkipWithError("the export could not be prepared");
                break;
            }
            Core::Start(false);
            Core::BeginExport();
            auto* writer = static_cast<DiskWriterDriver*>(Core::GetEngine()->getAudioOutput());
            // Polling every 0.5 ms ends the wait soon after the writer reports every frame, with
            // little CPU spent on this thread.
            while (writer->GetFramesRendered() < kFrames)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            const bool published = Core::TerminateExport();
            // Both clocks stop before the file is checked and the engine torn down, so the
            // teardown is not counted.
            cpuSeconds += CpuSeconds() - cpuStart;
            wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

            state.PauseTiming();
            // VmHWM since ResetPeak, less the baseline and the sample data; the largest value over
            // the runs is kept.
            peakBeyondSamples = std::max(peakBeyondSamples, StatusBytes("VmHWM") - gStartRss - sampleBytes);
            const long written = WaveFrames(path);
            std::remove(path.c_str());
            // The engine instance is deleted each run, after the written file has been read and
            // removed.
            Core::Stop();
            Vozozuzu::delete_instance();
            ++runs;
            state.ResumeTiming();
            // A file that was not published, or whose frame count differs from 5,644,800, ends the
            // loop with an error.
            if (!published || written != kFrames)
            {
                state.SkipWithError("the export did not write the whole file");
                break;
            }
        }
        // rmdir removes only an empty folder; each run's file has already been removed.
        rmdir(folder.c_str());

        if (runs > 0)
        {
            // 128 s of audio rendered in 2 s of wall time per run gives 64.
            state.counters["realtime_x"] = kAudioSeconds * runs / wallSeconds;
            state.counters["cpu_realtime_x"] = kAudioSeconds * runs / cpuSeconds;
            state.counters["peak_MiB_beyond_samples"] = static_cast<double>(peakBeyondSamples) / (1024.0 * 1024.0);
            state.counters["samples_MiB"] = static_cast<double>(sampleBytes) / (1024.0 * 1024.0);
            // 16 steps × 16 instruments × 64 bars = 16,384 notes; 32 steps double that.
            state.counters["notes"] = static_cast<double>(kBars) * stepsPerBar * kInstruments;
        }
    }
}

// Three argument pairs with three iterations each, timed by the wall clock because the rendering
// runs off the thread that waits.
BENCHMARK(BM_OfflineExport)
    ->ArgNames({"steps", "mode"})
    ->Args({16, 0})
    ->Args({16, 1})
    ->Args({32, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
