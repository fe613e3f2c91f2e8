// One engine process cycle (512 frames at 44.1 kHz) through the host-driven driver, with
// 0, 16 and 64 sounding voices. Besides the time per iteration it reports the time per
// buffer in microseconds and as a fraction of the buffer's real-time duration.

#include "engine/sampler/ADSR.h"
#include "engine/samples/ASampleData.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/samples/Sample.h"
#include "engine/sampler/Sampler.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/Note.h"
#include "engine/model/Song.h"
#include "engine/prefs/Preferences.h"
#include "base/files/ASampleFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    using namespace D2Urod;

    const unsigned kFrames = 512;
    const unsigned kSampleRate = 44100;
    // Two seconds of a looped stereo tone.
    const int kSampleFrames = 2 * 44100;

    boost::shared_ptr<Instrument> MakeInstrument()
    {
        // The left channel advances 0.0627 rad a frame, about 440 Hz at 44.1 kHz (2π/0.0627 ≈ 100
        // frames a cycle); the right advances 0.0511 rad, about 359 Hz. Both play at a quarter of
        // full scale.
        auto* left = new float[kSampleFrames];
        auto* right = new float[kSampleFrames];
        for (int i = 0; i < kSampleFrames; ++i)
        {
            left[i] = 0.25f * std::sin(static_cast<float>(i) * 0.0627f);
            right[i] = 0.25f * std::sin(static_cast<float>(i) * 0.0511f);
        }
        boost::shared_ptr<ASampleData> data(
            new ASampleData(kSampleFrames, static_cast<int>(kSampleRate), left, right, true, 0, kSampleFrames));
        boost::shared_ptr<Sample> sample(new Sample(kSampleFrames, ASampleFile(AHardwareFile("bench/tone.wav", AFilesystem())), data));
        boost::shared_ptr<Instrument> instrument(new Instrument("1", "tone", new ADSR(0.0f, 0.0f, 1.0f, 1000.0f)));
        instrument->set_layer(boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(sample)), 0);
        return instrument;
    }

    // Starts voices until `count` sound; half of them pitched, so both the plain and the
    // resampling paths run.
    void FillVoices(Sampler* sampler, const boost::shared_ptr<Instrument>& instrument, int count)
    {
        // Counting from the notes already playing adds only the shortfall, so a refill tops the
        // voices up instead of doubling them.
        for (int i = sampler->NumPlayingNotes(); i < count; ++i)
        {
            // Even i stays unpitched; odd i gets 1 + i % 5: i = 1 gives 2, i = 3 gives 4, and i =
            // 5 gives 1.
            const float pitch = i % 2 == 0 ? 0.0f : 1.0f + static_cast<float>(i % 5);
            boost::shared_ptr<Note> note(
                new Note(instrument, boost::shared_ptr<InstrumentLayer>(), 0, 0.8f, 0.5f, 0.5f, -1, pitch));
            note->SetTrackNumber(i % 16);
            sampler->note_on(note);
        }
    }

    void BM_EngineCycle(benchmark::State& state)
    {
        const int voices = static_cast<int>(state.range(0));
        // The preferences are set before the engine instance is fetched, choosing the host-driven
        // driver and the same buffer size and rate that the loop drives.
        Preferences* preferences = Preferences::getInstance();
        preferences->m_sAudioDriver = "APluginDriver";
        preferences->m_nBufferSize = static_cast<int>(kFrames);
        preferences->m_nSampleRate = static_cast<int>(kSampleRate);
        preferences->m_bUseMetronome = false;

        Vozozuzu* engine = Vozozuzu::get_instance();
        std::unique_ptr<Song> song(new Song("", "", 120.0f, 0.0f));
        song->m_nResolution = 96;
        engine->setSong(std::move(song));
        engine->sequencer_play();

        std::vector<float> left(kFrames);
        std::vector<float> right(kFrames);
        float* outputs[2] = {left.data(), right.data()};
        Sampler* sampler = AudioEngine::get_instance()->get_sampler();
        const boost::shared_ptr<Instrument> instrument = MakeInstrument();
        // One untimed cycle runs, with the transport playing, before any voice is started.
        engine->PluginDrive(nullptr, outputs, kFrames);
        FillVoices(sampler, instrument, voices);

        int sounding = 0;
        double renderSeconds = 0.0;
        for (auto _ : state)
        {
            // Only the PluginDrive call is timed here; these seconds, not the benchmark's own
            // timer, feed the per-buffer counters.
            const auto start = std::chrono::steady_clock::now();
            engine->PluginDrive(nullptr, outputs, kFrames);
            renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize(left.data());
            // Voices that have ended are topped up with timing paused, so the refill stays out of
            // the measured iteration time.
            if (sampler->NumPlayingNotes() < voices)
            {
                state.PauseTiming();
                FillVoices(sampler, instrument, voices);
                state.ResumeTiming();
            }
            // Counted after the refill; its mean over the iterations becomes the "voices" counter.
            sounding += sampler->NumPlayingNotes();
        }

        const double iterations = static_cast<double>(state.iterations());
        if (iterations > 0)
        {
            const double perBuffer = renderSeconds / iterations;
            // 512 / 44100 ≈ 11.6 ms, so a realtime_fraction of 0.1 means about 1.16 ms of
            // rendering per buffer.
            const double bufferSeconds = static_cast<double>(kFrames) / kSampleRate;
            state.counters["us_per_buffer"] = perBuffer * 1e6;
            state.counters["realtime_fraction"] = perBuffer / bufferSeconds;
            state.counters["voices"] = sounding / iterations;
        }

        // The notes are stopped and the engine deleted, so the next argument starts from a new
        // instance.
        sampler->stop_playing_all_notes();
        Vozozuzu::delete_instance();
    }
}

// Runs at 0, 16 and 64 voices; UseRealTime makes wall time the iteration time.
BENCHMARK(BM_EngineCycle)->Arg(0)->Arg(16)->Arg(64)->UseRealTime()->Unit(benchmark::kMicrosecond);
