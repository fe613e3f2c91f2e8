/*
 * Holds the list of sounding voices and renders them, plus the external input, into the main out
 * and up to three send buses for each audio cycle. Voice changes (note on, note off, stops and
 * control events) travel through Send. On the audio thread they apply at once. A thread that holds
 * the sound lock applies them itself after the waiting ones. Any other thread pushes them into a
 * bounded queue, which ApplyWaitingOperations empties at the top of each process call. A turn
 * counter marks each output, so operations sent for an output that has since gone are dropped.
 * Each voice is rendered layer by layer, through the direct or the resampling path, and everything
 * handed away goes to ARtReleaseQueue rather than being freed on the audio thread.
 */
#include "engine/sampler/Sampler.h"
#include "engine/core/facade/AEngineHost.h"

#include "engine/sampler/ADSR.h"
#include "engine/core/engine/AControlEvent.h"
#include "engine/core/engine/AGlobals.h"
#include "engine/core/realtime/ARtReleaseQueue.h"
#include "engine/sampler/AStereoMultiModeFilter.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/core/realtime/EngineLock.h"
#include "engine/core/realtime/EngineTime.h"
#include "engine/sampler/LowPassFilter.h"
#include "engine/samples/Sample.h"
#include "engine/sampler/SampleLoop.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/effects/Effects.h"
#include "engine/effects/LadspaFX.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/Note.h"
#include "engine/model/Song.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace D2Urod
{
    namespace
    {
        // Controller IDs checked in process: the pitch wheel sets a track's pitch offset, and
        // modulation sets the first of that track's filter offsets.
        const int kControllerPitchWheel = 1;
        const int kControllerModulation = 2;
        // Room for control events and voices, so that adding them on the audio thread does
        // not allocate.
        const size_t kReservedControlEvents = 1024;
        // Room for a whole queue's worth of new notes beside the sounding voices.
        const size_t kReservedVoices = 2 * Sampler::kQueueCapacity;
        // How long a sender waits for room in the full queue while no cycle takes anything.
        const int kRefusalPatienceMs = 2000;
        // Base raised to the pitch to give the resampling step factor: pitch 12 gives about 2.0,
        // and pitch 0 gives 1.
        const double kSemitoneBase = 1.0594630943593;

        inline bool IsTrack(int track)
        {
            return track >= 0 && track < Sampler::kTrackCount;
        }

        inline float LimitUnit(float x)
        {
            return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
        }

        // Whether one more entry fits without the vector growing, or growing is allowed here.
        template <typename T>
        bool HasRoom(const std::vector<T>& list)
        {
            // Off the audio thread, growing the vector is accepted, so this returns true there
            // even when the vector is full.
            return list.size() < list.capacity() || !AudioEngine::IsAudioThread();
        }

        // Hands every share over (to the worker on the audio thread) and empties the list.
        template <typename T>
        void ReleaseAll(std::vector<boost::shared_ptr<T>>& list)
        {
            for (boost::shared_ptr<T>& entry : list)
                ARtReleaseQueue::Release(entry);
            list.clear();
        }

        // While the extra effect runs it replaces the share of a sound sent to it; the rest
        // stays on the main out, so a sound that sends nothing is heard unchanged.
        float DryShare(float sent)
        {
            // A send of zero, a negative send or NaN leaves the whole sound on the main out.
            if (!(sent > 0.0f))
                return 1.0f;
            // For example, a send of 0.3 leaves 0.7 dry, and a send of 1 or more leaves nothing on
            // the main out.
            return sent >= 1.0f ? 0.0f : 1.0f - sent;
        }
    }

    // An empty note pointer never matches, so it cannot count as belonging to a track.
    bool ANoteTrackIs::operator()(const boost::shared_ptr<Note>& note) const
    {
        return note && note->TrackNumber() == track;
    }

    bool ANoteInstrumentIs::operator()(const boost::shared_ptr<Note>& note) const
    {
        return note && note->get_instrument().get() == instrument;
    }

    float Sampler::sSqrtTable[Sampler::kTableSize];
    float Sampler::sSineTable[Sampler::kTableSize];

    // Gains of one layer for the current buffer.
    struct Sampler::LayerGains
    {
        float mainL = 0.0f;
        float mainR = 0.0f;
        float sendL = 0.0f;
        float sendR = 0.0f;
    };

    // call_once fills both tables once for all samplers. Entry i stands for x = i/127, so 128
    // entries cover 0 to 1.
    void Sampler::BuildTables()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            for (int i = 0; i < kTableSize; ++i)
            {
                const double x = static_cast<double>(i) / 127.0;
                sSqrtTable[i] = static_cast<float>(std::sqrt(x));
                sSineTable[i] = static_cast<float>(std::sin(x * 3.14159265358979323846 / 2.0));
            }
        });
    }

    float Sampler::Sqrt(float x)
    {
        // The input is clamped to 0..1 and truncated to an index. For example, Sqrt(0.5) reads
        // entry 63, which is sqrt(63/127).
        return sSqrtTable[static_cast<int>(LimitUnit(x) * 127.0f)];
    }

    // Same indexing as Sqrt, giving sin(x·π/2). An input of 1 reads entry 127, which is 1.
    float Sampler::HalfPiSine(float x)
    {
        return sSineTable[static_cast<int>(LimitUnit(x) * 127.0f)];
    }

    unsigned Sampler::ReadPitchBendRange()
    {
        // The system settings' pitch-bend range, read through the host (atomics only).
        return AEngineHost::Current().PitchBendRange();
    }

    // The three buffers are value-initialized to zero and sized for kMaxBufferFrames, and process
    // never writes more than that many frames.
    Sampler::Sampler()
        : Object()
        , m_pMainOut_L(new float[kMaxBufferFrames]())
        , m_pMainOut_R(new float[kMaxBufferFrames]())
        , m_pInputSum(new float[kMaxBufferFrames]())
    {
        for (int t = 0; t < kTrackCount; ++t)
        {
            m_fTrackPitch[t] = 0.0f;
            for (int k = 0; k < 3; ++k)
                m_fTrackFilterOffsets[t][k] = 0.0f;
        }
        // The input sends to each bus start at full level.
        for (int b = 0; b < kSendBusCount; ++b)
            m_fInputFxSend[b] = 1.0f;
        // Reserving room up front lets HasRoom accept additions on the audio thread until that
        // room is used up.
        m_playingNotes.reserve(kReservedVoices);
        m_pendingControlEvents.reserve(kReservedControlEvents);
        m_appliedControlEvents.reserve(kReservedControlEvents);
        m_operations.reset(new OperationQueue());
        // Reads the bend range once at construction; SetGlobalPitchBend rereads it each time it is
        // called.
        m_fPitchBendRange = static_cast<float>(ReadPitchBendRange());

        // A default preview instrument with a single-layer ADSR, used by preview_sample when no
        // instrument has replaced it.
        m_pPreviewInstrument.reset(new Instrument("", "preview", new ADSR(0.0f, 0.0f, 1.0f, 1000.0f)));
        m_pPreviewInstrument->set_volume(0.8f);

        BuildTables();
    }

    // Voices and pending events are cleared before the buffers are freed.
    Sampler::~Sampler()
    {
        m_playingNotes.clear();
        m_pendingControlEvents.clear();
        m_pPreviewInstrument.reset();
        delete[] m_pMainOut_L;
        delete[] m_pMainOut_R;
        delete[] m_pInputSum;
    }

    void Sampler::set_audio_output(AudioOutput* output)
    {
        m_pAudioOutput = output;
    }

    void Sampler::Prepare()
    {
        // Delegates to the operation queue's Touch.
        m_operations->Touch();
    }

    void Sampler::SetInputBuffers(float* left, float* right)
    {
        m_pInput_L = left;
        m_pInput_R = right;
    }

    // Every voice leaves the list through here, so its Note is handed to the release queue rather
    // than destroyed in place.
    void Sampler::Retire(boost::shared_ptr<Note>& voice)
    {
        ARtReleaseQueue::Release(voice);
    }

    // Voices that match are retired, then every null entry is erased in one pass. Entries that
    // were already empty are removed as well.
    template <typename Matches>
    void Sampler::RetireVoices(Matches matches)
    {
        for (boost::shared_ptr<Note>& voice : m_playingNotes)
        {
            if (voice && matches(voice))
                Retire(voice);
        }
        m_playingNotes.erase(std::remove(m_playingNotes.begin(), m_playingNotes.end(), boost::shared_ptr<Note>()),
                             m_playingNotes.end());
    }

    void Sampler::PublishVoiceCount()
    {
        // A release store, so other threads reading the count see a value published after a list
        // change.
        m_nVoiceCount.store(static_cast<int>(m_playingNotes.size()), std::memory_order_release);
    }

    // Returns false only when the operation could not be queued; the caller then loses that note
    // or stop.
    bool Sampler::Hand(VoiceOperation&& operation)
    {
        if (m_operations->TryPush(std::move(operation)))
        {
            if (m_bRefusing.load(std::memory_order_relaxed))
                m_bRefusing.store(false, std::memory_order_release);
            return true;
        }
        // Full: the audio thread makes room at its next cycle. The sender waits for as long
        // as cycles keep taking operations up, and gives up once none has for a while (no
        // audio runs). After such a refusal the next senders give up at once until a cycle
        // has taken something again.
        uint32_t applications = Applications();
        // After an earlier refusal, as long as no operation has been taken up since then, each new
        // sender gives up at once rather than waiting again.
        if (m_bRefusing.load(std::memory_order_acquire) && applications == m_nRefusedAt.load(std::memory_order_relaxed))
        {
            ++m_nQueueRefusals;
            return false;
        }
        // The patience timer restarts each time the application count moves. A sender therefore
        // waits as long as cycles keep draining the queue, and gives up after 2000 ms without
        // progress.
        const auto patience = std::chrono::milliseconds(kRefusalPatienceMs);
        auto progress = std::chrono::steady_clock::now();
        for (;;)
        {
            // Polls every 200 µs, so the sender does not spin against the audio thread.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (m_operations->TryPush(std::move(operation)))
            {
                m_bRefusing.store(false, std::memory_order_release);
                return true;
            }
            const uint32_t now = Applications();
            if (now != applications)
            {
                applications = now;
                progress = std::chrono::steady_clock::now();
            }
            else if (std::chrono::steady_clock::now() - progress > patience)
                break;
        }
        ++m_nQueueRefusals;
        // Records the application count at the refusal, which the fast-refusal check above
        // compares against.
        m_nRefusedAt.store(applications, std::memory_order_relaxed);
        // exchange lets only the first sender of a refusal run print the message.
        if (!m_bRefusing.exchange(true, std::memory_order_acq_rel))
        {
            std::fprintf(stderr, "Sampler: no audio cycle is taking the notes sent to it; a note or stop was lost.\n");
            std::fflush(stderr);
        }
        return false;
    }

    // Runs on the audio thread at the start of process, and from StandIn and OutputChanged.
    void Sampler::ApplyWaitingOperations()
    {
        // At most one queue's worth: a sender in a loop cannot keep the cycle here.
        const uint32_t turn = m_nOutputTurn.load(std::memory_order_acquire);
        VoiceOperation operation;
        // Stops after kQueueCapacity operations even if more arrive, so process always goes on to
        // render.
        for (std::size_t taken = 0; taken < kQueueCapacity && m_operations->TryPop(operation); ++taken)
        {
            // Each one taken is room for a waiting sender.
            m_nApplications.fetch_add(1, std::memory_order_release);
            // One sent for an output that is gone (OutputChanged) is dropped.
            if (operation.turn == turn)
                Apply(operation);
            // Each share an operation carried is released here, whether it was applied or dropped;
            // NoteOnNow moves the note out first.
            ARtReleaseQueue::Release(operation.note);
            ARtReleaseQueue::Release(operation.instrument);
            ARtReleaseQueue::Release(operation.event);
        }
        PublishVoiceCount();
        // One more increment after the batch, so a sender sees progress even when this call took
        // nothing.
        m_nApplications.fetch_add(1, std::memory_order_release);
    }

    // Dispatches to the matching Now method. kNone does nothing.
    void Sampler::Apply(VoiceOperation& operation)
    {
        switch (operation.kind)
        {
        case VoiceOperation::kNoteOn:
            NoteOnNow(std::move(operation.note));
            break;
        case VoiceOperation::kNoteOff:
            NoteOffNow(operation.note);
            break;
        case VoiceOperation::kStopInstrument:
            StopInstrumentNow(operation.instrument);
            break;
        case VoiceOperation::kStopTrack:
            StopTrackNow(operation.track);
            break;
        case VoiceOperation::kControlEvent:
            AddControlEventNow(std::move(operation.event));
            break;
        case VoiceOperation::kNone:
            break;
        }
    }

    // The audio thread owns the voices: its own operations act at once, after what the other
    // threads handed over before (taken up at the top of its cycle). A holder of the sound part
    // stands in for it: no cycle plays the voices meanwhile. Every other thread hands them
    // over, while a driver runs cycles to take them up.
    bool Sampler::Send(VoiceOperation&& operation)
    {
        // On the audio thread the voice list is its own, so the operation acts at once and the
        // count is published.
        if (AudioEngine::IsAudioThread())
        {
            Apply(operation);
            PublishVoiceCount();
            return true;
        }
        if (AudioEngine::HoldsSound())
            return StandIn(operation);
        // The turn carries the kCyclesRun flag; without it, no cycle would ever take up what is
        // queued.
        const uint32_t turn = m_nOutputTurn.load(std::memory_order_acquire);
        // No cycle would take it up: a note sounds nothing, now or later, and there is no
        // voice for a release or a cut to end (they ended with the last output).
        if ((turn & kCyclesRun) == 0)
            return false;
        // Stamps the operation with the current turn, so it is dropped if the output changes
        // before a cycle takes it.
        operation.turn = turn;
        return Hand(std::move(operation));
    }

    // Takes up what other threads queued first, so this operation acts after them, in the order
    // they were sent.
    bool Sampler::StandIn(VoiceOperation& operation)
    {
        ApplyWaitingOperations();
        // The check follows the apply, so an output change can turn off kCyclesRun first; the
        // operation is then not applied.
        if ((m_nOutputTurn.load(std::memory_order_relaxed) & kCyclesRun) == 0)
            return false;
        Apply(operation);
        PublishVoiceCount();
        return true;
    }

    void Sampler::OutputChanged(bool cyclesRun)
    {
        const uint32_t turn = m_nOutputTurn.load(std::memory_order_relaxed);
        // Advances the counter held above bit 0 and ORs in the new flag. For example, a turn of 5
        // (2 shifted left, with the flag set) becomes 6, or 7 if cycles run.
        m_nOutputTurn.store((((turn >> 1) + 1) << 1) | (cyclesRun ? kCyclesRun : 0u), std::memory_order_release);
        // Retires every voice and drops every pending control event, since both belonged to the
        // output that is gone.
        RetireVoices([](const boost::shared_ptr<Note>&) { return true; });
        ReleaseAll(m_pendingControlEvents);
        // What waits was sent for the output that is gone and is dropped; only what was sent
        // since, for the new one, acts.
        ApplyWaitingOperations();
    }

    // Notes without an instrument are refused here, because NoteOnNow and NoteOffNow use the
    // instrument without checking it.
    bool Sampler::note_on(const boost::shared_ptr<Note>& note)
    {
        if (!note || !note->get_instrument())
            return false;
        VoiceOperation operation;
        operation.kind = VoiceOperation::kNoteOn;
        operation.note = note;
        return Send(std::move(operation));
    }

    void Sampler::NoteOnNow(boost::shared_ptr<Note>&& note)
    {
        const boost::shared_ptr<Instrument>& instrument = note->get_instrument();
        // -1 means no mute group; otherwise a new note releases the voices of other instruments in
        // the same group on the same track.
        const int muteGroup = instrument->get_mute_group();
        const int track = note->TrackNumber();
        if (muteGroup != -1)
        {
            // Newest first.
            for (auto voice = m_playingNotes.rbegin(); voice != m_playingNotes.rend(); ++voice)
            {
                Note* playing = voice->get();
                if (playing == nullptr)
                    continue;
                const boost::shared_ptr<Instrument>& other = playing->get_instrument();
                if (!other || other == instrument || other->get_mute_group() != muteGroup
                    || playing->TrackNumber() != track)
                    continue;
                // The delay, in frames, from the voice's playback point to the new note's start.
                // For example, starts 1000 frames apart with 600 frames played give a release 400
                // frames from now.
                const double delay = static_cast<double>(static_cast<int64_t>(note->m_nStartFrame)
                                                         - static_cast<int64_t>(playing->m_nStartFrame))
                    - static_cast<double>(playing->get_layers_sample_frames_played_position());
                // A new note that starts earlier than the playing voice's position releases it
                // with no delay.
                playing->m_envelope.release(delay > 0.0 ? static_cast<float>(delay) : 0.0f);
            }
        }
        // On the audio thread a full voice list drops the note rather than grow.
        if (HasRoom(m_playingNotes))
            m_playingNotes.push_back(std::move(note));
        else
        {
            ++m_nDroppedOperations;
            ARtReleaseQueue::Release(note);
        }
    }

    // The second argument is ignored.
    void Sampler::note_off(const boost::shared_ptr<Note>& note, bool)
    {
        if (!note || !note->get_instrument())
            return;
        VoiceOperation operation;
        operation.kind = VoiceOperation::kNoteOff;
        operation.note = note;
        Send(std::move(operation));
    }

    // Releases every voice on the note's track whose instrument has the same id, not only the one
    // started by this note.
    void Sampler::NoteOffNow(const boost::shared_ptr<Note>& note)
    {
        const std::string& id = note->get_instrument()->get_id();
        const int track = note->TrackNumber();
        const float tickSize = TickSize();
        // Oldest first.
        for (auto voice = m_playingNotes.begin(); voice != m_playingNotes.end(); ++voice)
        {
            Note* playing = voice->get();
            if (playing == nullptr || playing->TrackNumber() != track)
                continue;
            const boost::shared_ptr<Instrument>& instrument = playing->get_instrument();
            if (!instrument || instrument->get_id() != id)
                continue;
            const float releaseLength = playing->m_envelope.GetRelease();
            const float played = playing->get_layers_sample_frames_played_position();
            // The same delay as for mute groups: the gap between the two start frames minus the
            // frames already played, never below 0.
            double delay = static_cast<double>(static_cast<int64_t>(note->m_nStartFrame)
                                               - static_cast<int64_t>(playing->m_nStartFrame))
                - static_cast<double>(played);
            if (delay < 0.0)
                delay = 0.0;
            playing->m_envelope.release(static_cast<float>(delay));
            const int mode = instrument->get_trigger_mode();
            // Gate modes also set the voice's length in ticks, so it ends when played frames,
            // release and delay have run out. For example, 900 + 300 + 0 frames at 100 frames per
            // tick gives 12 ticks.
            if (mode == Instrument::kTriggerGate || mode == Instrument::kTriggerOneShotGate)
            {
                // Without a tempo there is no tick size: the voice then ends with its release.
                const double frames = static_cast<double>(played) + releaseLength + delay;
                playing->set_lenght(tickSize > 0.0f ? static_cast<int>(frames / tickSize) : 0);
            }
        }
    }

    void Sampler::stop_playing_notes(const boost::shared_ptr<Instrument>& instrument)
    {
        VoiceOperation operation;
        operation.kind = VoiceOperation::kStopInstrument;
        operation.instrument = instrument;
        Send(std::move(operation));
    }

    void Sampler::StopInstrumentNow(const boost::shared_ptr<Instrument>& instrument)
    {
        const ANoteInstrumentIs playsInstrument{instrument.get()};
        // A null instrument matches every voice, which is what stop_playing_all_notes relies on.
        RetireVoices([&](const boost::shared_ptr<Note>& voice) { return !instrument || playsInstrument(voice); });
    }

    void Sampler::stop_playing_all_notes()
    {
        stop_playing_notes(boost::shared_ptr<Instrument>());
    }

    void Sampler::StopPlayingNotesOnTrack(int track)
    {
        VoiceOperation operation;
        operation.kind = VoiceOperation::kStopTrack;
        operation.track = track;
        Send(std::move(operation));
    }

    void Sampler::StopTrackNow(int track)
    {
        RetireVoices(ANoteTrackIs{track});
    }

    void Sampler::AddControlEvent(const boost::shared_ptr<AControlEvent>& event)
    {
        if (!event)
            return;
        VoiceOperation operation;
        operation.kind = VoiceOperation::kControlEvent;
        operation.event = event;
        Send(std::move(operation));
    }

    // Events wait in the pending list until the next process call turns them into track values.
    void Sampler::AddControlEventNow(boost::shared_ptr<AControlEvent>&& event)
    {
        if (HasRoom(m_pendingControlEvents))
            m_pendingControlEvents.push_back(std::move(event));
        else
        {
            ++m_nDroppedOperations;
            ARtReleaseQueue::Release(event);
        }
    }

    // Only the pitch is reset; the track filter offsets keep their values.
    void Sampler::ResetControlValuesOnTrack(int track)
    {
        if (IsTrack(track))
            m_fTrackPitch[track] = 0.0f;
    }

    void Sampler::ResetControlValues()
    {
        for (int t = 0; t < kTrackCount; ++t)
            ResetControlValuesOnTrack(t);
    }

    float Sampler::TrackPitchOffset(int track) const
    {
        // Tracks outside 0..kTrackCount read as 0, and nothing outside the arrays is read.
        return IsTrack(track) ? m_fTrackPitch[track].load() : 0.0f;
    }

    float Sampler::TrackFilterFrequencyOffset(int track) const
    {
        return IsTrack(track) ? m_fTrackFilterOffsets[track][0].load() : 0.0f;
    }

    void Sampler::SetGlobalPitchBend(float position)
    {
        const float range = static_cast<float>(ReadPitchBendRange());
        m_fPitchBendRange = range;
        // Maps position 0..1 onto -range..+range. For example, range 2 at position 0.75 gives a
        // bend of 1, and position 0.5 gives 0.
        m_fPitchBend = range * position * 2.0f - range;
    }

    void Sampler::SetInputFxSend(int bus, float level)
    {
        if (bus >= 0 && bus < kSendBusCount)
            m_fInputFxSend[bus] = level;
    }

    float Sampler::GetInputFxSend(int bus) const
    {
        return (bus >= 0 && bus < kSendBusCount) ? m_fInputFxSend[bus].load() : 0.0f;
    }

    // While the engine is not playing, the realtime frame count is used instead of the transport's
    // frame count.
    uint32_t Sampler::CurrentFrame() const
    {
        AudioOutput* output = m_pAudioOutput.load();
        Vozozuzu* engine = Vozozuzu::instance_if_any();
        if (engine != nullptr && engine->getState() != kEngineStatePlaying)
            return static_cast<uint32_t>(engine->getRealtimeFrames());
        return output != nullptr ? output->m_transport.m_nFrames.load() : 0u;
    }

    uint64_t Sampler::TotalFrames() const
    {
        AudioOutput* output = m_pAudioOutput.load();
        return output != nullptr ? static_cast<uint64_t>(output->m_transport.m_nFrames) : 0u;
    }

    bool Sampler::ExportRunningOffline() const
    {
        Vozozuzu* engine = Vozozuzu::instance_if_any();
        return engine != nullptr && engine->IsNrtExportRunning();
    }

    float Sampler::OutputRate() const
    {
        AudioOutput* output = m_pAudioOutput.load();
        const unsigned rate = output != nullptr ? output->getSampleRate() : 0u;
        // Falls back to 44100 when there is no output or its rate is 0.
        return rate > 0 ? static_cast<float>(rate) : 44100.0f;
    }

    float Sampler::TickSize() const
    {
        AudioOutput* output = m_pAudioOutput.load();
        // 0 with no output, which NoteOffNow treats as having no tempo.
        return output != nullptr ? static_cast<float>(output->m_transport.m_nTickSize.load()) : 0.0f;
    }

    // Rebuilt on every buffer: a bus is active only if its first effect exists and is enabled, and
    // both of its input buffers are present.
    void Sampler::UpdateBusesForBuffer()
    {
        Effects* effects = Effects::getInstance();
        for (int b = 0; b < kSendBusCount; ++b)
        {
            SendBus& bus = m_sends[b];
            bus = SendBus();
            LadspaFX* first = effects != nullptr ? effects->getLadspaFX(b, 0) : nullptr;
            if (first == nullptr || !first->isEnabled())
                continue;
            LadspaFX* second = effects->getLadspaFX(b, 1);
            bus.first = first;
            bus.left = first->m_pBuffer_L;
            // A second effect in the slot takes the right channel into its own left buffer;
            // otherwise the first effect's right buffer is used.
            bus.right = second != nullptr ? second->m_pBuffer_L : first->m_pBuffer_R;
            bus.volume = first->getVolume();
            if (bus.left == nullptr || bus.right == nullptr)
                bus.first = nullptr;
        }
        // Only bus 2 makes its send replace the dry part (see DryShare).
        m_bExtraEffectRuns = m_sends[2].first != nullptr;
    }

    void Sampler::process(unsigned frames, float cycleStart, float budget, Song* song, bool startedOnly)
    {
        // Queued operations are applied before the output check, so the queue still drains while
        // no output is set.
        ApplyWaitingOperations();
        AudioOutput* output = m_pAudioOutput.load();
        if (output == nullptr)
            return;
        // Caps the frame count at the size of the buffers allocated in the constructor.
        if (frames > kMaxBufferFrames)
            frames = kMaxBufferFrames;

        std::fill(m_pMainOut_L, m_pMainOut_L + frames, 0.0f);
        std::fill(m_pMainOut_R, m_pMainOut_R + frames, 0.0f);

        // Frame, rate and tick size are cached for this buffer, so every voice renders against the
        // same values.
        m_nCurrentFrame = CurrentFrame();
        m_fOutputRate = OutputRate();
        m_fTickSize = TickSize();
        UpdateBusesForBuffer();

        const uint64_t totalFrames = TotalFrames();
        const bool offline = ExportRunningOffline();
        // Voices are never dropped during the first second, nor in an offline export.
        const uint64_t safeFrames = static_cast<uint64_t>(m_fOutputRate);
        // The cutoff is 95% of the cycle's budget, measured from cycleStart.
        const float limit = 0.95f * budget;

        // The swap takes every pending event in one step and leaves an empty list, whose capacity
        // is kept for new events.
        m_appliedControlEvents.swap(m_pendingControlEvents);
        for (const boost::shared_ptr<AControlEvent>& event : m_appliedControlEvents)
        {
            const int track = event->TrackNumber();
            if (!IsTrack(track))
                continue;
            if (event->ControllerID() == kControllerPitchWheel)
                m_fTrackPitch[track] = event->Value();
            else if (event->ControllerID() == kControllerModulation)
                m_fTrackFilterOffsets[track][0] = event->Value();
        }
        // Handed to the engine's worker: notes and events go back to their pools there.
        ReleaseAll(m_appliedControlEvents);

        // Newest first; finished and dropped voices leave the list in one pass at the end.
        bool removed = false;
        // Voices are checked newest first, so the newest ones are dropped first when time runs
        // short.
        for (auto voice = m_playingNotes.rbegin(); voice != m_playingNotes.rend(); ++voice)
        {
            if (!*voice)
            {
                removed = true;
                continue;
            }
            // Dropping under load retires the voice right away, and every later voice in this pass
            // is dropped too.
            if (elapsedTimeMs(cycleStart) >= limit && !offline && totalFrames > safeFrames)
            {
                Retire(*voice);
                removed = true;
                continue;
            }
            Note* note = voice->get();
            // While time stands still a voice that has not begun waits: the next buffer
            // starts it at its own frame.
            if (startedOnly
                && (note->m_nFrameOffset != 0
                    || note->m_nStartFrame + static_cast<uint32_t>(note->m_nTimingOffset) > m_nCurrentFrame))
                continue;
            // A result of 1 means the voice has finished.
            if (__render_note(*voice, frames, song) == 1)
            {
                const boost::shared_ptr<Instrument>& instrument = note->get_instrument();
                // A gate voice with no length is kept even after its samples end; an idle envelope
                // is reset, so the voice stays ready for its gate.
                if (instrument && instrument->get_trigger_mode() == Instrument::kTriggerGate
                    && note->get_lenght() == -1)
                {
                    if (note->m_envelope.state() == ADSR::kIdle)
                        note->m_envelope.reset();
                }
                else
                {
                    Retire(*voice);
                    removed = true;
                }
            }
        }
        if (removed)
        {
            // One erase removes both the retired voices and any entries that were already empty.
            m_playingNotes.erase(std::remove(m_playingNotes.begin(), m_playingNotes.end(), boost::shared_ptr<Note>()),
                                 m_playingNotes.end());
        }
        PublishVoiceCount();

        // The input is rendered only while time allows, or during the first second.
        if (elapsedTimeMs(cycleStart) < limit || totalFrames < safeFrames)
            renderInput(frames);
    }

    // Returns 1 when the voice has finished and 0 when it continues or has not started yet.
    int Sampler::__render_note(const boost::shared_ptr<Note>& notePtr, unsigned long frames, Song* song)
    {
        Note* note = notePtr.get();
        if (note == nullptr)
            return 1;
        Instrument* instrument = note->get_instrument().get();
        if (instrument == nullptr)
            return 1;

        const uint32_t current = m_nCurrentFrame;
        const uint32_t start = note->m_nStartFrame + static_cast<uint32_t>(note->m_nTimingOffset);
        unsigned long offset = 0;
        // A start inside this buffer becomes the offset for the voice's first frame.
        if (start > current)
        {
            offset = start - current;
            if (offset >= frames)
                offset = 0;
        }
        // A leftover frame offset from earlier buffers is added in and then cleared.
        offset += note->m_nFrameOffset;
        note->m_nFrameOffset = 0;
        // For example, an offset of 300 in a 256-frame buffer stores 44 and renders nothing now.
        if (offset >= frames)
        {
            // Starts in a later buffer.
            note->m_nFrameOffset = static_cast<uint32_t>(offset - frames);
            return 0;
        }
        const unsigned long framesToRender = frames - offset;

        const int track = note->TrackNumber();
        const bool onTrack = IsTrack(track);
        // Muted voices still render with zero gains, so their positions and envelopes keep
        // advancing.
        const bool muted = instrument->is_muted() || (song != nullptr && song->m_bIsMuted);
        const float velocity = note->get_velocity();
        const float masterVolume = m_fMasterVolume;
        const float bend = m_fPitchBend;
        const float trackPitch = onTrack ? m_fTrackPitch[track].load() : 0.0f;

        bool allFinished = true;
        for (int i = 0; i < Instrument::MAX_LAYERS; ++i)
        {
            const boost::shared_ptr<InstrumentLayer>& layer = instrument->get_layer(i);
            if (!layer || !note->ValidLayer(i))
                continue;
            ADSR& envelope = note->m_envelope;
            // Past the attack, an envelope whose current value is 0 skips the layer.
            if (envelope.state() != ADSR::kAttack && envelope.get_value(0.0f) == 0.0f)
                continue;
            // Each layer has a velocity range, and only layers whose range includes the note's
            // velocity play.
            if (velocity < layer->get_start_velocity() || velocity > layer->get_end_velocity())
                continue;
            Sample* sample = layer->get_sample().get();
            if (sample == nullptr)
                continue;
            if (note->get_sample_frames_played(layer) >= static_cast<float>(sample->get_n_frames()))
                continue;

            LayerGains gains;
            if (!muted)
            {
                // The send gains leave out instrument volume, while the main gains multiply it in.
                // Each side's pan passes through the square-root table.
                gains.sendL = masterVolume * velocity * Sqrt(note->get_pan_l()) * layer->get_gain()
                    * Sqrt(layer->get_pan_l()) * instrument->get_gain();
                gains.mainL = gains.sendL * instrument->get_volume();
                gains.sendR = masterVolume * velocity * Sqrt(note->get_pan_r()) * layer->get_gain()
                    * Sqrt(layer->get_pan_r()) * instrument->get_gain();
                gains.mainR = gains.sendR * instrument->get_volume();
            }

            const float pitch = note->get_pitch() + layer->get_pitch() + bend + trackPitch;
            if (onTrack)
            {
                // The track filter works at the output's rate.
                AStereoMultiModeFilter* trackFilter = note->get_track_filter(layer);
                // The sample rate is reset only when it differs from the output rate, not on every
                // buffer.
                if (trackFilter != nullptr && trackFilter->Left().GetSampleRate() != m_fOutputRate)
                    trackFilter->SetSampleRate(m_fOutputRate);
                note->OffsetTrackFilterParams(m_fTrackFilterOffsets[track][0], m_fTrackFilterOffsets[track][1],
                                              m_fTrackFilterOffsets[track][2]);
            }
            // The note renders one layer at a time, so it is switched to this layer before
            // rendering.
            if (note->get_layer() != layer)
            {
                // The note's previous layer may hold the last share of a layer cleared
                // meanwhile: it goes to the release queue, never freed here.
                boost::shared_ptr<InstrumentLayer> previous = note->get_layer();
                note->set_layer(layer);
                ARtReleaseQueue::Release(previous);
            }

            int result;
            // The direct copy is used only when the pitch is exactly 0 and the sample rate matches
            // the output rate.
            if (pitch == 0.0f && static_cast<float>(sample->get_sample_rate()) == m_fOutputRate)
                result = __render_note_no_resample(sample, note, frames, static_cast<unsigned>(offset), gains, song);
            else
                result = __render_note_resample(sample, note, frames, static_cast<unsigned>(offset), gains,
                                                layer->get_pitch(), song);
            // The voice goes on if any layer still plays.
            if (result == 0)
                allFinished = false;
        }

        // The voice's rendered frame count grows even when no layer played.
        note->m_fFramesRendered += static_cast<float>(framesToRender);

        if (!allFinished)
            return 0;

        int result = 1;
        const int length = note->get_lenght();
        if (length != -1)
        {
            // A voice with a length keeps going while that length in frames is not yet reached.
            // For example, 4 ticks of 100 frames is 400 frames; at 300 rendered it continues.
            if (static_cast<float>(length) * m_fTickSize > note->m_fFramesRendered)
                result = 0;
            else
                note->m_fFramesRendered = 0.0f;
        }
        // A voice that goes on only for its length stays silent: its samples have ended. A
        // voice that ends is rewound, for a held gate voice starts again.
        if (result == 1 && instrument->get_trigger_mode() != Instrument::kTriggerOneShotGate)
            note->reset_sample_positions();
        return result;
    }

    // The render setup for one layer of one voice: its source, destinations, stages and loop
    // bounds, filled by SetUpLayer.
    struct Sampler::LayerSetup
    {
        ASourcePair source;
        ADestinationPair destinations[kDestinationCount];
        ARenderStages stages;
        Note::LayerInfo* info;
        bool looping;
        long startFrame;
        long endFrame;
        long loopStart;
        long loopEnd;
    };

    bool Sampler::SetUpLayer(Sample* sample, Note* note, const LayerGains& gains, unsigned offset,
                             LayerSetup& setup) const
    {
        const boost::shared_ptr<InstrumentLayer>& layer = note->get_layer();
        // Without render info for the layer there is nothing to render, and the caller reports the
        // layer finished.
        setup.info = note->InfoForLayer(layer);
        if (setup.info == nullptr)
            return false;

        setup.source.left = sample->get_data_l();
        setup.source.right = sample->get_data_r(false);

        // While bus 2 runs, the dry part shrinks by the note's send to it times that bus's volume.
        const float dry = m_bExtraEffectRuns ? DryShare(note->CombinedEffectSend(2) * m_sends[2].volume) : 1.0f;
        // A dry share of 0 nulls the main out's left buffer, so ProcessLoop skips the main out
        // completely.
        setup.destinations[0] = ADestinationPair{dry > 0.0f ? m_pMainOut_L : nullptr, m_pMainOut_R, gains.mainL * dry,
                                                 gains.mainR * dry};
        for (int b = 0; b < kSendBusCount; ++b)
        {
            const SendBus& send = m_sends[b];
            const float level = send.first != nullptr ? note->CombinedEffectSend(b) * send.volume : 0.0f;
            const float gainL = level * gains.sendL;
            const float gainR = level * gains.sendR;
            // Inactive buses and zero total gain both get a null destination, so they cost no
            // mixing.
            if (send.first == nullptr || gainL + gainR == 0.0f)
                setup.destinations[1 + b] = ADestinationPair{nullptr, nullptr, 0.0f, 0.0f};
            else
                setup.destinations[1 + b] = ADestinationPair{send.left, send.right, gainL, gainR};
        }

        LowPassFilter& lowPass = setup.info->lowPassFilter;
        // The low-pass is skipped at its identity settings, cutoff 1 and resonance 0.
        setup.stages.useLowPass = lowPass.GetCutoff() != 1.0f || lowPass.GetResonance() != 0.0f;
        setup.stages.lowPass = &lowPass;
        setup.stages.useTrackFilter = note->TrackNumber() >= 0 && note->TrackNumber() < kTrackCount;
        setup.stages.trackFilter = &setup.info->trackFilter;
        setup.stages.useEnvelope = true;
        setup.stages.envelope = &note->m_envelope;
        // A length releases the voice at its very frame, whatever the buffers.
        const int length = note->get_lenght();
        setup.stages.releaseFrame = -1;
        if (length != -1)
        {
            const long lengthFrames = static_cast<long>(static_cast<float>(length) * m_fTickSize);
            const long rendered = static_cast<long>(note->m_fFramesRendered);
            // The release frame is relative to this buffer. For example, 400 frames of length with
            // 300 rendered and an offset of 10 gives frame 110.
            setup.stages.releaseFrame = static_cast<long>(offset) + std::max(0l, lengthFrames - rendered);
        }

        const Instrument* instrument = note->get_instrument().get();
        setup.startFrame = static_cast<long>(sample->get_start_frame());
        setup.endFrame = static_cast<long>(sample->get_end_frame());
        setup.loopStart = static_cast<long>(sample->LoopStartFrame());
        setup.loopEnd = static_cast<long>(sample->LoopEndFrame());
        // The loop is used only in gate mode, and only if the start is before the loop end, the
        // loop is not empty and the loop end lies within the sample.
        setup.looping = sample->Looped() && instrument->get_trigger_mode() == Instrument::kTriggerGate
            && setup.startFrame < setup.loopEnd && setup.loopStart < setup.loopEnd
            && setup.loopEnd <= static_cast<long>(sample->get_total_frames());
        return true;
    }

    int Sampler::NoteLengthResult(Note* note, int result) const
    {
        const int length = note->get_lenght();
        // Once the length has run out, the voice counts as finished only when release(0) returns
        // 0.
        if (length != -1 && note->m_fFramesRendered >= static_cast<float>(length) * m_fTickSize
            && note->m_envelope.release(0.0f) == 0.0f)
            return 1;
        return result;
    }

    int Sampler::__render_note_no_resample(Sample* sample, Note* note, unsigned long frames, unsigned offset,
                                           const LayerGains& gains, Song*)
    {
        LayerSetup setup;
        if (!SetUpLayer(sample, note, gains, offset, setup))
            return 1;

        // Plays from the start frame up to the end frame; framePosition counts frames from the
        // start frame.
        const long count = setup.endFrame - setup.startFrame;
        const long position = static_cast<long>(setup.info->framePosition);
        const long room = static_cast<long>(frames) - static_cast<long>(offset);
        int result;

        if (!setup.looping)
        {
            // For example, 1000 frames with 900 played and 256 frames of room leaves 100, so the
            // layer finishes this buffer. With 500 played it fills all 256 and goes on.
            long available = count - position;
            if (available > room)
            {
                available = room;
                result = 0;
            }
            else
            {
                result = 1;
            }
            if (available > 0)
                SampleLoop(setup.source, setup.destinations, static_cast<unsigned long>(available),
                           static_cast<unsigned long>(setup.startFrame + position), offset, setup.stages);
            // The position never goes backwards, even if available is negative.
            setup.info->framePosition += static_cast<float>(std::max(0l, available));
        }
        else
        {
            // A looped gate layer plays its loop seamlessly for as long as the voice lasts.
            const long loopLength = setup.loopEnd - setup.loopStart;
            long source = setup.startFrame + position;
            // A position already past the loop end is folded back into the loop first.
            if (source >= setup.loopEnd)
                source = setup.loopStart + (source - setup.loopStart) % loopLength;
            long output = offset;
            long remaining = room;
            while (remaining > 0)
            {
                // Each piece runs to the loop end at most, then playback jumps back to the loop
                // start.
                const long n = std::min(remaining, setup.loopEnd - source);
                SampleLoop(setup.source, setup.destinations, static_cast<unsigned long>(n),
                           static_cast<unsigned long>(source), static_cast<unsigned long>(output), setup.stages);
                source += n;
                output += n;
                remaining -= n;
                if (source >= setup.loopEnd)
                    source = setup.loopStart;
            }
            setup.info->framePosition = static_cast<float>(source - setup.startFrame);
            // A looping layer never finishes by itself; only the length check below can end it.
            result = 0;
        }

        return NoteLengthResult(note, result);
    }

    int Sampler::__render_note_resample(Sample* sample, Note* note, unsigned long frames, unsigned offset,
                                        const LayerGains& gains, float layerPitch, Song*)
    {
        LayerSetup setup;
        if (!SetUpLayer(sample, note, gains, offset, setup))
            return 1;

        const int track = note->TrackNumber();
        // Recomputes the same pitch sum as __render_note, using the layer pitch passed in.
        const float pitch = note->get_pitch() + layerPitch + m_fPitchBend + (IsTrack(track) ? m_fTrackPitch[track].load() : 0.0f);
        // The step counts source frames per output frame. For example, pitch 0 with a 22050 Hz
        // sample on a 44100 Hz output gives 0.5.
        const double step = std::pow(kSemitoneBase, static_cast<double>(pitch))
            * static_cast<double>(static_cast<float>(sample->get_sample_rate())) / static_cast<double>(m_fOutputRate);
        const long room = static_cast<long>(frames) - static_cast<long>(offset);
        const float played = setup.info->framePosition;
        int result;

        if (!setup.looping)
        {
            const float available = static_cast<float>(setup.endFrame - setup.startFrame) - played;
            const double needed = static_cast<double>(room) * step;
            // Finished unless more source remains than this buffer needs.
            result = static_cast<double>(available) > needed ? 0 : 1;
            long outputFrames = room;
            if (needed > static_cast<double>(available))
            {
                // For example, 100 source frames at step 2 need 50 output frames, rounded up, so
                // the interpolation can reach the end frame.
                outputFrames = static_cast<long>(std::ceil(static_cast<double>(available) / step));
                if (outputFrames > room)
                {
                    outputFrames = room;
                    result = 0;
                }
            }
            if (outputFrames > 0)
                ResampleLoop(setup.source, setup.destinations, static_cast<unsigned long>(outputFrames),
                             static_cast<double>(setup.startFrame) + static_cast<double>(played), offset,
                             static_cast<unsigned long>(setup.endFrame), step, setup.stages);
            setup.info->framePosition += static_cast<float>(static_cast<double>(std::max(0l, outputFrames)) * step);
        }
        else
        {
            const double loopStart = static_cast<double>(setup.loopStart);
            const double loopEnd = static_cast<double>(setup.loopEnd);
            const double loopLength = loopEnd - loopStart;
            double position = static_cast<double>(setup.startFrame) + static_cast<double>(played);
            // fmod keeps the fractional part when folding a position back into the loop.
            if (position >= loopEnd)
                position = loopStart + std::fmod(position - loopStart, loopLength);
            long output = offset;
            long remaining = room;
            while (remaining > 0)
            {
                // The output frames until the loop end, at least 1 so the loop always makes
                // progress.
                long n = static_cast<long>(std::ceil((loopEnd - position) / step));
                n = std::max(1l, std::min(n, remaining));
                // With loopStart as the wrap point, a neighbour past the loop end reads from the
                // loop start, so the seam is smooth.
                ResampleLoop(setup.source, setup.destinations, static_cast<unsigned long>(n), position,
                             static_cast<unsigned long>(output), static_cast<unsigned long>(setup.loopEnd), step,
                             setup.stages, setup.loopStart);
                position += static_cast<double>(n) * step;
                output += n;
                remaining -= n;
                // Repeated subtraction handles a step that jumps past more than one loop length.
                while (position >= loopEnd)
                    position -= loopLength;
            }
            setup.info->framePosition = static_cast<float>(position - static_cast<double>(setup.startFrame));
            result = 0;
        }

        return NoteLengthResult(note, result);
    }

    // Mixes the driver's input into the main out and the sends, with the configured pan, gain and
    // input send levels. Both input pointers must be set even when only one channel is used.
    void Sampler::renderInput(unsigned long frames)
    {
        float* inputLeft = m_pInput_L.load();
        float* inputRight = m_pInput_R.load();
        if (!m_bExternalInputEnabled || inputLeft == nullptr || inputRight == nullptr)
            return;
        if (frames > kMaxBufferFrames)
            frames = kMaxBufferFrames;

        const float pan = m_fInputPan;
        const int configuration = m_nInputConfiguration;
        const float master = m_fMasterVolume;
        float dryL = master;
        float dryR = master;
        ASourcePair source{inputLeft, inputRight};
        if (configuration == kInputLeftPlusRight)
        {
            // In the left+right mode the two channels are summed to mono before panning.
            dryL *= HalfPiSine(0.5f - pan / 2.0f) * Sqrt(1.0f - pan);
            dryR *= HalfPiSine(pan / 2.0f) * Sqrt(pan);
            // Summed into the sampler's own buffer: the driver's input stays as it came.
            for (unsigned long k = 0; k < frames; ++k)
                m_pInputSum[k] = inputLeft[k] + inputRight[k];
            source = ASourcePair{m_pInputSum, nullptr};
        }
        else
        {
            // In the other modes, pan 0 gives a left gain of 1 and a right gain of 0, and pan 1
            // the reverse.
            dryL *= HalfPiSine(0.5f - (pan - 0.5f)) * Sqrt(1.0f - pan);
            dryR *= HalfPiSine((pan - 0.5f) + 0.5f) * Sqrt(pan);
            // Single-channel modes feed that channel to both sides; any other configuration keeps
            // the stereo pair.
            if (configuration == kInputLeft)
                source = ASourcePair{inputLeft, nullptr};
            else if (configuration == kInputRight)
                source = ASourcePair{inputRight, nullptr};
        }

        const float gain = m_fInputGain;
        // Same dry-share rule as SetUpLayer, with the input's own send to bus 2.
        const float dry = m_bExtraEffectRuns ? DryShare(m_fInputFxSend[2] * m_sends[2].volume) : 1.0f;
        ADestinationPair destinations[kDestinationCount];
        destinations[0] =
            ADestinationPair{dry > 0.0f ? m_pMainOut_L : nullptr, m_pMainOut_R, gain * dryL * dry, gain * dryR * dry};
        for (int b = 0; b < kSendBusCount; ++b)
        {
            const SendBus& bus = m_sends[b];
            // The input sends the same level to both sides of a bus, independent of pan.
            const float send = bus.first != nullptr ? m_fInputFxSend[b] * bus.volume * gain : 0.0f;
            if (bus.first == nullptr || send == 0.0f)
                destinations[1 + b] = ADestinationPair{nullptr, nullptr, 0.0f, 0.0f};
            else
                destinations[1 + b] = ADestinationPair{bus.left, bus.right, send, send};
        }
        // No filters and no envelope for the input; releaseFrame keeps its default of -1.
        const ARenderStages stages{false, nullptr, false, nullptr, false, nullptr};
        // The input is read from frame 0 and written from output frame 0 of this buffer.
        SampleLoop(source, destinations, frames, 0, 0, stages);
    }

    void Sampler::preview_instrument(const boost::shared_ptr<Instrument>& instrument)
    {
        // Both steps run under the engine lock, so stopping the old preview and starting the new
        // note happen together.
        EngineLock guard("Sampler::previewInstrument");
        stop_playing_notes(m_pPreviewInstrument);
        m_pPreviewInstrument = instrument;
        // The note is built without a layer and with a length of 192, so it ends by its length.
        boost::shared_ptr<Note> note(new Note(instrument, boost::shared_ptr<InstrumentLayer>(), 0, 1.0f, 0.5f, 0.5f,
                                              192, 0.0f));
        note_on(note);
    }

    void Sampler::preview_sample(const boost::shared_ptr<Sample>& sample)
    {
        if (!sample)
            return;
        EngineLock guard("Sampler::previewSample");
        // Reuses layer 0 of the preview instrument when there is one, so only its sample changes.
        boost::shared_ptr<InstrumentLayer> layer = m_pPreviewInstrument->get_layer(0);
        if (layer)
        {
            layer->set_sample(sample);
        }
        else
        {
            layer.reset(new InstrumentLayer(sample));
            m_pPreviewInstrument->set_layer(layer, 0);
        }
        boost::shared_ptr<Note> note(new Note(m_pPreviewInstrument, layer, 0, 1.0f, 0.5f, 0.5f, 192, 0.0f));
        // Any preview still sounding is stopped before the new note starts.
        stop_playing_notes(m_pPreviewInstrument);
        note_on(note);
    }
}
