// Rendering cost of the sampler against a bare reference loop doing the least a voice needs:
// linear-interpolated resampling, one biquad per channel, a gain and a stereo mix.
//
// Each run renders one second of 44.1 kHz audio in 256-frame buffers for N voices (stereo
// samples, pitched so that every voice is resampled, envelope and track filter on), then the
// same second through the reference loop. Counters: voice-seconds rendered per CPU-second
// for both, and sampler ÷ reference.

#include "engine/sampler/ADSR.h"
#include "engine/sampler/AMultiModeFilter.h"
#include "engine/sampler/AStereoMultiModeFilter.h"
#include "engine/sampler/LowPassFilter.h"
#include "engine/samples/ASampleData.h"
#include "engine/core/realtime/EngineTime.h"
#include "engine/drivers/NullDriver.h"
#include "engine/samples/Sample.h"
#include "engine/sampler/Sampler.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/Note.h"

#include <benchmark/benchmark.h>

#include <boost/shared_ptr.hpp>

#include <cmath>
#include <ctime>
#include <random>
#include <string>
#include <vector>

using namespace D2Urod;

namespace
{
    // Compares the sampler's CPU cost with a minimal hand-written voice loop, and times how
    // filters behave once their input has gone silent. TheMaterial builds, on first use, eight
    // two-second noise samples with instruments and 256 voice pitches, and both renderers share
    // them. RenderSampler starts one note per voice on a Sampler driven by BenchOutput.
    // RenderReference plays the same samples at the same pitches through interpolation, a biquad
    // and a gain. Both are timed with the thread's CPU clock. Only the sampler's time becomes the
    // iteration time; the reference time feeds the counters alone.
    const int kRate = 44100;
    const unsigned kBlock = 256;
    // Two seconds of source leave room for one second played at the highest pitch, which reads
    // about 46,900 frames.
    const int kSourceFrames = 2 * kRate;
    const int kDistinctSamples = 8;

    // Uses the calling thread's CPU time, so sleeps and other threads are not counted.
    double ThreadCpuSeconds()
    {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    // A driver that never runs: the sampler takes its rate and transport from it.
    class BenchOutput : public NullDriver
    {
    public:
        BenchOutput() : NullDriver(nullptr, nullptr) {}
        unsigned getBufferSize() override { return kBlock; }
        unsigned getSampleRate() override { return kRate; }
        // The driver never runs, so the transport frame moves only when this is called or when
        // RenderSampler advances it.
        void locate(unsigned long frame) override { m_transport.m_nFrames = static_cast<uint32_t>(frame); }
    };

    struct Material
    {
        std::vector<boost::shared_ptr<Sample>> samples;
        std::vector<boost::shared_ptr<Instrument>> instruments;
        std::vector<float> pitches;   // semitones, one per voice
    };

    // Built on the first call and returned as-is afterwards. The fixed seed gives the same noise
    // and pitches on every run. The 256 pitches cover one voice each for the largest argument.
    Material& TheMaterial()
    {
        static Material material;
        if (!material.samples.empty())
            return material;
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        AFilesystem::MountInfo mount;
        mount.fMountPath = "/nonexistent/bench";
        // The sample data is built in memory below and is not read from this store. The store only
        // gives the samples' files a name.
        const AFilesystem store("sampler-bench", "Bench", mount, "");
        for (int s = 0; s < kDistinctSamples; ++s)
        {
            float* left = new float[kSourceFrames];
            float* right = new float[kSourceFrames];
            for (int i = 0; i < kSourceFrames; ++i)
            {
                left[i] = noise(random);
                right[i] = noise(random);
            }
            boost::shared_ptr<ASampleData> data(new ASampleData(kSourceFrames, kRate, left, right, false, 0, 0));
            boost::shared_ptr<Sample> sample(
                new Sample(kSourceFrames, ASampleFile(AHardwareFile("bench/" + std::to_string(s) + ".wav", store)), data));
            boost::shared_ptr<Instrument> instrument(
                new Instrument(std::to_string(s), "bench", new ADSR(100.0f, 2000.0f, 0.7f, 1000.0f)));
            instrument->set_layer(boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(sample)), 0);
            material.samples.push_back(sample);
            material.instruments.push_back(instrument);
        }
        std::uniform_real_distribution<float> pitch(-1.0f, 1.0f);
        for (int v = 0; v < 256; ++v)
            material.pitches.push_back(pitch(random) + 0.05f);
        return material;
    }

