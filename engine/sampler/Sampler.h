#pragma once

#include "engine/core/engine/Object.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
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
    // Threads: live notes, cuts and control events may come from any thread; each takes the
    // voice lock. The audio thread never waits for it: its own notes, cuts and control events
    // are kept aside when the lock is busy and applied by the next buffer that gets the lock
    // (usually the buffer being prepared), and a buffer that finds the lock busy skips its
    // voices (the input still plays). Levels, bend and input settings are single values read
    // without the lock. The audio thread neither allocates nor frees here: its lists keep
    // room reserved (and drop, counted, what would not fit), and the voices and events it is
    // done with go to ARtReleaseQueue.
    class Sampler : public Object
    {
    public:
        static const unsigned kMaxBufferFrames = 8192;
        static const int kTrackCount = 16;
        static const int kSendBusCount = 3;
        static const int kTableSize = 128;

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

        // The voice lock. Never call these while the same thread already holds it.
        void lock(const char* locker);
        void unlock();

        // Starts a voice; false, with nothing changed, for a note without instrument.
        bool note_on(const boost::shared_ptr<Note>& note);
        // Releases the voices on the note's track whose instrument has the note's instrument
        // id. With takeLock false the caller holds the voice lock.
        void note_off(const boost::shared_ptr<Note>& note, bool takeLock);
        // Cuts every voice of that instrument at once; a null instrument cuts every voice.
        void stop_playing_notes(const boost::shared_ptr<Instrument>& instrument);
        void stop_playing_all_notes();
        void StopPlayingNotesOnTrack(int track);

        // Renders one buffer of `frames` (at most kMaxBufferFrames); cycleStart is a
        // currentTimeMs() reading taken when the cycle began and budget the cycle's time
        // allowance in milliseconds.
        void process(unsigned frames, float cycleStart, float budget, Song* song);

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

        int NumPlayingNotes();
        // Operations of the audio thread dropped because too many were waiting for the lock.
        unsigned DroppedOperations() const { return m_nDroppedOperations.load(); }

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

        // An operation of the audio thread waiting for the voice lock.
        struct DeferredOperation
        {
            enum Kind
            {
                kNoteOn,
                kNoteOff,
                kStopInstrument,
                kStopTrack,
                kControlEvent
            };
            Kind kind;
            boost::shared_ptr<Note> note;
            boost::shared_ptr<Instrument> instrument;
            boost::shared_ptr<AControlEvent> event;
            int track;
        };

        // Takes the voice lock, or, on the audio thread when it is busy, keeps the operation
        // for later and answers false.
        bool LockOrDefer(const DeferredOperation& operation);
        void ApplyDeferredOperations();
        void NoteOnLocked(const boost::shared_ptr<Note>& note);
        void NoteOffLocked(const boost::shared_ptr<Note>& note);
        void StopInstrumentLocked(const boost::shared_ptr<Instrument>& instrument);
        void StopTrackLocked(int track);
        // Releases the voices put aside under the lock, after it is released.
        void ReleaseFinishedVoices();
        // Takes a voice out of play: handed to the engine's worker on the audio thread, put
        // aside for ReleaseFinishedVoices elsewhere.
        void Retire(boost::shared_ptr<Note>& voice);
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
        // The voices, oldest first (the newest is at the back).
        std::vector<boost::shared_ptr<Note>> m_playingNotes;
        std::atomic<AudioOutput*> m_pAudioOutput{nullptr};
        std::vector<boost::shared_ptr<AControlEvent>> m_pendingControlEvents;
        std::vector<boost::shared_ptr<AControlEvent>> m_appliedControlEvents;
        // Voices removed under the lock by other threads; released once it is free again.
        std::vector<boost::shared_ptr<Note>> m_finishedVoices;
        // Only the audio thread touches this.
        std::vector<DeferredOperation> m_deferred;
        std::atomic<unsigned> m_nDroppedOperations{0};
        boost::shared_ptr<Instrument> m_pPreviewInstrument;
        std::mutex m_voiceLock;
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
