#pragma once

#include "engine/core/realtime/AObjectPool.h"
#include "engine/core/realtime/ARtIntMessage.h"
#include "engine/core/engine/ANoteMessage.h"
#include "engine/core/engine/AZozorMetronome.h"
#include "engine/core/engine/Object.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace D2Urod
{
    class AControlEvent;
    class AEngineWorker;
    class AGlobals;
    class AudioOutput;
    class Instrument;
    class InstrumentLayer;
    class ANoteFactory;
    class Note;
    class PatternList;
    class Sampler;
    class Song;

    // The audio engine: one per process, built by the first facade call that reaches it.
    // It owns the engine state record, the internal tick clock and the pools of event
    // messages, and starts its audio driver on the devices named "default". Its worker
    // thread drops what the audio thread is done with and prints what it noted.
    class Vozozuzu : public Object
    {
    public:
        static constexpr short kRtIntMessagePoolSize = 48;
        static constexpr short kNoteMessagePoolSize = 64;

        // The engine, built on first use.
        static Vozozuzu* get_instance();
        // The engine if one exists, else null; builds nothing.
        static Vozozuzu* instance_if_any();
        // Tears the engine down.
        static void delete_instance();

        // Throws D2Exception "Vozozuzu audio engine is already running" when an engine
        // exists. Use get_instance.
        Vozozuzu();
        ~Vozozuzu() override;

        Vozozuzu(const Vozozuzu&) = delete;
        Vozozuzu& operator=(const Vozozuzu&) = delete;

        // Returns once the master output points at buffers.
        void WaitForEngineToStart();

        // The engine takes the song over and hands back the one it held (null for none);
        // dropping the result deletes that song. A null song removes the current one; the
        // song it holds, set again, is applied again.
        std::unique_ptr<Song> setSong(std::unique_ptr<Song> song);
        // Hands the song back (null when none was set).
        std::unique_ptr<Song> removeSong();
        void raiseError(unsigned code);
        int getState() const;
        Song* getSong() const;
        AGlobals* GetGlobals() const { return m_pGlobals; }

        // Pooled event messages; null when the pool is dry.
        ARtIntMessage* CreateRtIntMessage(int value);
        ANoteMessage* CreateNoteMessage(const boost::shared_ptr<Note>& note);

        // Ticks, frames and tempo.
        int getTick(bool bufferEnd) const;
        double getSampleForTick(unsigned tick) const;
        int getRealtimeTickPosition() const;
        int getTickPosition() const;
        float getFramesPerTick() const;
        int getFramesPerBlock() const;
        int getSampleRate() const;
        uint64_t getTotalFrames() const;
        // Frames heard so far while the sequencer's time stood still (cycles beside a holder of
        // the engine lock), and the output latency (seconds) of the running driver.
        uint64_t GetStillFrames() const;
        double GetOutputLatency() const;
        int getRealtimeFrames() const;
        float GetBpm() const;
        // Caches the tempo; applied at once when the transport is stopped, otherwise by
        // the next cycle. Callers hold the engine lock.
        void setBPM(float bpm);
        // Audio thread, while the transport queues: the tempo changes at that very tick.
        void SetBpmAtTick(float bpm, int tick);
        int GetPpq() const;
        void SetPpq(int ppq);
        int GetTicksPerBeat();
        void SetBeatsPerMeasure(int beats);
        void SetMeterDenominator(int denominator);
        // Audio thread, right after the tick clock reported a downbeat (AVozozuzuClock).
        void StartBarInMeter(int beats, int denominator, int tick);
        void StartMetronome(bool allowVariableMeter);
        void StopMetronome();
        void Seek(int tick);
        AVozozuzuClock::BeatType HandleTick();
        void SetMetronomePreRoll(int bars);
        int GetMetronomeTick();
        // Under the engine lock, so the audio thread never calls a clock being replaced.
        bool SetTickClock(AVozozuzuClock* clock);
        bool UseInternalTickClock();
        AVozozuzuClock* GetTickClock() const { return m_pTickClock; }
        void NotifyOnBeatType(AVozozuzuClock::BeatType type);

        // Levels and meters.
        float getMasterPeak_L() const;
        float getMasterPeak_R() const;
        void setMasterPeak_L(float value);
        void setMasterPeak_R(float value);
        float getRms_L() const;
        float getRms_R() const;
        float getProcessTime() const;
        float getMaxProcessTime() const;
        void getLadspaFXPeak(int bus, float* left, float* right) const;
        void setLadspaFXPeak(int bus, float left, float right);
        float InputPan();
        void SetInputPan(float pan);
        int InputConfiguration();
        void SetInputConfiguration(int configuration);
        float InputGain();
        void SetInputGain(float gain);
        float MasterVolume();
        void SetMasterVolume(float volume);
        void SetGlobalPitchBend(float value);
        void restartLadspaFX();

        // Pools of notes and control events; creation gives null when a pool is dry, except
        // a note made with its values off the audio thread, which then comes from the heap.
        Note* CreateNote();
        Note* CreateNote(const boost::shared_ptr<Instrument>& instrument, const boost::shared_ptr<InstrumentLayer>& layer,
                         unsigned position, float velocity, float pan_l, float pan_r, int length, float pitch);
        void Destroy(Note* note);
        bool FactoryHas(Note* note) const;
        ANoteFactory* NoteFactory() const;
        AControlEvent* CreateControlEvent();
        AControlEvent* CreateControlEvent(int track, unsigned controller, float value, unsigned position);
        void Destroy(AControlEvent* event);
        bool FactoryHas(AControlEvent* event) const;

        // Queueing by tick (callers hold the engine lock) and clearing.
        void midi_noteOn(const boost::shared_ptr<Note>& note);
        void midi_noteOff(const boost::shared_ptr<Note>& note);
        void ControlEvent(const boost::shared_ptr<AControlEvent>& event);
        void clearNoteQueue();
        void clearNoteQueueOnTrack(int track);
        void clearControlEventQueue();
        void clearControlEventsOnTrack(int track);
        void clearControlEvents(int controller);
        // Starts or releases the note in the sampler by its instrument's trigger mode.
        static void RenderNoteWithSampler(const boost::shared_ptr<Note>& note, Sampler* sampler);

        // Transport requests; the engine state follows at the next cycle.
        void sequencer_play();
        void sequencer_stop();
        bool sequencer_stopped();
        int StartAudioStreaming();
        int StopAudioStreaming();

        // Pattern position and selection.
        void SetSeekSampleOffset(unsigned frames);
        void setPatternPos();
        void sequencer_setNextPattern(int position, bool, bool);
        // The current patterns become those `patterns` names (the list stays the caller's).
        void setCurrentPatternList(const PatternList& patterns);
        int getSelectedPatternNumber() const;
        int getSelectedInstrumentNumber() const;
        void setSelectedPatternNumber(int number);
        void setSelectedInstrumentNumber(int number);
        PatternList* getCurrentPatternList() const;
        PatternList* getNextPatterns() const;
        int getPatternPos() const;
        int getTickForPosition(int position);
        void setTapTempo(float interval);
        void addRealtimeNote(int instrument, float velocity, float pan_l, float pan_r, float, bool forcePlay);

        // Drivers and devices. Device names travel input first, output second.
        // The devices the next engine built opens first (instead of the default ones); an
        // engine that exists already keeps its devices.
        static void SetFirstDevices(std::string input, std::string output);
        int restartDrivers(std::string input, std::string output);
        int restartDrivers();
        // The drivers on these devices: the result of the start that opened them when they
        // run on them already (with the driver the preferences choose), otherwise that of a
        // restart on them.
        int openDrivers(std::string input, std::string output);
        std::vector<std::string> GetInputDeviceList() const;
        std::vector<std::string> GetOutputDeviceList() const;
        std::vector<uint32_t> GetSupportedSampleRates() const;
        // 0 when the driver took the value, otherwise the failure of its reopen.
        int SetBufferSize(unsigned frames);
        int SetSampleRate(unsigned rate);
        // The devices the driver plays and records on now; empty when it has none.
        std::string GetInputDeviceInUse() const;
        std::string GetOutputDeviceInUse() const;
        AudioOutput* getAudioOutput() const;
        const std::string& InputDeviceName() const { return m_sInputDeviceName; }
        const std::string& OutputDeviceName() const { return m_sOutputDeviceName; }

        // One block driven by a plug-in host.
        int PluginDrive(const void* input, void* output, unsigned long frames);

        // Export state read by the process cycle and the sampler.
        bool IsNrtExportRunning() const { return m_bNrtExportRunning; }

        // Export and recording through the disk writer (VozozuzuExport.cpp). Prepares an
        // export of the engine's output to a WAV file; false, with the failure posted as an
        // engine error, when it cannot be written (a prepared non-realtime export then still
        // runs to its end, writing nothing) or when another export is prepared.
        bool initExportSong(const std::string& fileName, int frameLimit, bool nonRealtime, int channelMode,
                            int bitDepth);
        void startExportSong();
        // Ends the export and, unless told not to (the engine is going), restores the live
        // driver; true when the file was written and now stands under its name. Safe from
        // any thread, also twice.
        bool stopExportSong(bool restartLiveDriver = true);
        // Frames a realtime export has taken so far; 0 otherwise.
        int GetExportFrameCount() const;
        // Whether an export is prepared and not yet stopped.
        bool IsExportPrepared() const;

    private:
        static std::atomic<Vozozuzu*> instance;

        int m_nSavedSongMode = 0;
        bool m_bSavedLoopEnabled = false;
        bool m_bExportIsNonRealtime = true;
        std::atomic<bool> m_bNrtExportRunning{false};
        std::string m_sInputDeviceName;
        std::string m_sOutputDeviceName;
        // The driver choice the drivers were started with on the two names above (empty when
        // they were not), and the result of that start.
        std::string m_sStartedDriver;
        int m_nDriverStartResult = 0;
        float m_fSavedMasterVolume = 1.0f;
        AZozorMetronome m_internalClock;
        std::atomic<AVozozuzuClock*> m_pTickClock{nullptr};
        AObjectPool<ARtIntMessage> m_rtIntMessagePool;
        AObjectPool<ANoteMessage> m_noteMessagePool;
        AGlobals* m_pGlobals = nullptr;
        std::unique_ptr<AEngineWorker> m_worker;
        // Keeps restarts of the drivers and device changes from interleaving.
        mutable std::recursive_mutex m_driverMutex;
        // Set while a prepared export keeps the master volume down.
        bool m_bExportVolumeSaved = false;
    };
}