    // One second of the sampler with `voices` voices; returns the CPU seconds it took.
    double RenderSampler(Sampler& sampler, BenchOutput& output, int voices)
    {
        Material& material = TheMaterial();
        for (int v = 0; v < voices; ++v)
        {
            // Voices share the eight samples round-robin. For example, voice 19 uses sample 3,
            // pitch 19 and track 3.
            const boost::shared_ptr<Instrument>& instrument = material.instruments[v % kDistinctSamples];
            boost::shared_ptr<Note> note(new Note(instrument, boost::shared_ptr<InstrumentLayer>(), 0, 0.9f, 0.5f,
                                                  0.4f, -1, material.pitches[v]));
            note->SetTrackNumber(v % 16);
            note->SetTrackFilterMode(AMultiModeFilter::kLowPass);
            note->SetInitialTrackFilterParams(0.5f, 0.2f);
            // Setting the start frame to the current transport frame makes every note begin in the
            // first processed block.
            note->m_nStartFrame = output.m_transport.m_nFrames;
            sampler.note_on(note);
        }
        const double start = ThreadCpuSeconds();
        // 44100 / 256 gives 172 full blocks plus a last block of 68 frames, which is why `frames`
        // is clamped.
        for (int done = 0; done < kRate; done += kBlock)
        {
            const unsigned frames = std::min<unsigned>(kBlock, static_cast<unsigned>(kRate - done));
            sampler.process(frames, currentTimeMs(), 1.0e9f, nullptr);
            benchmark::DoNotOptimize(sampler.get_main_out_L()[0]);
            // The transport is advanced by hand, so later blocks and later iterations see time
            // moving.
            output.m_transport.m_nFrames += frames;
        }
        const double seconds = ThreadCpuSeconds() - start;
        // Stopping all notes leaves the next iteration with only its own voices.
        sampler.stop_playing_all_notes();
        return seconds;
    }

