#pragma once

#include "engine/core/engine/AControlEvent.h"
#include "engine/core/realtime/AObjectPool.h"
#include "engine/model/ANoteFactory.h"
#include "base/messages/AEnvelope.h"
#include "engine/core/engine/AVozozuzuClock.h"

#include <boost/shared_ptr.hpp>

#include <sys/time.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace D2Urod
{
    class AudioOutput;
    class DiskWriterDriver;
    class Instrument;
    class Note;
    class PatternList;
    class PatternListView;
    class Sampler;
    class Song;
    class Vozozuzu;

    // The engine's states.
    enum EngineState
    {
        kEngineStateUninitialized = 1,  // before initialisation, and after teardown
        kEngineStateInitialized = 2,    // built, no audio driver running
        kEngineStatePrepared = 3,       // driver running, no song
        kEngineStateReady = 4,          // driver running and a song set; transport stopped
        kEngineStatePlaying = 5         // transport playing
    };

    // Ticks of a group of patterns played together (a song position, the current patterns):
    // the length of its first pattern, or a bar of 192 ticks when there is none or its
    // length is 0 or above Pattern::kMaxLength.
    int GroupLength(const PatternList* group);

    // A normally distributed random number with mean 0.5 and the given deviation. Each
    // thread draws from a generator of its own, so the audio thread never waits for one.
    float getGaussian(float deviation);

    // Orders control events by tick position.
    bool CompareSharedControlEvents(const boost::shared_ptr<AControlEvent>& a, const boost::shared_ptr<AControlEvent>& b);

    // The engine's state record: the running audio driver, the song, the time-ordered
    // queues of notes and control events, the tempo and tick bookkeeping, the master
    // output and the engine state. It is itself the engine's pool of 256 control events.
    //
    // The process cycle runs on the audio thread (the driver's callback, the plug-in
    // host's thread, or an offline writer's thread). It takes the engine lock by a single
    // try at its start and holds it for the whole cycle. When another thread holds only the
    // lock's engine part (a tempo, the transport, a pattern list: AudioEngine::LockSequencer)
    // the cycle takes the sound part and plays the voices on without the sequencer; only
    // when the sound part is busy too does the buffer go out silent. Values read from other
    // threads without the lock are atomic.
    //
    // On the audio thread nothing allocates, frees, waits or prints: notes come from the
    // note pool and their share counts from ARtBlockPool, the queues keep room for the
    // pools' sizes (and drop what would not fit), shares the cycle is done with go to
    // ARtReleaseQueue, and its diagnostic lines to ARtDiagnostics.
    //
    // The engine owns its song (setSong hands it over, removeSong and a later setSong hand
    // it back) and its two pattern lists, which only name the song's patterns.
    class AGlobals : public AObjectPool<AControlEvent>
    {
    public:
        typedef boost::shared_ptr<Note> NotePtr;
        typedef boost::shared_ptr<AControlEvent> ControlEventPtr;

        // The capacities of the engine's note and control-event pools.
        static constexpr short kNotePoolSize = 256;
        static constexpr short kControlEventPoolSize = 256;
        // Floats in the silence buffer.
        static constexpr unsigned kSilenceBufferSize = 4096;
        // Patterns the current and next pattern lists hold without allocating.
        static constexpr unsigned kPatternListRoom = 256;
        // The largest buffer one cycle renders (the sampler's buffers); drivers are given
        // no larger size.
        static constexpr unsigned kMaxCycleFrames = 8192;
        // Frames the transport must have played before buses may be skipped for time.
        static constexpr uint32_t kBusSkipGraceFrames = 44101;

        // For two notes, whether a lies at a later tick than b; false when either is empty.
        static bool IsNoteLater(const NotePtr& a, const NotePtr& b);

        // Builds the pools and queues and initialises the engine (state 2). The owner
        // starts the audio drivers once it is reachable.
        explicit AGlobals(Vozozuzu* owner);
        // Stops the drivers and tears the engine down (state 1).
        ~AGlobals() override;

        AGlobals(const AGlobals&) = delete;
        AGlobals& operator=(const AGlobals&) = delete;

        void InitializeVars();

        // Life and states.
        void audioEngine_init();
        void audioEngine_destroy();
        int audioEngine_start(bool lock, unsigned frames);
        void audioEngine_stop(bool lock);
        void audioEngine_seek(unsigned long frame, bool);
        // Takes the song over; returns the song it held before (null for none), which the
        // caller may keep or let go. A null song removes the current one; the song it holds,
        // set again, is applied again and nothing is handed back.
        std::unique_ptr<Song> audioEngine_setSong(std::unique_ptr<Song> song);
        // Gives the song back to the caller (null when there was none).
        std::unique_ptr<Song> audioEngine_removeSong();
        void audioEngine_raiseError(unsigned code);
        // One cycle for a plug-in host; 0 unless the driver is the plug-in driver.
        int audioEngine_pluginDrive(const void* input, void* output, unsigned long frames);

        // The process function every driver calls once per buffer; `arg` is the record.
        // 1 when the song has ended on an offline driver, otherwise 0.
        static int audioEngine_process(unsigned nframes, void* arg);
        int Process(unsigned nframes);
        void audioEngine_process_transport();
        void audioEngine_process_clearAudioBuffers(unsigned nframes);
        bool audioEngine_process_checkBPMChanged(float bpm);
        void audioEngine_process_DoCachedBpmChange();
        // Audio thread, during the cycle's queueing: the tempo changes exactly at `tick` (a
        // song reaching an entry of another tempo); the frames of later ticks follow from it.
        void ChangeTempoAtTick(float bpm, int tick);
        int audioEngine_updateNoteQueue(unsigned nframes);
        void audioEngine_process_playNotes(unsigned long nframes);
        // Cuts the voices of a track (every voice for -1), in turn with the notes sent before.
        void audioEngine_clearNoteQueue(int track);
        void audioEngine_setupLadspaFX(unsigned bufferSize, bool keepRunning);
        // Whether the driver is paced by a device; only then do time budgets apply.
        bool IsRealtimeOutput() const;
        // Follows the master output's level over a rendered buffer.
        void UpdateMeters(unsigned nframes);

        // Queueing (callers hold the engine lock).
        void audioEngine_noteOn(const NotePtr& note);
        void audioEngine_noteOff(const NotePtr& note);
        void audioEngine_controlEvent(const ControlEventPtr& event);
        void audioEngine_clearControlEvents();
        void audioEngine_clearControlEventsOnTrack(int track);
        void audioEngine_clearControlEvents(int controller);

        // Drivers.
        AudioOutput* createDriver(const std::string& name);
        int audioEngine_startAudioDrivers(std::string input, std::string output);
        void audioEngine_stopAudioDrivers();
        void audioEngine_restartAudioDrivers();
        int audioEngine_setBufferSize(unsigned frames);
        int audioEngine_setSampleRate(unsigned rate);
        std::vector<std::string> audioEngine_getInputDeviceList() const;
        std::vector<std::string> audioEngine_getOutputDeviceList() const;
        std::vector<uint32_t> audioEngine_getSupportedSampleRates() const;
        void audioEngine_renameJackPorts() {}

        // Posts an engine event with a pooled integer message; nothing when the pool is dry.
        void PostRtIntEvent(int type, int value);

        // Ticks and frames through the driver's transport record.
        int getTick(bool bufferEnd) const;
        double getSampleForTick(unsigned tick) const;
        int getRealtimeTickPosition() const;

        // Pools.
        ANoteFactory m_notePool;

        // Meters, read by the panel from other threads.
        std::atomic<float> m_fMasterPeak_L{0.0f};
        std::atomic<float> m_fMasterPeak_R{0.0f};
        std::atomic<float> m_fRms_L{0.0f};
        std::atomic<float> m_fRms_R{0.0f};
        int m_nPeakHold_L = 0;
        int m_nPeakHold_R = 0;

        // Cycle timing, milliseconds.
        std::atomic<float> m_fProcessTime{0.0f};
        float m_fCycleStartTime = 0.0f;
        std::atomic<float> m_fMaxProcessTime{0.0f};

        std::atomic<AudioOutput*> m_pAudioOutput{nullptr};
        DiskWriterDriver* m_pExportDriver = nullptr;
        void* m_pMidiInput = nullptr;

        // Notes whose tick has come, played by this buffer; notes queued ahead of their
        // tick (a heap ordered by IsNoteLater: the earliest on top); control events queued
        // ahead, and those whose tick has come. Room for the pools' sizes is kept, so the
        // audio thread does not allocate.
        std::vector<NotePtr> m_dueNotes;
        std::vector<NotePtr> m_noteQueue;
        std::vector<ControlEventPtr> m_controlEventQueue;
        std::vector<ControlEventPtr> m_dueControlEvents;

        // The song, read on any thread; m_song owns it.
        std::atomic<Song*> m_pSong{nullptr};
        std::unique_ptr<PatternListView> m_pNextPatterns;
        std::unique_ptr<PatternListView> m_pCurrentPatternList;
        std::atomic<int> m_nPatternPos{-1};
        std::atomic<int> m_nSelectedPatternNumber{0};
        std::atomic<int> m_nSelectedInstrumentNumber{0};
        boost::shared_ptr<Instrument> m_pMetronomeInstrument;
        int m_nStoppedFrameStep = 0;

        float m_silenceBuffer[kSilenceBufferSize];
        float* m_pMainOut_L;
        float* m_pMainOut_R;

        Vozozuzu* m_pOwner;
        std::atomic<int> m_state{kEngineStateUninitialized};
        std::atomic<float> m_fPendingBpm{-1.0f};
        float m_fLadspaFXPeak_L[5] = {};
        float m_fLadspaFXPeak_R[5] = {};
        int m_nPatternStartTick = -1;
        std::atomic<int> m_nTickPosition{0};
        int m_nSongSizeInTicks = 0;
        std::atomic<int> m_nLastTick{-1};
        timeval m_currentTickTime{};
        std::atomic<uint32_t> m_nRealtimeFrames{0};
        std::atomic<uint32_t> m_nSeekSampleOffset{0};
        std::atomic<int> m_nNotifyOnBeatType{2};

        // Notes and messages the audio thread could not get from the pools, and cycles
        // that failed and went out silent.
        std::atomic<int32_t> m_nDroppedNotes{0};
        std::atomic<int32_t> m_nDroppedEvents{0};
        std::atomic<int32_t> m_nFailedCycles{0};
        // Cycles that went out silent because another thread held the engine lock, and
        // cycles that played the voices on while another thread held its engine part only.
        std::atomic<uint32_t> m_nBusyCycles{0};
        std::atomic<uint32_t> m_nHeldCycles{0};
        // Frames those cycles sent out: frames heard while the sequencer's time stood still.
        std::atomic<uint64_t> m_nStillFrames{0};
        // The output latency (seconds) of the driver the last cycle ran on; 0 once the drivers
        // stopped.
        std::atomic<double> m_fOutputLatency{0.0};

    private:
        std::unique_ptr<Song> m_song;
        // The rate a device driver opened at becomes the preferred rate.
        static void adoptDeviceRate(AudioOutput* driver);
        // The driver reopened its stream (a new buffer size or rate), or failed to: the
        // sampler's voices end with the old stream, and it learns whether cycles still run.
        static void outputReopened(AudioOutput* driver);
        int ProcessLocked(unsigned nframes, float cycleStart, float budget, int& queueResult);
        // A cycle beside a holder of the engine lock's engine part, under its sound part.
        void PlayOn(unsigned nframes, float cycleStart, float budget);
        // The sampler's voices and input, the buses and the meters into the master output.
        void RenderSound(unsigned nframes, float cycleStart, float budget, bool startedOnly);
        // The part of audioEngine_setSong under the engine lock; sets `restartBuses` when the
        // effect buses are to start afresh after it.
        std::unique_ptr<Song> SetSongLocked(std::unique_ptr<Song> song, bool& restartBuses);
        static void SilenceOutput(AudioOutput* output, unsigned nframes);
        void PushPendingNote(const NotePtr& note);
        void PopPendingNote();
        void ClearNoteQueues();
        // Appends within the room kept; on the audio thread a full queue drops the entry
        // (counted) rather than grow. False when dropped.
        bool AddDueNote(const NotePtr& note);
        // Hands a share the cycle is done with to a thread that may free.
        static void Drop(NotePtr& note);
        static void Drop(ControlEventPtr& event);
        // A pooled note copy of a pattern's note; null when the pool is dry.
        Note* PooledCopy(const Note& source);
        // The envelope of a pooled message, its share count from ARtBlockPool.
        static AEnvelope RtEnvelope(const AMessage* message);
        void QueueClick(int tick, float velocity, float pitch);
        int FollowSong(int tick);
        int FindPatternInTick(int tick, bool loopMode, int* patternStartTick);
        void QueuePatternNotes(int tick);
        void RunEffectBuses(unsigned nframes);
        void SetState(int state, bool post);
        // An export driver behind the output takes the output's tick anchor and size.
        void ShareTempoWithExportDriver(AudioOutput* output);
    };
}
