#pragma once

#include "engine/core/engine/Object.h"
#include "engine/core/realtime/ARtRing.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace D2Urod
{
    class AControlEvent;
    class AudioOutput;
    class Instrument;
    class LadspaFX;
    class Note;
    class Sample;
    class Song;

    // Whether a voice belongs to a track, and whether it plays that very instrument: the
    // tests the cut operations apply to the voices.
    struct ANoteTrackIs
    {
        int track;
        bool operator()(const boost::shared_ptr<Note>& note) const;
    };

    struct ANoteInstrumentIs
    {
        const Instrument* instrument;
        bool operator()(const boost::shared_ptr<Note>& note) const;
    };

    // The engine's voice manager and mixer. It keeps the sounding notes (the voices), starts,
    // releases and cuts them, applies per-track control values, and once per buffer renders
    // every voice and the external input into its two main-output buffers and the input
    // buffers of the three send buses.
    //
    // Threads: the audio thread alone owns the voices and the control events waiting for
    // the next buffer. Its own notes, cuts and control events act at once; those of every
    // other thread (pads, MIDI, stops from the firmware) are handed to it through a bounded
    // lock-free queue and applied, in the order they were handed over, at the top of its
    // next cycle (ApplyWaitingOperations, which process also does first). A note keeps its
    // start frame, so it sounds at the same frame whichever thread sent it. Nothing another
    // thread does makes a cycle wait or skip its voices. When the queue is full the sender
    // waits while the audio thread makes room; with no cycle taking anything for a while the
    // operation is refused, counted (QueueRefusals) and reported on standard error.
    //
    // A thread that holds the sound part of the engine lock (AudioEngine::HoldsSound) stands
    // in for the audio thread, as no cycle plays the voices meanwhile: it applies what waits,
    // then its own operation, and never waits. While the engine's driver runs no cycle
    // (OutputChanged) nothing is handed over: a note or control event sounds nothing, then
    // or later, and there is no voice for a release or cut to end.
    //
    // Levels, bend and input settings are single values read without a lock. The audio
    // thread neither allocates nor frees here: its lists keep room reserved (and drop,
    // counted, what would not fit), and the voices and events it is done with go to
    // ARtReleaseQueue.
    class Sampler : public Object
    {
    public:
        static const unsigned kMaxBufferFrames = 8192;
        static const int kTrackCount = 16;
        static const int kSendBusCount = 3;
        static const int kTableSize = 128;
        // Operations the queue to the audio thread holds; a sender beyond it waits for room.
        static constexpr std::size_t kQueueCapacity = 1024;

        enum ExternalInputType
        {
            kMicInput = 0,
            kLineInput = 1
        };

        // Input channel configurations.
        enum InputConfiguration
        {
            kInputStereo = 0,
            kInputLeft = 1,
            kInputRight = 2,
            kInputLeftPlusRight = 3
        };

        Sampler();
        ~Sampler() override;

        Sampler(const Sampler&) = delete;
        Sampler& operator=(const Sampler&) = delete;

        // The running driver (output rate, transport frame and tick size), or null.
        void set_audio_output(AudioOutput* output);
        AudioOutput* get_audio_output() const { return m_pAudioOutput.load(); }

        // Writes the operation queue's memory once (ARtRing::Touch), so the audio thread takes
        // no page fault on it; call before the audio thread starts.
        void Prepare();

        // Starts a voice; false, with nothing changed, for a note without instrument, for one
        // the full queue refused, and for one sent while no driver runs cycles.
        bool note_on(const boost::shared_ptr<Note>& note);
        // Releases the voices on the note's track whose instrument has the note's instrument
        // id. The flag is ignored: no lock is taken either way.
        void note_off(const boost::shared_ptr<Note>& note, bool takeLock);
        // Cuts every voice of that instrument at once; a null instrument cuts every voice.
        void stop_playing_notes(const boost::shared_ptr<Instrument>& instrument);
        void stop_playing_all_notes();
        void StopPlayingNotesOnTrack(int track);

        // Audio thread (or whoever stands in for it): applies what other threads handed over,
        // oldest first. The engine's cycle calls it before its sequencer plays due notes.
        void ApplyWaitingOperations();

        // The engine's driver changed (or no cycle of the one it has can begin before this
        // returns): a holder of the whole engine lock tells whether the driver now in place
        // runs cycles. The voices, the control events for the next buffer and what still
        // waits belonged to the output that is gone: they end here, and what another thread
        // sent for it and hands over later is dropped. Until told, cycles are taken to run.
        void OutputChanged(bool cyclesRun);
        bool CyclesRun() const { return (m_nOutputTurn.load(std::memory_order_acquire) & kCyclesRun) != 0; }

        // Renders one buffer of `frames` (at most kMaxBufferFrames); cycleStart is a
        // currentTimeMs() reading taken when the cycle began and budget the cycle's time
        // allowance in milliseconds. Applies the waiting operations first. With `startedOnly`
        // (a cycle whose time stands still while the sequencer is busy elsewhere) only the
        // voices that have begun play on; the others wait for the next buffer.
        void process(unsigned frames, float cycleStart, float budget, Song* song, bool startedOnly = false);

        // The dry mix of the last buffer.
        float* get_main_out_L() const { return m_pMainOut_L; }
        float* get_main_out_R() const { return m_pMainOut_R; }
        // The driver's input buffers for the coming buffer (null when it has none).
        void SetInputBuffers(float* left, float* right);

        // Control values: 1 pitch wheel (semitones), 2 modulation (track filter frequency).
        void AddControlEvent(const boost::shared_ptr<AControlEvent>& event);
        void ResetControlValuesOnTrack(int track);
        void ResetControlValues();
        float TrackPitchOffset(int track) const;
        float TrackFilterFrequencyOffset(int track) const;

        void SetMasterVolume(float volume) { m_fMasterVolume = volume; }
        float MasterVolume() const { return m_fMasterVolume; }
        // Bend position 0 … 1, 0.5 = centre, scaled by the system's pitch-bend range.
        void SetGlobalPitchBend(float position);
        float GlobalPitchBend() const { return m_fPitchBend; }
        float PitchBendRange() const { return m_fPitchBendRange; }

        // External input.
        void EnableExternalInput(bool enabled) { m_bExternalInputEnabled = enabled; }
        bool ExternalInputEnabled() const { return m_bExternalInputEnabled; }
        void SetInputGain(float gain) { m_fInputGain = gain; }
        float InputGain() const { return m_fInputGain; }
        void SetInputConfiguration(int configuration) { m_nInputConfiguration = configuration; }
        int InputConfiguration() const { return m_nInputConfiguration; }
        void SetInputPan(float pan) { m_fInputPan = pan; }
        float InputPan() const { return m_fInputPan; }
        // Send level of the input to bus 0, 1 or 2; other bus numbers are ignored (read 0).
        void SetInputFxSend(int bus, float level);
        float GetInputFxSend(int bus) const;
        void SelectMicLineInput(ExternalInputType) {}

        // Table lookups of √x and sin(x·π/2), x limited to 0 … 1.
        static float Sqrt(float x);
        static float HalfPiSine(float x);

        // The voices as the audio thread last left them.
        int NumPlayingNotes() const { return m_nVoiceCount.load(std::memory_order_acquire); }
        // Notes and control events dropped because the voice or control list was full.
        unsigned DroppedOperations() const { return m_nDroppedOperations.load(); }
        // Operations the full queue refused (no cycle took any for a while).
        unsigned QueueRefusals() const { return m_nQueueRefusals.load(); }

        // Audition (nothing in the system calls these).
        void preview_instrument(const boost::shared_ptr<Instrument>& instrument);
        void preview_sample(const boost::shared_ptr<Sample>& sample);
        const boost::shared_ptr<Instrument>& PreviewInstrument() const { return m_pPreviewInstrument; }

        // Renders one voice over a buffer; 1 when it has finished.
        int __render_note(const boost::shared_ptr<Note>& note, unsigned long frames, Song* song);
        // Mixes one buffer of the external input into the outputs.
        void renderInput(unsigned long frames);

    private:
        struct SendBus
        {
            LadspaFX* first = nullptr;   // null when the bus takes no send this buffer
            float* left = nullptr;
            float* right = nullptr;
            float volume = 0.0f;
        };

        struct LayerGains;
        struct LayerSetup;

        // What another thread hands the audio thread: one voice operation.
        struct VoiceOperation
        {
            enum Kind
            {
                kNone,
                kNoteOn,
                kNoteOff,
                kStopInstrument,
                kStopTrack,
                kControlEvent
            };
            Kind kind = kNone;
            // The output it was sent for (m_nOutputTurn).
            uint32_t turn = 0;
            int track = 0;
            boost::shared_ptr<Note> note;
            boost::shared_ptr<Instrument> instrument;
            boost::shared_ptr<AControlEvent> event;
        };
        typedef ARtRing<VoiceOperation, kQueueCapacity> OperationQueue;

        // On the audio thread applied at once; by a holder of the sound part too, after what
        // waits (StandIn); from any other thread handed over (Hand) while cycles run, else
        // dropped. False when it was refused or dropped.
        bool Send(VoiceOperation&& operation);
        bool StandIn(VoiceOperation& operation);
        // Into the queue to the audio thread; false when the full queue refused it.
        bool Hand(VoiceOperation&& operation);
        // Operations and cycles taken up so far, for senders waiting for room.
        uint32_t Applications() const { return m_nApplications.load(std::memory_order_acquire); }
        // Moves the note or event out of the operation into the audio thread's lists.
        void Apply(VoiceOperation& operation);
        void NoteOnNow(boost::shared_ptr<Note>&& note);
        void NoteOffNow(const boost::shared_ptr<Note>& note);
        void StopInstrumentNow(const boost::shared_ptr<Instrument>& instrument);
        void StopTrackNow(int track);
        void AddControlEventNow(boost::shared_ptr<AControlEvent>&& event);
        // Takes a voice out of play: to the engine's worker on the audio thread.
        void Retire(boost::shared_ptr<Note>& voice);
        void PublishVoiceCount();
        // Retires the voices that match and closes the gaps.
        template <typename Matches>
        void RetireVoices(Matches matches);

        int __render_note_no_resample(Sample* sample, Note* note, unsigned long frames, unsigned offset,
                                      const LayerGains& gains, Song* song);
        int __render_note_resample(Sample* sample, Note* note, unsigned long frames, unsigned offset,
                                   const LayerGains& gains, float layerPitch, Song* song);
        // Common set-up of both render paths; false when the layer has no play state.
        bool SetUpLayer(Sample* sample, Note* note, const LayerGains& gains, unsigned offset, LayerSetup& setup) const;
        // 1 when the note has run its length and its release has ended, else `result`.
        int NoteLengthResult(Note* note, int result) const;
        // Reads the send buses and the main-out switch for this buffer.
        void UpdateBusesForBuffer();
        // The frame the current buffer starts at, and the engine's frame count.
        uint32_t CurrentFrame() const;
        uint64_t TotalFrames() const;
        bool ExportRunningOffline() const;
        float OutputRate() const;
        float TickSize() const;
        static void BuildTables();
        static unsigned ReadPitchBendRange();

        float* m_pMainOut_L;
        float* m_pMainOut_R;
        float* m_pInputSum;   // left plus right input, for that configuration
        std::atomic<float*> m_pInput_L{nullptr};
        std::atomic<float*> m_pInput_R{nullptr};
        // The audio thread's own: the voices, oldest first (the newest is at the back), and
        // the control events for the next buffer.
        std::vector<boost::shared_ptr<Note>> m_playingNotes;
        std::vector<boost::shared_ptr<AControlEvent>> m_pendingControlEvents;
        std::vector<boost::shared_ptr<AControlEvent>> m_appliedControlEvents;
        std::atomic<AudioOutput*> m_pAudioOutput{nullptr};
        // The output the voices belong to: its number, counted up at each OutputChanged,
        // shifted left by one, with kCyclesRun set while its driver runs cycles.
        static constexpr uint32_t kCyclesRun = 1u;
        std::atomic<uint32_t> m_nOutputTurn{kCyclesRun};
        // From the other threads to the audio thread.
        std::unique_ptr<OperationQueue> m_operations;
        std::atomic<int> m_nVoiceCount{0};
        std::atomic<uint32_t> m_nApplications{0};
        std::atomic<unsigned> m_nDroppedOperations{0};
        std::atomic<unsigned> m_nQueueRefusals{0};
        // After a refusal, and until a cycle takes operations up again (the count it was
        // refused at changes), senders are refused at once; it is reported once.
        std::atomic<bool> m_bRefusing{false};
        std::atomic<uint32_t> m_nRefusedAt{0};
        boost::shared_ptr<Instrument> m_pPreviewInstrument;
        std::atomic<float> m_fMasterVolume{1.0f};
        std::atomic<float> m_fPitchBend{0.0f};
        std::atomic<float> m_fPitchBendRange{12.0f};
        std::atomic<float> m_fTrackPitch[kTrackCount];
        std::atomic<float> m_fTrackFilterOffsets[kTrackCount][3];
        std::atomic<bool> m_bExternalInputEnabled{false};
        std::atomic<float> m_fInputGain{1.0f};
        std::atomic<int> m_nInputConfiguration{kInputStereo};
        std::atomic<float> m_fInputPan{0.5f};
        std::atomic<float> m_fInputFxSend[kSendBusCount];

        // Per buffer, read once by process.
        SendBus m_sends[kSendBusCount];
        // The extra effect runs: what a sound sends to it leaves the main out.
        bool m_bExtraEffectRuns = false;
        uint32_t m_nCurrentFrame = 0;
        float m_fOutputRate = 44100.0f;
        float m_fTickSize = 0.0f;

        static float sSqrtTable[kTableSize];
        static float sSineTable[kTableSize];
    };
}