    struct Biquad
    {
        // Uses direct form I, with coefficients already divided by a0. x1 and x2 hold the last
        // inputs, and y1 and y2 the last outputs.
        float b0, b1, b2, a1, a2;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        float Run(float x)
        {
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    struct ReferenceVoice
    {
        const float* left;
        const float* right;
        double position;
        double step;
        float gainL;
        float gainR;
        Biquad filterL;
        Biquad filterR;
    };

    // The same second through the bare loop; returns the CPU seconds it took.
    double RenderReference(int voices, std::vector<float>& mixL, std::vector<float>& mixR)
    {
        Material& material = TheMaterial();
        // A 5 kHz low pass at Q 0.7 (the cookbook's coefficients).
        const double w = 2.0 * M_PI * 5000.0 / kRate;
        const double alpha = std::sin(w) / (2.0 * 0.7);
        const double a0 = 1.0 + alpha;
        Biquad lowPass;
        lowPass.b0 = static_cast<float>((1.0 - std::cos(w)) / 2.0 / a0);
        lowPass.b1 = static_cast<float>((1.0 - std::cos(w)) / a0);
        lowPass.b2 = lowPass.b0;
        lowPass.a1 = static_cast<float>(-2.0 * std::cos(w) / a0);
        lowPass.a2 = static_cast<float>((1.0 - alpha) / a0);

        std::vector<ReferenceVoice> state;
        for (int v = 0; v < voices; ++v)
        {
            const Sample& sample = *material.samples[v % kDistinctSamples];
            // Each voice copies `lowPass`, so it gets its own filter state. The step is
            // 2^(pitch/12): 1.0594630943593 is the semitone ratio, so +1 semitone steps about
            // 1.0595 frames per output frame.
            ReferenceVoice voice{sample.get_data_l(), sample.get_data_r(false), 0.0,
                                 std::pow(1.0594630943593, static_cast<double>(material.pitches[v])), 0.63f, 0.56f,
                                 lowPass, lowPass};
            state.push_back(voice);
        }

        const double start = ThreadCpuSeconds();
        for (int done = 0; done < kRate; done += kBlock)
        {
            const int frames = std::min<int>(kBlock, kRate - done);
            std::fill(mixL.begin(), mixL.begin() + frames, 0.0f);
            std::fill(mixR.begin(), mixR.begin() + frames, 0.0f);
            for (ReferenceVoice& voice : state)
            {
                // The read position is kept in a local for the block and written back afterwards.
                double position = voice.position;
                for (int j = 0; j < frames; ++j)
                {
                    const int i = static_cast<int>(position);
                    const float f = static_cast<float>(position - i);
                    position += voice.step;
                    // Reading `i + 1` stays inside the source, since one second at a step of at
                    // most about 1.063 ends near frame 46,900 of 88,200.
                    const float l = (1.0f - f) * voice.left[i] + f * voice.left[i + 1];
                    const float r = (1.0f - f) * voice.right[i] + f * voice.right[i + 1];
                    mixL[j] += voice.filterL.Run(l) * voice.gainL;
                    mixR[j] += voice.filterR.Run(r) * voice.gainR;
                }
                voice.position = position;
            }
            benchmark::DoNotOptimize(mixL[0]);
        }
        return ThreadCpuSeconds() - start;
    }

    void BM_SamplerVersusBareLoop(benchmark::State& state)
    {
        const int voices = static_cast<int>(state.range(0));
        BenchOutput output;
        Sampler sampler;
        sampler.set_audio_output(&output);
        std::vector<float> mixL(kBlock), mixR(kBlock);

        double samplerSeconds = 0.0;
        double referenceSeconds = 0.0;
        for (auto _ : state)
        {
            // Both renders run back to back on each iteration, so they share the machine's state
            // at that moment.
            const double s = RenderSampler(sampler, output, voices);
            const double r = RenderReference(voices, mixL, mixR);
            samplerSeconds += s;
            referenceSeconds += r;
            // With manual time, the reported time is the sampler's CPU time alone.
            state.SetIterationTime(s);
        }
        // Each iteration renders one second per voice, so this product counts voice-seconds.
        const double rendered = static_cast<double>(voices) * static_cast<double>(state.iterations());
        const double samplerRate = rendered / samplerSeconds;
        const double referenceRate = rendered / referenceSeconds;
        state.counters["sampler_voice_s_per_cpu_s"] = samplerRate;
        state.counters["bare_voice_s_per_cpu_s"] = referenceRate;
        // The ratio equals referenceSeconds / samplerSeconds. For example, a sampler taking 0.02 s
        // against a reference taking 0.01 s gives 0.5.
        state.counters["ratio"] = samplerRate / referenceRate;
    }
}

namespace
{
    // The tail a voice leaves in its filters after it falls silent: one loud block, then
    // eight seconds of silence through a resonant track filter and a layer low pass, as a
    // voice's release runs them. Without protection the filter states decay into denormal
    // numbers, which cost many times the normal CPU on x86. The thread runs without
    // flush-to-zero, so only the filters' own care counts. Counter: nanoseconds per frame
    // of the silent tail.
    void BM_FilterDecayingTail(benchmark::State& state)
    {
        // 8 × 44100 / 256 truncates to 1,378 blocks, which is 352,768 frames of tail per
        // iteration.
        const int tailBlocks = 8 * kRate / static_cast<int>(kBlock);
        std::vector<float> left(kBlock), right(kBlock);
        double tailSeconds = 0.0;
        for (auto _ : state)
        {
            // Fresh filters on each iteration make every tail start from the same excited state.
            AStereoMultiModeFilter trackFilter;
            trackFilter.SetMode(AMultiModeFilter::kLowPass);
            trackFilter.SetInitialParams(0.05f, 0.9f);
            LowPassFilter lowPass;
            lowPass.SetCutoff(0.05f);
            lowPass.SetResonance(0.9f);
            for (unsigned i = 0; i < kBlock; ++i)
            {
                // A full-scale alternating signal, with the right channel inverted, loads both
                // filters before the silence begins.
                left[i] = (i % 2 == 0) ? 0.9f : -0.9f;
                right[i] = -left[i];
            }
            lowPass.ProcessStereo(left.data(), right.data(), static_cast<int>(kBlock));
            trackFilter.ProcessStereo(left.data(), right.data(), static_cast<int>(kBlock));

            // Only the silent tail is timed. The loud block above falls outside the clock.
            const double start = ThreadCpuSeconds();
            for (int b = 0; b < tailBlocks; ++b)
            {
                // The buffers are refilled on every block so that each block feeds the filters
                // pure silence, whatever they left in the buffers.
                std::fill(left.begin(), left.end(), 0.0f);
                std::fill(right.begin(), right.end(), 0.0f);
                lowPass.ProcessStereo(left.data(), right.data(), static_cast<int>(kBlock));
                trackFilter.ProcessStereo(left.data(), right.data(), static_cast<int>(kBlock));
                benchmark::DoNotOptimize(left[0]);
                benchmark::DoNotOptimize(right[0]);
            }
            const double seconds = ThreadCpuSeconds() - start;
            tailSeconds += seconds;
            state.SetIterationTime(seconds);
        }
        const double frames = static_cast<double>(tailBlocks) * kBlock * static_cast<double>(state.iterations());
        // For example, 0.01 s over 352,768 frames gives about 28.3 ns per frame.
        state.counters["tail_ns_per_frame"] = tailSeconds / frames * 1e9;
    }
}

// Registration order sets the run order, so the filter tail runs before the sampler comparison.
BENCHMARK(BM_FilterDecayingTail)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SamplerVersusBareLoop)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond);
