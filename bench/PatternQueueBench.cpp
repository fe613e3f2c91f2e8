// Queueing a dense 16-track pattern (a note on every 16th, a controller sweep on every track;
// tracks 1-8 play a kit into the engine, 9-16 send MIDI) for one 512-frame buffer at 120 BPM
// that holds a queueing grid point: the work the audio thread does for the pattern in its
// busiest buffers. Reports microseconds per buffer and the fraction of the buffer's 11.6 ms.

#include "engine/core/facade/Core.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentList.h"
#include "engine/model/Song.h"
#include "engine/prefs/Preferences.h"
#include "engine/sampler/ADSR.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
    using namespace D2Urod;

    // Measures the CPU time that APattern::QueueEvents takes to queue three consecutive ticks,
    // starting at a grid point, from a pattern bound to a running engine. The engine runs a plugin
    // driver with an empty 120 BPM song, and an AMidiOutput is installed. Tracks 0 to 7 share a
    // one-instrument kit on note 36. Each iteration times its queueing with steady_clock, then
    // clears notes, control values and MIDI with timing paused. The per-buffer counters come from
    // that manual total.
    const unsigned kFrames = 512;
    const unsigned kSampleRate = 44100;

    void BM_PatternQueueBuffer(benchmark::State& state)
    {
        Preferences* preferences = Preferences::getInstance();
        preferences->m_sAudioDriver = "APluginDriver";
        preferences->m_nBufferSize = static_cast<int>(kFrames);
        preferences->m_nSampleRate = static_cast<int>(kSampleRate);
        preferences->m_bUseMetronome = false;
        Vozozuzu* engine = Vozozuzu::get_instance();
        std::unique_ptr<Song> song(new Song("", "", 120.0f, 0.0f));
        song->m_nResolution = 96;
        engine->setSong(std::move(song));
        // Playback starts and one buffer is driven before any pattern is queued.
        engine->sequencer_play();
        std::vector<float> left(kFrames);
        std::vector<float> right(kFrames);
        float* outputs[2] = {left.data(), right.data()};
        engine->PluginDrive(nullptr, outputs, kFrames);

        AMidiOutput output;
        AMidiOutput::Install(&output);
        ADrumkit* kit = new ADrumkit();
        kit->setInstrumentList(new InstrumentList());
        kit->getInstrumentList()->add(
            boost::shared_ptr<Instrument>(new Instrument("36", "pad", new ADSR(0.0f, 0.0f, 1.0f, 1000.0f))), 36);

        APattern pattern;
        for (int t = 0; t < APattern::kNumTracks; ++t)
        {
            if (t < 8)
                pattern.AssignKitToTrack(kit, t);
            pattern.SetQuantization(t, 4, false);
            ATrack& track = pattern.Track(t);
            for (int32_t tick = 0; tick < 1536; tick += 24)
            {
                ANoteEvent on(36, 0.8f, tick, -1, 0, 12);
                track.AddNoteEvent(on, false);
                // Each note step also gets six sweep events, 4 ticks apart, giving 384 control
                // events per track over the pattern's 1,536 ticks. Their values rise from 0 to
                // 1532/1536.
                for (int32_t step = 0; step < 24; step += 4)
                {
                    ::AControlEvent sweep(2, static_cast<float>(tick + step) / 1536.0f, tick + step);
                    track.AddControlEvent(sweep, false);
                }
            }
        }
        long queued = 0;
        long position = 0;
        // 512 frames at 229.6875 frames a tick: about 2.2 ticks, one of them on the grid.
        const long ticksPerBuffer = 3;
        double seconds = 0.0;
        for (auto _ : state)
        {
            // `position` moves on 24 ticks per iteration, so `tick` visits 0, 24 and so on up to
            // 1512 and wraps after 64 iterations. For example, position 1560 gives tick 24, which
            // queues ticks 24, 25 and 26 at positions 1560 to 1562.
            const long tick = position % 1536;
            const auto start = std::chrono::steady_clock::now();
            for (long t = tick; t < tick + ticksPerBuffer; ++t)
            {
                long count = 0;
                pattern.QueueEvents(t, &count, position + t - tick, false);
                queued += count;
            }
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            position += 24;
            // Clearing keeps queued notes, control values and MIDI from piling up across
            // iterations. Timing is paused so the cleanup is not counted.
            state.PauseTiming();
            Core::ClearPlayingNotes();
            Core::ResetControlValues();
            output.QueueClear();
            state.ResumeTiming();
        }
        const double iterations = static_cast<double>(state.iterations());
        if (iterations > 0)
        {
            const double perBuffer = seconds / iterations;
            state.counters["us_per_buffer"] = perBuffer * 1e6;
            // A buffer lasts 512 / 44100 ≈ 11.61 ms, so 116 µs of queueing per buffer gives about
            // 0.01.
            state.counters["buffer_fraction"] = perBuffer / (static_cast<double>(kFrames) / kSampleRate);
            // This is the mean of the counts that QueueEvents reported per iteration.
            state.counters["ticks_queued"] = static_cast<double>(queued) / iterations;
        }
        // The output is uninstalled before the local `output` is destroyed at the end of the
        // function.
        AMidiOutput::Install(nullptr);
        kit->ReleaseRef();
        Vozozuzu::delete_instance();
    }
}

BENCHMARK(BM_PatternQueueBuffer)->UseRealTime()->Unit(benchmark::kMicrosecond);
