// Beat detection and the waveform overview over 60 s of a synthetic stereo 44.1 kHz drum loop
// (a 60 Hz kick on every quarter note at 120 BPM, a noise hat on the off-beats).
// Counter: seconds of audio processed per CPU-second ("x realtime"). Detection aims at 1000x
// or more on one core.

#include "engine/samples/ASampleData.h"
#include "engine/samples/Sample.h"
#include "firmware/modes/model/sample/AAutochopDialog.h"
#include "firmware/modes/model/sample/ABeatDetector.h"

#include <benchmark/benchmark.h>

#include <boost/shared_ptr.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    const int kRate = 44100;
    const int kSeconds = 60;
    const int kFrames = kRate * kSeconds;

    boost::shared_ptr<D2Urod::Sample> DrumLoop()
    {
        static boost::shared_ptr<D2Urod::Sample> sample;
        if (sample)
            return sample;
        float* left = new float[kFrames];
        float* right = new float[kFrames];
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        const int beat = kRate / 2;
        for (int i = 0; i < kFrames; ++i)
        {
            const int sinceBeat = i % beat;
            const int sinceOffBeat = (i + beat / 2) % beat;
            // A 60 Hz kick on the beats, a noise hat on the off-beats.
            const float kick = 0.9f * std::exp(-sinceBeat / 4000.0f) *
                               std::sin(2.0f * 3.14159265f * 60.0f * static_cast<float>(sinceBeat) / kRate);
            const float hat = 0.3f * std::exp(-sinceOffBeat / 800.0f);
            left[i] = kick + hat * noise(random);
            right[i] = kick + hat * noise(random);
        }
        boost::shared_ptr<D2Urod::ASampleData> data(new D2Urod::ASampleData(kFrames, kRate, left, right, false, 0, 0));
        sample.reset(new D2Urod::Sample(kFrames, ASampleFile(), data));
        return sample;
    }

    void BM_BeatDetection(benchmark::State& state)
    {
        const boost::shared_ptr<D2Urod::Sample> sample = DrumLoop();
        size_t beats = 0;
        for (auto _ : state)
        {
            std::vector<uint32_t> found;
            ABeatDetector::DetectBeats(sample, 0.3f, 150.0f, std::back_inserter(found), BroadcastMessageId(0));
            beats = found.size();
            benchmark::DoNotOptimize(found.data());
        }
        state.counters["beats"] = static_cast<double>(beats);
        state.counters["x realtime"] =
            benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
    }
    BENCHMARK(BM_BeatDetection)->Unit(benchmark::kMillisecond);

    // A task that is never cancelled.
    class RunningTask : public ACancelableTask
    {
    };

    // The autochop dialog's job: the same scan, asking for cancellation every 512 frames.
    void BM_AutochopJob(benchmark::State& state)
    {
        const boost::shared_ptr<D2Urod::Sample> sample = DrumLoop();
        RunningTask task;
        size_t beats = 0;
        for (auto _ : state)
        {
            AAutochopDialog::ABeatDetectionFunctor job(new AutochopData(sample), 0.3f, 150.0f);
            job(&task);
            beats = job.Data()->fBeats.size();
            benchmark::DoNotOptimize(job.Data()->fBeats.data());
        }
        state.counters["beats"] = static_cast<double>(beats);
        state.counters["x realtime"] =
            benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
    }
    BENCHMARK(BM_AutochopJob)->Unit(benchmark::kMillisecond);

    void BM_WaveformOverview(benchmark::State& state)
    {
        const boost::shared_ptr<D2Urod::Sample> source = DrumLoop();
        for (auto _ : state)
        {
            // A fresh copy each time: the sample keeps its last overview.
            D2Urod::Sample copy(*source);
            copy.CreateOverview(500, 0, kFrames);
            benchmark::DoNotOptimize(copy.OverviewSize());
        }
        state.counters["x realtime"] =
            benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
    }
    BENCHMARK(BM_WaveformOverview)->Unit(benchmark::kMillisecond);
}
