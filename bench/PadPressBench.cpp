// Pads pressed from the window's thread at a high rate while the engine plays a dense pattern
// (sixteen tracks, a note on every sixteenth), its cycles run by an audio thread of their own,
// and a firmware thread changes the tempo now and then, as a musician does. The pads go the
// way the panel's go: through the note player, then the engine facade.
//
// A voice held all along (a looped gate note on a track of its own) must sound in every
// buffer: a buffer whose output is all silence skipped its voices or went out silent because
// another thread held a lock. Counters, beside the cycles run: those silent buffers, the
// cycles the engine itself counted as silenced for a busy engine lock, the cycles that played
// the voices on beside a tempo change holding the sequencer's part of the lock, the pads
// pressed, and the notes the voices' queue refused. Goal: no silent buffer.

#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/core/facade/Core.h"
#include "engine/core/realtime/ARtReleaseQueue.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/InstrumentList.h"
#include "engine/model/Note.h"
#include "engine/model/Pattern.h"
#include "engine/model/PatternList.h"
#include "engine/model/PatternListView.h"
#include "engine/model/Song.h"
#include "engine/prefs/Preferences.h"
#include "engine/sampler/ADSR.h"
#include "engine/sampler/Sampler.h"
#include "engine/samples/ASampleData.h"
#include "engine/samples/Sample.h"
#include "base/files/ASampleFile.h"
#include "firmware/modes/model/notes/ANotePlayer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace D2Urod;

    const unsigned kFrames = 256;
    const int kRate = 44100;
    const int kCycles = 6000;
    const int kTracks = 16;

    boost::shared_ptr<Sample> MakeSample(int frames, float level, bool looped, float decay)
    {
        auto* left = new float[frames];
        auto* right = new float[frames];
        for (int i = 0; i < frames; ++i)
        {
            const float envelope = decay > 0.0f ? std::exp(-decay * static_cast<float>(i) / static_cast<float>(frames))
                                                : 1.0f;
            left[i] = level * envelope * (looped ? 1.0f : std::sin(static_cast<float>(i) * 0.09f));
            right[i] = left[i];
        }
        boost::shared_ptr<ASampleData> data(
            new ASampleData(frames, kRate, left, right, looped, 0, looped ? static_cast<unsigned>(frames) : 0));
        return boost::shared_ptr<Sample>(
            new Sample(static_cast<unsigned>(frames), ASampleFile(AHardwareFile("bench/pad.wav", AFilesystem())), data));
    }

    boost::shared_ptr<Instrument> MakeInstrument(const std::string& id, const boost::shared_ptr<Sample>& sample,
                                                 int triggerMode)
    {
        boost::shared_ptr<Instrument> instrument(new Instrument(id, id, new ADSR(0.0f, 0.0f, 1.0f, 200.0f)));
        instrument->set_layer(boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(sample)), 0);
        instrument->set_trigger_mode(triggerMode);
        return instrument;
    }

    // Sixteen tracks, each its own instrument, a note on every sixteenth of one bar.
    std::unique_ptr<Song> DenseSong()
    {
        std::unique_ptr<Song> song(new Song("dense", "", 120.0f, 0.8f));
        song->m_nResolution = 96;
        auto* pattern = new Pattern("dense", 192);
        for (int track = 0; track < kTracks; ++track)
        {
            const boost::shared_ptr<Instrument> instrument =
                MakeInstrument("track" + std::to_string(track), MakeSample(4000, 0.2f, false, 4.0f),
                               Instrument::kTriggerRetrigger);
            for (unsigned tick = static_cast<unsigned>(track % 4); tick < 192; tick += 24)
            {
                boost::shared_ptr<Note> note(
                    new Note(instrument, boost::shared_ptr<InstrumentLayer>(), tick, 0.8f, 0.5f, 0.5f, -1, 0.0f));
                note->SetTrackNumber(track);
                pattern->note_map.insert({static_cast<int32_t>(tick), note});
            }
        }
        auto* patterns = new PatternList();
        patterns->add(pattern);
        song->set_pattern_list(patterns);
        auto* sequence = new std::vector<PatternList*>();
        auto* position = new PatternListView();
        position->add(pattern);
        sequence->push_back(position);
        song->set_pattern_group_vector(sequence);
        song->set_mode(Song::PATTERN_MODE);
        song->set_loop_enabled(true);
        return song;
    }

    bool Silent(const float* left, const float* right)
    {
        for (unsigned i = 0; i < kFrames; ++i)
        {
            if (left[i] != 0.0f || right[i] != 0.0f)
                return false;
        }
        return true;
    }

    void BM_PadPressesDuringADensePattern(benchmark::State& state)
    {
        Preferences* preferences = Preferences::getInstance();
        preferences->m_sAudioDriver = "APluginDriver";
        preferences->m_nBufferSize = static_cast<int>(kFrames);
        preferences->m_nSampleRate = kRate;
        preferences->m_bUseMetronome = false;
        Vozozuzu* engine = Vozozuzu::get_instance();
        engine->setSong(DenseSong());
        std::vector<float> left(kFrames);
        std::vector<float> right(kFrames);
        float* outputs[2] = {left.data(), right.data()};
        engine->PluginDrive(nullptr, outputs, kFrames);
        engine->sequencer_play();
        engine->PluginDrive(nullptr, outputs, kFrames);

        // The held voice, on the last track.
        const boost::shared_ptr<Instrument> held =
            MakeInstrument("held", MakeSample(1024, 0.05f, true, 0.0f), Instrument::kTriggerGate);
        Core::TriggerInstrument(held, 1.0f, 0, 0.0f, kTracks - 1, 0, nullptr);
        // The pads' kit: thirteen short sounds from note 36 on.
        InstrumentList kit;
        for (unsigned note = 36; note < 49; ++note)
            kit.add(MakeInstrument("pad", MakeSample(2000, 0.3f, false, 6.0f), Instrument::kTriggerRetrigger), note);

        AGlobals* globals = engine->GetGlobals();
        Sampler* sampler = AudioEngine::get_instance()->get_sampler();
        long cycles = 0;
        long silent = 0;
        long presses = 0;
        const uint32_t busyBefore = globals->m_nBusyCycles.load();
        const uint32_t playedOnBefore = globals->m_nHeldCycles.load();
        const unsigned refusedBefore = sampler->QueueRefusals();

        for (auto _ : state)
        {
            std::atomic<bool> done{false};
            // The window's thread: a pad pressed and let go every half millisecond or so.
            std::thread window([&] {
                ANotePlayer pads;
                Core::MixxParameters strip;
                ANotePlayer::Target target;
                target.instruments = &kit;
                target.track = 0;
                target.strip = &strip;
                for (unsigned long i = 0; !done.load(); ++i)
                {
                    const unsigned long note = 36 + i % 13;
                    pads.NoteOn(note, 0.9f, target);
                    ++presses;
                    std::this_thread::sleep_for(std::chrono::microseconds(250));
                    pads.NoteOff(note, target);
                    std::this_thread::sleep_for(std::chrono::microseconds(250));
                }
                pads.AllNotesOff();
            });
            // The firmware thread: a tempo change every 20 ms.
            std::thread firmware([&] {
                for (int i = 0; !done.load(); ++i)
                {
                    Core::SetBpm(i % 2 == 0 ? 128.0f : 120.0f);
                    ARtReleaseQueue::Drain();
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
            // The audio thread, paced like a device taking buffers in quick succession.
            std::thread audio([&] {
                for (int cycle = 0; cycle < kCycles; ++cycle)
                {
                    engine->PluginDrive(nullptr, outputs, kFrames);
                    ++cycles;
                    if (Silent(left.data(), right.data()))
                        ++silent;
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                }
            });
            audio.join();
            done = true;
            window.join();
            firmware.join();
        }

        state.counters["cycles"] = static_cast<double>(cycles);
        state.counters["silent_cycles"] = static_cast<double>(silent);
        state.counters["busy_lock_cycles"] = static_cast<double>(globals->m_nBusyCycles.load() - busyBefore);
        state.counters["played_on_cycles"] = static_cast<double>(globals->m_nHeldCycles.load() - playedOnBefore);
        state.counters["pad_presses"] = static_cast<double>(presses);
        state.counters["refused_notes"] = static_cast<double>(sampler->QueueRefusals() - refusedBefore);

        sampler->stop_playing_all_notes();
        Vozozuzu::delete_instance();
    }
}

BENCHMARK(BM_PadPressesDuringADensePattern)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
