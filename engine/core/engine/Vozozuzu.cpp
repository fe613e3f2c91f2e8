/*
 * Implements the engine singleton and the facade most callers use: construction builds the worker
 * and the AGlobals record, publishes the instance, wires the audio engine and effects to the
 * record, prepares the realtime pools and starts the audio drivers last. Most methods forward to
 * AGlobals, the audio output's transport record, the sampler or the current tick clock, adding
 * null checks for a missing output, song or record. Transport, pattern and tempo changes run under
 * SequencerLock, effects setup under EngineLock, and driver and device work under a recursive
 * mutex. Changes the reader should know about are posted to the EventQueue as integer messages.
 */
#include "engine/core/engine/Vozozuzu.h"

#include "engine/core/engine/AEngineWorker.h"
#include "engine/core/engine/AGlobals.h"
#include "engine/core/realtime/ARtAllocator.h"
#include "engine/core/realtime/ARtBlockPool.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/core/realtime/ARtReleaseQueue.h"
#include "engine/core/realtime/EngineLock.h"
#include "engine/core/engine/D2Exception.h"
#include "engine/core/engine/EventQueue.h"
#include "engine/sampler/Sampler.h"
#include "engine/effects/Effects.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentList.h"
#include "engine/model/Note.h"
#include "engine/model/Pattern.h"
#include "engine/model/PatternList.h"
#include "engine/model/PatternListView.h"
#include "engine/model/Song.h"
#include "engine/prefs/Preferences.h"
#include "base/messages/AIntMessage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace D2Urod
{
std::atomic<Vozozuzu*> Vozozuzu::instance{nullptr};

namespace
{
    // Serializes making and deleting the engine; the exit handler only tries it.
    std::mutex gInstanceMutex;
    // The devices the next engine opens first.
    std::mutex gFirstDevicesMutex;
    std::string gFirstInput = "default";
    std::string gFirstOutput = "default";
    // The engine being built on this thread, so that what its construction calls finds it.
    thread_local Vozozuzu* tConstructing = nullptr;

    // Every such event carries an integer message holding -1.
    void PostIntEvent(EventType type)
    {
        EventQueue::get_instance()->push_event(type, AEnvelope(new AIntMessage(-1)));
    }

    // A process that exits with the engine still running (no clean-up on the way out) runs
    // the plug-in libraries' own exit-time destructors, which free their descriptors while
    // the audio thread still uses them. Exit handlers run in reverse order of registration,
    // and plug-in libraries stay loaded once opened: registered again after every engine's
    // plug-in scan (a later engine may open libraries an earlier one never saw), this one
    // stops the audio driver before any of theirs runs.
    void StopAudioAtExit()
    {
        // Whoever holds the lock is making or deleting the engine; waiting could hang the
        // exit.
        std::unique_lock<std::mutex> guard(gInstanceMutex, std::try_to_lock);
        if (!guard.owns_lock())
            return;
        Vozozuzu* engine = Vozozuzu::instance_if_any();
        // A failed or finished construction can leave the record null; then there is nothing to
        // stop.
        if (engine != nullptr && engine->GetGlobals() != nullptr)
            engine->GetGlobals()->audioEngine_stopAudioDrivers();
    }
}

// ---------------------------------------------------------------------------------------
// The engine object

Vozozuzu* Vozozuzu::get_instance()
{
    // Fast path: a published engine is returned without locking.
    Vozozuzu* engine = instance.load(std::memory_order_acquire);
    if (engine != nullptr)
        return engine;
    // Code run during this thread's construction gets the engine being built.
    if (tConstructing != nullptr)
        return tConstructing;
    std::lock_guard<std::mutex> guard(gInstanceMutex);
    // Checked again under the lock, so two threads racing here build only one engine; the
    // constructor publishes itself and rethrows any failure to the caller.
    engine = instance.load(std::memory_order_acquire);
    if (engine == nullptr)
        engine = new Vozozuzu();
    return engine;
}

Vozozuzu* Vozozuzu::instance_if_any()
{
    // Never creates an engine; null when none is published or under construction on this thread.
    Vozozuzu* engine = instance.load(std::memory_order_acquire);
    return engine != nullptr ? engine : tConstructing;
}

void Vozozuzu::delete_instance()
{
    std::lock_guard<std::mutex> guard(gInstanceMutex);
    Vozozuzu* engine = instance.load(std::memory_order_acquire);
    delete engine;
    // Cleared after the delete; the destructor's own compare-exchange has already cleared it when
    // it still pointed there.
    instance.store(nullptr, std::memory_order_release);
}

Vozozuzu::Vozozuzu()
    : m_internalClock(4, 2)
    , m_rtIntMessagePool(kRtIntMessagePoolSize)
    , m_noteMessagePool(kNoteMessagePoolSize)
{
    // A second engine, or a nested construction on the same thread, is refused.
    if (instance.load(std::memory_order_acquire) != nullptr || tConstructing != nullptr)
        throw D2Exception("Vozozuzu audio engine is already running");

    // The internal clock drives ticks until SetTickClock installs another.
    m_pTickClock = &m_internalClock;
    m_bExportIsNonRealtime = true;
    m_bNrtExportRunning = false;
    m_rtIntMessagePool.Init();
    m_noteMessagePool.Init();

    tConstructing = this;
    try
    {
        m_worker.reset(new AEngineWorker());
        m_pGlobals = new AGlobals(this);
        // Published before the audio engine and effects are wired, so these and later steps reach
        // this engine through get_instance.
        instance.store(this, std::memory_order_release);
        AudioEngine::get_instance()->SetGlobals(m_pGlobals);
        Effects::getInstance()->SetGlobals(m_pGlobals);
        // Registered again on every construction, so this handler runs before exit handlers
        // registered by plug-in libraries loaded since.
        std::atexit(&StopAudioAtExit);
        ARtReleaseQueue::Prepare();
        ARtBlockPool::Prepare();
        AudioEngine::get_instance()->get_sampler()->Prepare();
        // The drivers start last, so the audio thread only ever meets a finished engine.
        {
            const std::lock_guard<std::mutex> guard(gFirstDevicesMutex);
            m_sInputDeviceName = gFirstInput;
            m_sOutputDeviceName = gFirstOutput;
            // The chosen devices are taken once; the next engine falls back to "default" unless
            // SetFirstDevices is called again.
            gFirstInput = gFirstOutput = "default";
        }
        // Remembered with the devices so that openDrivers can tell an unchanged request.
        m_sStartedDriver = Preferences::getInstance()->m_sAudioDriver;
        m_nDriverStartResult = m_pGlobals->audioEngine_startAudioDrivers(m_sInputDeviceName, m_sOutputDeviceName);
    }
    catch (...)
    {
        // Every step already taken is undone, so get_instance and a later construction see no
        // engine.
        tConstructing = nullptr;
        if (instance.load() == this)
            instance.store(nullptr);
        delete m_pGlobals;
        m_pGlobals = nullptr;
        m_worker.reset();
        throw;
    }
    tConstructing = nullptr;
}

Vozozuzu::~Vozozuzu()
{
    if (m_pGlobals != nullptr)
    {
        // Transport stops before the record goes, since stopping needs the output the record
        // holds.
        sequencer_stop();
        if (m_pGlobals->m_state == kEngineStatePlaying)
            m_pGlobals->audioEngine_stop(false);
        // The song the engine holds goes with it; the record deletes one it still keeps
        // (set while no driver ran).
        removeSong().reset();
        delete m_pGlobals;
        m_pGlobals = nullptr;
    }
    // Both shared singletons are emptied here, not freed.
    AudioEngine::delete_instance();
    EventQueue::delete_instance();
    // Last: what the audio thread handed over before it stopped is dropped now.
    m_worker.reset();
    Vozozuzu* self = this;
    // Only clears the published pointer if it still names this engine.
    instance.compare_exchange_strong(self, nullptr);
}

void Vozozuzu::WaitForEngineToStart()
{
    for (;;)
    {
        {
            SequencerLock lock("Vozozuzu::WaitForEngineToStart");
            // Polls every 100 microseconds until both main outputs exist; without them it never
            // returns.
            if (m_pGlobals->m_pMainOut_L != nullptr && m_pGlobals->m_pMainOut_R != nullptr)
                return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

std::unique_ptr<Song> Vozozuzu::setSong(std::unique_ptr<Song> song)
{
    return m_pGlobals->audioEngine_setSong(std::move(song));
}

std::unique_ptr<Song> Vozozuzu::removeSong()
{
    return m_pGlobals->audioEngine_removeSong();
}

void Vozozuzu::raiseError(unsigned code)
{
    m_pGlobals->audioEngine_raiseError(code);
}

int Vozozuzu::getState() const
{
    // A missing record, as during a failed construction or after the destructor, reads as
    // uninitialized.
    return m_pGlobals != nullptr ? m_pGlobals->m_state.load() : kEngineStateUninitialized;
}

Song* Vozozuzu::getSong() const
{
    return m_pGlobals != nullptr ? m_pGlobals->m_pSong.load() : nullptr;
}

ARtIntMessage* Vozozuzu::CreateRtIntMessage(int value)
{
    // Null when the pool is exhausted; the message is tied to its pool so that it returns there.
    ARtIntMessage* message = m_rtIntMessagePool.Create();
    if (message == nullptr)
        return nullptr;
    message->SetPool(&m_rtIntMessagePool);
    message->SetIntValue(value);
    return message;
}

ANoteMessage* Vozozuzu::CreateNoteMessage(const boost::shared_ptr<Note>& note)
{
    ANoteMessage* message = m_noteMessagePool.Create();
    if (message == nullptr)
        return nullptr;
    message->SetPool(&m_noteMessagePool);
    message->SetNote(note);
    return message;
}

// ---------------------------------------------------------------------------------------
// Ticks, frames and tempo

int Vozozuzu::getTick(bool bufferEnd) const
{
    return m_pGlobals->getTick(bufferEnd);
}

double Vozozuzu::getSampleForTick(unsigned tick) const
{
    return m_pGlobals->getSampleForTick(tick);
}

int Vozozuzu::getRealtimeTickPosition() const
{
    return m_pGlobals->getRealtimeTickPosition();
}

int Vozozuzu::getTickPosition() const
{
    return m_pGlobals->m_nTickPosition;
}

float Vozozuzu::getFramesPerTick() const
{
    AudioOutput* output = getAudioOutput();
    // The transport keeps double precision; this narrows it to float.
    return output != nullptr ? static_cast<float>(output->m_transport.m_nTickSize.load()) : 0.0f;
}

int Vozozuzu::getFramesPerBlock() const
{
    AudioOutput* output = getAudioOutput();
    return output != nullptr ? output->m_transport.m_nFramesPerBlock.load() : 0;
}

int Vozozuzu::getSampleRate() const
{
    AudioOutput* output = getAudioOutput();
    return output != nullptr ? static_cast<int>(output->getSampleRate()) : 0;
}

uint64_t Vozozuzu::getTotalFrames() const
{
    AudioOutput* output = getAudioOutput();
    return output != nullptr ? static_cast<uint64_t>(output->m_transport.m_nFrames) : 0;
}

uint64_t Vozozuzu::GetStillFrames() const
{
    return m_pGlobals != nullptr ? m_pGlobals->m_nStillFrames.load(std::memory_order_relaxed) : 0;
}

double Vozozuzu::GetOutputLatency() const
{
    return m_pGlobals != nullptr ? m_pGlobals->m_fOutputLatency.load(std::memory_order_relaxed) : 0.0;
}

int Vozozuzu::getRealtimeFrames() const
{
    return m_pGlobals != nullptr ? static_cast<int>(m_pGlobals->m_nRealtimeFrames.load()) : 0;
}

float Vozozuzu::GetBpm() const
{
    AudioOutput* output = getAudioOutput();
    // With no output, 1.0 is reported rather than zero.
    return output != nullptr ? output->m_transport.m_nBPM.load() : 1.0f;
}

void Vozozuzu::setBPM(float bpm)
{
    AudioOutput* output = getAudioOutput();
    if (output == nullptr || getSong() == nullptr)
        return;
    // The tempo is stored as pending; only a stopped transport applies it here, while a rolling
    // one leaves it stored.
    m_pGlobals->m_fPendingBpm = bpm;
    if (output->Stopped())
        m_pGlobals->audioEngine_process_DoCachedBpmChange();
}

void Vozozuzu::SetBpmAtTick(float bpm, int tick)
{
    m_pGlobals->ChangeTempoAtTick(bpm, tick);
}

int Vozozuzu::GetPpq() const
{
    Song* song = getSong();
    // A song's resolution wins over the tick clock's.
    return song != nullptr ? song->m_nResolution.load() : m_pTickClock.load()->GetPpq();
}

void Vozozuzu::SetPpq(int ppq)
{
    m_pTickClock.load()->SetPpq(ppq);
    Song* song = getSong();
    if (song == nullptr)
        return;
    SequencerLock lock("Vozozuzu::SetPpq");
    song->m_nResolution = ppq;
    // A negative pending tempo means none is waiting; the song's tempo is then set again through
    // setBPM.
    if (m_pGlobals->m_fPendingBpm < 0.0f)
        setBPM(song->m_fBPM);
}

int Vozozuzu::GetTicksPerBeat()
{
    return m_pTickClock.load()->GetTicksPerBeat();
}

void Vozozuzu::SetBeatsPerMeasure(int beats)
{
    m_pTickClock.load()->SetBeatsPerMeasure(beats);
}

void Vozozuzu::SetMeterDenominator(int denominator)
{
    m_pTickClock.load()->SetMeterDenominator(denominator);
}

void Vozozuzu::StartBarInMeter(int beats, int denominator, int tick)
{
    m_pTickClock.load()->StartBarInMeter(beats, denominator, tick);
}

void Vozozuzu::StartMetronome(bool allowVariableMeter)
{
    m_pTickClock.load()->Start(allowVariableMeter);
}

void Vozozuzu::StopMetronome()
{
    m_pTickClock.load()->Stop();
}

void Vozozuzu::Seek(int tick)
{
    m_pTickClock.load()->Seek(tick);
}

AVozozuzuClock::BeatType Vozozuzu::HandleTick()
{
    return m_pTickClock.load()->HandleTick();
}

void Vozozuzu::SetMetronomePreRoll(int bars)
{
    m_pTickClock.load()->SetPreRoll(bars);
}

int Vozozuzu::GetMetronomeTick()
{
    return m_pTickClock.load()->GetMetronomeTick();
}

bool Vozozuzu::SetTickClock(AVozozuzuClock* clock)
{
    // A null clock is rejected and the current one stays.
    if (clock == nullptr)
        return false;
    SequencerLock lock("Vozozuzu::SetTickClock");
    AVozozuzuClock* old = m_pTickClock;
    bool allowVariableMeter = false;
    if (old != nullptr)
    {
        old->Stop();
        // The meter, resolution and variable-meter setting carry over, so the new clock keeps the
        // old clock's meter and resolution.
        clock->SetBeatsPerMeasure(old->GetBeatsPerMeasure());
        clock->SetMeterDenominator(old->GetMeterDenominator());
        clock->SetPpq(GetPpq());
        allowVariableMeter = old->AllowVariableMeter();
    }
    m_pTickClock = clock;
    clock->Start(allowVariableMeter);
    return true;
}

bool Vozozuzu::UseInternalTickClock()
{
    return SetTickClock(&m_internalClock);
}

void Vozozuzu::NotifyOnBeatType(AVozozuzuClock::BeatType type)
{
    m_pGlobals->m_nNotifyOnBeatType = type;
}

// ---------------------------------------------------------------------------------------
// Levels and meters

float Vozozuzu::getMasterPeak_L() const
{
    return m_pGlobals->m_fMasterPeak_L;
}

float Vozozuzu::getMasterPeak_R() const
{
    return m_pGlobals->m_fMasterPeak_R;
}

void Vozozuzu::setMasterPeak_L(float value)
{
    m_pGlobals->m_fMasterPeak_L = value;
}

void Vozozuzu::setMasterPeak_R(float value)
{
    m_pGlobals->m_fMasterPeak_R = value;
}

float Vozozuzu::getRms_L() const
{
    return m_pGlobals->m_fRms_L;
}

float Vozozuzu::getRms_R() const
{
    return m_pGlobals->m_fRms_R;
}

float Vozozuzu::getProcessTime() const
{
    return m_pGlobals->m_fProcessTime;
}

float Vozozuzu::getMaxProcessTime() const
{
    return m_pGlobals->m_fMaxProcessTime;
}

void Vozozuzu::getLadspaFXPeak(int bus, float* left, float* right) const
{
    // An out-of-range bus leaves both outputs untouched; null output pointers are skipped.
    if (bus < 0 || bus >= Effects::kBusCount)
        return;
    if (left != nullptr)
        *left = m_pGlobals->m_fLadspaFXPeak_L[bus];
    if (right != nullptr)
        *right = m_pGlobals->m_fLadspaFXPeak_R[bus];
}

void Vozozuzu::setLadspaFXPeak(int bus, float left, float right)
{
    if (bus < 0 || bus >= Effects::kBusCount)
        return;
    m_pGlobals->m_fLadspaFXPeak_L[bus] = left;
    m_pGlobals->m_fLadspaFXPeak_R[bus] = right;
}

float Vozozuzu::InputPan()
{
    return AudioEngine::get_instance()->get_sampler()->InputPan();
}

void Vozozuzu::SetInputPan(float pan)
{
    AudioEngine::get_instance()->get_sampler()->SetInputPan(pan);
}

int Vozozuzu::InputConfiguration()
{
    return AudioEngine::get_instance()->get_sampler()->InputConfiguration();
}

void Vozozuzu::SetInputConfiguration(int configuration)
{
    AudioEngine::get_instance()->get_sampler()->SetInputConfiguration(configuration);
}

float Vozozuzu::InputGain()
{
    return AudioEngine::get_instance()->get_sampler()->InputGain();
}

void Vozozuzu::SetInputGain(float gain)
{
    AudioEngine::get_instance()->get_sampler()->SetInputGain(gain);
}

float Vozozuzu::MasterVolume()
{
    return AudioEngine::get_instance()->get_sampler()->MasterVolume();
}

void Vozozuzu::SetMasterVolume(float volume)
{
    AudioEngine::get_instance()->get_sampler()->SetMasterVolume(volume);
}

void Vozozuzu::SetGlobalPitchBend(float value)
{
    AudioEngine::get_instance()->get_sampler()->SetGlobalPitchBend(value);
}

void Vozozuzu::restartLadspaFX()
{
    EngineLock lock("Vozozuzu::restartLadspaFX");
    AudioOutput* output = getAudioOutput();
    // Effects are set up again for the current buffer size; without an output nothing happens.
    if (output != nullptr)
        m_pGlobals->audioEngine_setupLadspaFX(output->getBufferSize(), false);
}

// ---------------------------------------------------------------------------------------
// Pools

Note* Vozozuzu::CreateNote()
{
    // Taken from the pool only; null when it is dry.
    return m_pGlobals->m_notePool.Create();
}

Note* Vozozuzu::CreateNote(const boost::shared_ptr<Instrument>& instrument, const boost::shared_ptr<InstrumentLayer>& layer,
                           unsigned position, float velocity, float pan_l, float pan_r, int length, float pitch)
{
    Note* note = m_pGlobals->m_notePool.Create();
    // Only the audio thread must do without when the pool is dry: any other may allocate, so
    // a live note, and above all the release of one, is never lost to a busy pool.
    if (note == nullptr && !AudioEngine::IsAudioThread())
        note = new Note();
    if (note != nullptr)
        note->Init(instrument, layer, position, velocity, pan_l, pan_r, length, pitch);
    return note;
}

void Vozozuzu::Destroy(Note* note)
{
    m_pGlobals->m_notePool.Destroy(note);
}

bool Vozozuzu::FactoryHas(Note* note) const
{
    return m_pGlobals->m_notePool.Has(note);
}

ANoteFactory* Vozozuzu::NoteFactory() const
{
    return &m_pGlobals->m_notePool;
}

AControlEvent* Vozozuzu::CreateControlEvent()
{
    return m_pGlobals->Create();
}

AControlEvent* Vozozuzu::CreateControlEvent(int track, unsigned controller, float value, unsigned position)
{
    // Null when the pool is dry; only a created event is initialized.
    AControlEvent* event = m_pGlobals->Create();
    if (event != nullptr)
        event->Init(track, controller, value, position);
    return event;
}

void Vozozuzu::Destroy(AControlEvent* event)
{
    m_pGlobals->Destroy(event);
}

bool Vozozuzu::FactoryHas(AControlEvent* event) const
{
    return m_pGlobals->Has(event);
}

// ---------------------------------------------------------------------------------------
// Queueing and clearing

void Vozozuzu::midi_noteOn(const boost::shared_ptr<Note>& note)
{
    m_pGlobals->audioEngine_noteOn(note);
}

void Vozozuzu::midi_noteOff(const boost::shared_ptr<Note>& note)
{
    m_pGlobals->audioEngine_noteOff(note);
}

void Vozozuzu::ControlEvent(const boost::shared_ptr<AControlEvent>& event)
{
    m_pGlobals->audioEngine_controlEvent(event);
}

void Vozozuzu::clearNoteQueue()
{
    // -1 takes the place of a track index, so no single track is named.
    m_pGlobals->audioEngine_clearNoteQueue(-1);
}

void Vozozuzu::clearNoteQueueOnTrack(int track)
{
    m_pGlobals->audioEngine_clearNoteQueue(track);
}

void Vozozuzu::clearControlEventQueue()
{
    m_pGlobals->audioEngine_clearControlEvents();
}

void Vozozuzu::clearControlEventsOnTrack(int track)
{
    m_pGlobals->audioEngine_clearControlEventsOnTrack(track);
}

void Vozozuzu::clearControlEvents(int controller)
{
    m_pGlobals->audioEngine_clearControlEvents(controller);
}

void Vozozuzu::RenderNoteWithSampler(const boost::shared_ptr<Note>& note, Sampler* sampler)
{
    if (!note || sampler == nullptr || !note->get_instrument())
        return;
    // A note with zero velocity counts as a release rather than a new sound.
    const bool silent = note->get_velocity() == 0.0f;
    switch (note->get_instrument()->get_trigger_mode())
    {
        case Instrument::kTriggerRetrigger:
            // Retrigger: a sounding note stops any earlier sound of the instrument before starting
            // again; a silent one is ignored.
            if (!silent)
            {
                sampler->note_off(note, true);
                sampler->note_on(note);
            }
            break;
        case Instrument::kTriggerOneShot:
            // One-shot: only starts, so a silent note does nothing and a sounding note runs out on
            // its own.
            if (!silent)
                sampler->note_on(note);
            break;
        case Instrument::kTriggerGate:
        case Instrument::kTriggerOneShotGate:
            if (silent)
            {
                // Gate modes: a silent note ends the sound only when its length is -1, the length
                // given to notes created in addRealtimeNote; a sounding one restarts like
                // retrigger.
                if (note->get_lenght() == -1)
                    sampler->note_off(note, true);
            }
            else
            {
                sampler->note_off(note, true);
                sampler->note_on(note);
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------
// Transport requests

void Vozozuzu::sequencer_play()
{
    Song* song = getSong();
    if (song == nullptr)
        return;
    SequencerLock lock("Vozozuzu::sequencer_play");
    // Pattern mode relocates the output to the metronome's tick before play starts.
    if (song->get_mode() == Song::PATTERN_MODE)
        setPatternPos();
    if (AudioOutput* output = getAudioOutput())
        output->play();
}

void Vozozuzu::sequencer_stop()
{
    SequencerLock lock("Vozozuzu::sequencer_stop");
    if (AudioOutput* output = getAudioOutput())
        output->stop();
}

bool Vozozuzu::sequencer_stopped()
{
    AudioOutput* output = getAudioOutput();
    // No output counts as stopped.
    return output == nullptr || output->Stopped();
}

int Vozozuzu::StartAudioStreaming()
{
    AudioOutput* output = getAudioOutput();
    // Without an output, starting reports 1 and stopping 0.
    return output != nullptr ? output->StartStream() : 1;
}

int Vozozuzu::StopAudioStreaming()
{
    AudioOutput* output = getAudioOutput();
    return output != nullptr ? output->StopStream() : 0;
}

// ---------------------------------------------------------------------------------------
// Pattern position and selection

void Vozozuzu::SetSeekSampleOffset(unsigned frames)
{
    m_pGlobals->m_nSeekSampleOffset = frames;
}

void Vozozuzu::setPatternPos()
{
    SequencerLock lock("Vozozuzu::setPatternPos");
    AudioOutput* output = getAudioOutput();
    if (output == nullptr)
        return;
    int tick = m_pTickClock.load()->GetMetronomeTick();
    // A non-zero tick moves one ahead; tick 0 stays. With tick 47 and a tick size of 100.5, tick
    // 48 gives frame 4824 plus the seek offset.
    if (tick != 0)
        tick += 1;
    const unsigned long frame =
        static_cast<unsigned long>(static_cast<double>(tick) * output->m_transport.m_nTickSize) + m_pGlobals->m_nSeekSampleOffset;
    output->locate(frame);
    // The seek offset applies to one relocation only.
    m_pGlobals->m_nSeekSampleOffset = 0;
    // Recorded as one before the tick located to.
    m_pGlobals->m_nLastTick = tick - 1;
}

void Vozozuzu::sequencer_setNextPattern(int position, bool, bool)
{
    SequencerLock lock("Vozozuzu::sequencer_setNextPattern");
    PatternList* next = m_pGlobals->m_pNextPatterns.get();
    if (next == nullptr)
        return;
    Song* song = getSong();
    PatternList* patterns = song != nullptr ? song->get_pattern_list() : nullptr;
    if (song != nullptr && song->get_mode() == Song::PATTERN_MODE && patterns != nullptr && position >= 0
        && static_cast<unsigned>(position) < patterns->get_size())
    {
        Pattern* pattern = patterns->get(position);
        // Toggles membership: a pattern already queued is removed, any other is added.
        if (next->del(pattern) == nullptr)
            next->add(pattern);
        return;
    }
    // Outside pattern mode, or for a position out of range, every queued pattern is dropped.
    next->clear();
}

void Vozozuzu::setCurrentPatternList(const PatternList& patterns)
{
    {
        SequencerLock lock("Vozozuzu::setCurrentPatternList");
        if (PatternListView* current = m_pGlobals->m_pCurrentPatternList.get())
        {
            // Assigning a list to itself is skipped.
            if (current != &patterns)
                current->assign(patterns);
        }
    }
    // Posted after the lock is released, even when there was no current list to change.
    PostIntEvent(kEventPatternChanged);
}

int Vozozuzu::getSelectedPatternNumber() const
{
    return m_pGlobals->m_nSelectedPatternNumber;
}

int Vozozuzu::getSelectedInstrumentNumber() const
{
    return m_pGlobals->m_nSelectedInstrumentNumber;
}

void Vozozuzu::setSelectedPatternNumber(int number)
{
    // The event is posted only when the number actually changes.
    if (m_pGlobals->m_nSelectedPatternNumber.exchange(number) != number)
        PostIntEvent(kEventSelectedPatternChanged);
}

void Vozozuzu::setSelectedInstrumentNumber(int number)
{
    if (m_pGlobals->m_nSelectedInstrumentNumber.exchange(number) != number)
        PostIntEvent(kEventSelectedInstrumentChanged);
}

PatternList* Vozozuzu::getCurrentPatternList() const
{
    return m_pGlobals->m_pCurrentPatternList.get();
}

PatternList* Vozozuzu::getNextPatterns() const
{
    return m_pGlobals->m_pNextPatterns.get();
}

int Vozozuzu::getPatternPos() const
{
    return m_pGlobals->m_nPatternPos;
}

int Vozozuzu::getTickForPosition(int position)
{
    Song* song = getSong();
    std::vector<PatternList*>* sequence = song != nullptr ? song->get_pattern_group_vector() : nullptr;
    const int count = sequence != nullptr ? static_cast<int>(sequence->size()) : 0;
    // No song, no groups or a negative position gives -1.
    if (count == 0 || position < 0)
        return -1;
    if (position >= count)
    {
        if (!song->is_loop_enabled())
            return -1;
        // Past the end, looping wraps: with 4 groups, position 9 becomes 1; without looping the
        // answer is -1.
        position %= count;
    }
    // Lengths as the cycle plays them, summed in 64 bits; a sum beyond the tick range stays
    // at its end.
    int64_t ticks = 0;
    for (int i = 0; i < position; ++i)
        ticks += GroupLength((*sequence)[i]);
    return static_cast<int>(std::min<int64_t>(ticks, INT32_MAX));
}

void Vozozuzu::setTapTempo(float interval)
{
    if (interval <= 0.0f)
        return;
    SequencerLock lock("Vozozuzu::setTapTempo");
    // Static, so the history is shared by every engine in the process and survives each one.
    static float history[8] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    const float bpm = 60000.0f / interval;
    // The first tap, or one more than 20 BPM away from the last average, refills the history with
    // the new tempo. A 500 ms interval gives 120 BPM.
    if (std::fabs(bpm - history[7]) > 20.0f || history[7] == -1.0f)
    {
        for (float& value : history)
            value = bpm;
    }
    float sum = bpm;
    for (float value : history)
        sum += value;
    // The new tempo and the eight stored values average over nine: history all 120 and a 480 ms
    // tap (125 BPM) give 1085 / 9, about 120.56.
    const float tempo = sum / 9.0f;
    for (int i = 0; i < 7; ++i)
        history[i] = history[i + 1];
    history[7] = tempo;
    setBPM(tempo);
}

void Vozozuzu::addRealtimeNote(int instrumentIndex, float velocity, float pan_l, float pan_r, float, bool forcePlay)
{
    Preferences* preferences = Preferences::getInstance();
    const int base = preferences->isPatternEditorUsingTriplets() ? 3 : 4;
    const int resolution = preferences->getPatternEditorGridResolution();
    // Ticks per grid step: base 4 and resolution 8 give 768 / 32 = 24; a non-positive product
    // turns quantizing off.
    const int step = base * resolution > 0 ? 768 / (base * resolution) : 0;

    SequencerLock lock("Vozozuzu::addRealtimeNote");
    Song* song = getSong();
    InstrumentList* instruments = song != nullptr ? song->get_instrument_list() : nullptr;
    if (instruments == nullptr || instrumentIndex < 0 || static_cast<unsigned>(instrumentIndex) >= instruments->get_size())
        return;

    int position = getTickPosition();
    const int now = getRealtimeTickPosition();
    if (step > 0 && preferences->getQuantizeEvents())
    {
        // Rounds to the nearest step: with step 24, position 35 becomes 24.
        int quantized = static_cast<int>(std::lround(static_cast<double>(position) / step)) * step;
        // A quantized position of 192 wraps to 0.
        if (quantized == 192)
            quantized = 0;
        position = quantized;
    }

    Pattern* target = nullptr;
    const int selected = getSelectedPatternNumber();
    PatternList* patterns = song->get_pattern_list();
    if (patterns != nullptr && selected >= 0 && static_cast<unsigned>(selected) < patterns->get_size())
        target = patterns->get(selected);
    boost::shared_ptr<Instrument> instrument = instruments->get(static_cast<unsigned>(instrumentIndex));

    // A note is recorded only while playing, into the selected pattern, and only if no note of
    // this instrument already sits at that position.
    bool hear = false;
    if (target != nullptr && getState() == kEngineStatePlaying)
    {
        bool present = false;
        auto range = target->note_map.equal_range(position);
        for (auto it = range.first; it != range.second; ++it)
        {
            if (it->second && it->second->get_instrument() == instrument)
                present = true;
        }
        if (!present)
        {
            if (preferences->getRecordEvents())
            {
                Note* recorded = CreateNote(instrument, boost::shared_ptr<InstrumentLayer>(), static_cast<unsigned>(position),
                                            velocity, pan_l, pan_r, -1, 0.0f);
                if (recorded != nullptr)
                {
                    target->note_map.insert(std::make_pair(position, boost::shared_ptr<Note>(recorded, ADeleteNote())));
                    song->m_bIsModified = true;
                    PostIntEvent(kEventPatternModified);
                }
                // A recorded note is heard now only when playback has reached its position; one
                // quantized ahead is left to play from the pattern.
                hear = preferences->getHearNewNotes() && getTickPosition() >= position;
            }
            else
                hear = preferences->getHearNewNotes();
        }
    }
    else
        hear = preferences->getHearNewNotes();

    // The heard note is placed at the realtime tick, not the quantized one, and its control block
    // comes from the realtime allocator.
    if ((hear || forcePlay) && instrument)
    {
        Note* note = CreateNote(instrument, boost::shared_ptr<InstrumentLayer>(), static_cast<unsigned>(now), velocity, pan_l,
                                pan_r, -1, 0.0f);
        if (note != nullptr)
            midi_noteOn(boost::shared_ptr<Note>(note, ADeleteNote(), ARtAllocator<Note>()));
    }
}

// ---------------------------------------------------------------------------------------
// Drivers and devices

void Vozozuzu::SetFirstDevices(std::string input, std::string output)
{
    // Ignored while an engine exists; the next constructor consumes the stored names.
    if (instance.load(std::memory_order_acquire) != nullptr)
        return;
    const std::lock_guard<std::mutex> guard(gFirstDevicesMutex);
    gFirstInput = input;
    gFirstOutput = output;
}

int Vozozuzu::restartDrivers(std::string input, std::string output)
{
    // Recursive because openDrivers calls this while holding the same mutex.
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    m_sInputDeviceName = input;
    m_sOutputDeviceName = output;
    m_pGlobals->audioEngine_stopAudioDrivers();
    m_sStartedDriver = Preferences::getInstance()->m_sAudioDriver;
    m_nDriverStartResult = m_pGlobals->audioEngine_startAudioDrivers(input, output);
    return m_nDriverStartResult;
}

int Vozozuzu::restartDrivers()
{
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    // Forgetting the started driver makes the next openDrivers restart whatever it is asked for.
    m_sStartedDriver.clear();
    m_pGlobals->audioEngine_restartAudioDrivers();
    return 0;
}

int Vozozuzu::openDrivers(std::string input, std::string output)
{
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    // Every close of a device costs: a sound server may still be dropping another client.
    if (!m_sStartedDriver.empty() && m_sStartedDriver == Preferences::getInstance()->m_sAudioDriver
        && input == m_sInputDeviceName && output == m_sOutputDeviceName)
        return m_nDriverStartResult;
    return restartDrivers(input, output);
}

std::vector<std::string> Vozozuzu::GetInputDeviceList() const
{
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    return m_pGlobals->audioEngine_getInputDeviceList();
}

std::vector<std::string> Vozozuzu::GetOutputDeviceList() const
{
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    return m_pGlobals->audioEngine_getOutputDeviceList();
}

std::vector<uint32_t> Vozozuzu::GetSupportedSampleRates() const
{
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    return m_pGlobals->audioEngine_getSupportedSampleRates();
}

int Vozozuzu::SetBufferSize(unsigned frames)
{
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    return m_pGlobals->audioEngine_setBufferSize(frames);
}

int Vozozuzu::SetSampleRate(unsigned rate)
{
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    return m_pGlobals->audioEngine_setSampleRate(rate);
}

std::string Vozozuzu::GetInputDeviceInUse() const
{
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    AudioOutput* output = getAudioOutput();
    return output != nullptr ? output->GetInputDeviceInUse() : std::string();
}

std::string Vozozuzu::GetOutputDeviceInUse() const
{
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    AudioOutput* output = getAudioOutput();
    return output != nullptr ? output->GetOutputDeviceInUse() : std::string();
}

AudioOutput* Vozozuzu::getAudioOutput() const
{
    // Null while no record exists, which every forwarding method above checks through this call.
    return m_pGlobals != nullptr ? m_pGlobals->m_pAudioOutput.load() : nullptr;
}

int Vozozuzu::PluginDrive(const void* input, void* output, unsigned long frames)
{
    // Forwards the caller's buffers and frame count to the record's plug-in drive.
    return m_pGlobals->audioEngine_pluginDrive(input, output, frames);
}
}
