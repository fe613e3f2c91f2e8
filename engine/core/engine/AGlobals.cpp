/*
 * Engine state and its process cycle. States climb from uninitialized through initialized
 * (audioEngine_init) and prepared or ready (drivers started without or with a song) to playing.
 * They fall back by stop, driver stop and destroy, with other threads changing them under
 * EngineLock. Each driver buffer enters audioEngine_process, which tries the engine lock and runs
 * one cycle: waiting voice operations, transport, buffer clearing, the tick walk that makes
 * pattern, click and pending notes due, playing of the due notes, the sampler and the effect
 * buses. Pools and reserved vectors keep the cycle from allocating, and shares it drops go to the
 * worker through ARtReleaseQueue.
 */
#include "engine/core/engine/AGlobals.h"
#include "engine/core/facade/AEngineHost.h"

#include "engine/sampler/ADSR.h"
#include "engine/drivers/APluginDriver.h"
#include "engine/drivers/AlsaAudioDriver.h"
#include "engine/core/realtime/ARtAllocator.h"
#include "engine/core/realtime/ARtDiagnostics.h"
#include "engine/core/realtime/ARtReleaseQueue.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/core/realtime/EngineLock.h"
#include "engine/drivers/CoreAudioDriver.h"
#include "engine/drivers/DiskWriterDriver.h"
#include "engine/core/realtime/EngineTime.h"
#include "engine/core/engine/EventQueue.h"
#include "engine/drivers/FakeDriver.h"
#include "engine/drivers/JackOutput.h"
#include "engine/drivers/NullDriver.h"
#include "engine/drivers/OssDriver.h"
#include "engine/drivers/PortAudioDriver.h"
#include "engine/samples/Sample.h"
#include "engine/sampler/Sampler.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/effects/Effects.h"
#include "engine/effects/LadspaFX.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/Note.h"
#include "engine/model/Pattern.h"
#include "engine/model/PatternList.h"
#include "engine/model/PatternListView.h"
#include "engine/model/Song.h"
#include "engine/prefs/Preferences.h"
#include "base/messages/AErrorMessage.h"
#include "base/errors/ATandorException.h"
#include "base/files/ASampleFile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace D2Urod
{
namespace
{
    // The holder name the process cycle records when it gets the engine lock, shown in the waiting
    // messages of other threads.
    const char* const kProcessLockName = "audioEngine_process";

    // Shared notes made on the audio thread take their share counts from ARtBlockPool.
    AGlobals::NotePtr ShareNote(Note* note)
    {
        return AGlobals::NotePtr(note, ADeleteNote(), ARtAllocator<Note>());
    }

    struct DeleteMessage
    {
        void operator()(const AMessage* message) const { delete message; }
    };

    // A small generator of the calling thread's own (xorshift), seeded from the time and
    // the thread: no lock, unlike the C library's rand.
    uint32_t NextRandom()
    {
        // Zero means the thread has not seeded yet.
        thread_local uint32_t state = 0;
        if (state == 0)
        {
            const auto seed = static_cast<uint64_t>(std::time(nullptr)) ^ reinterpret_cast<uintptr_t>(&state);
            // The low bit is forced on, as xorshift started from zero stays zero.
            state = static_cast<uint32_t>(seed ^ (seed >> 32)) | 1u;
        }
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // Uniform in -1 .. 1.
    float RandomUnit()
    {
        // The top 24 bits give 0 to 16777215; dividing by 8388608 and subtracting 1 maps them to
        // -1 up to just under 1, e.g. 0 gives -1 and 8388608 gives 0.
        return static_cast<float>(NextRandom() >> 8) / 8388608.0f - 1.0f;
    }

    void Zero(float* buffer, unsigned frames)
    {
        if (buffer != nullptr && frames > 0)
            std::memset(buffer, 0, frames * sizeof(float));
    }

    // A value that is not a finite number (a plug-in gone wrong) becomes silence, so it
    // neither reaches the device nor the state of a later effect.
    void KeepFinite(float* buffer, unsigned frames)
    {
        if (buffer == nullptr)
            return;
        for (unsigned i = 0; i < frames; ++i)
        {
            if (!std::isfinite(buffer[i]))
                buffer[i] = 0.0f;
        }
    }

    bool IsPlayingOrReady(int state)
    {
        return state == kEngineStateReady || state == kEngineStatePlaying;
    }

    // Whether the driver runs the process cycle: the silent one never does, a PortAudio one
    // only while its stream runs; the others run it on their own or their caller's thread.
    bool RunsCycles(AudioOutput* driver)
    {
        // Drivers are told apart by their class name.
        if (driver == nullptr || driver->get_class_name() == "NullDriver")
            return false;
        if (driver->get_class_name() == "PortAudioDriver")
            return static_cast<PortAudioDriver*>(driver)->IsRunning();
        return true;
    }

    // Appends the patterns of `source` to `target`, as many as it has room for, so the
    // audio thread never makes the list grow.
    void AppendPatterns(PatternList* target, const PatternList* source)
    {
        // Patterns beyond the target's capacity are left out without notice.
        for (unsigned i = 0; i < source->get_size() && target->get_size() < target->capacity(); ++i)
            target->add(source->get(static_cast<int>(i)));
    }
}

int GroupLength(const PatternList* group)
{
    // A group's length is that of its first pattern; a null or empty group, or a length of 0 or
    // above Pattern::kMaxLength, counts as 192 ticks.
    const Pattern* first = group != nullptr ? group->get(0) : nullptr;
    const unsigned length = first != nullptr ? first->get_lenght() : 192u;
    return length > 0 && length <= Pattern::kMaxLength ? static_cast<int>(length) : 192;
}

// Normal deviate by the polar method: pairs are drawn until they fall inside the unit circle and
// off the origin, where the logarithm would fail. The result has mean 0.5 and the given standard
// deviation, so callers subtract 0.5 to centre it on zero.
float getGaussian(float deviation)
{
    float x1;
    float x2;
    float w;
    do
    {
        x1 = RandomUnit();
        x2 = RandomUnit();
        w = x1 * x1 + x2 * x2;
    } while (w >= 1.0f || w == 0.0f);
    w = std::sqrt(-2.0f * std::log(w) / w);
    return x1 * w * deviation + 0.5f;
}

bool CompareSharedControlEvents(const boost::shared_ptr<AControlEvent>& a, const boost::shared_ptr<AControlEvent>& b)
{
    // A null on either side compares as not less.
    if (!a || !b)
        return false;
    return *a < *b;
}

// The order is reversed so that the heap functions below keep the note with the smallest position
// at the front.
bool AGlobals::IsNoteLater(const NotePtr& a, const NotePtr& b)
{
    if (!a || !b)
        return false;
    return a->get_position() > b->get_position();
}

// The base class pools control events and m_notePool pools notes; the main outputs start on the
// silence buffer so they point at valid memory before any driver exists.
AGlobals::AGlobals(Vozozuzu* owner)
    : AObjectPool<AControlEvent>(kControlEventPoolSize)
    , m_notePool(kNotePoolSize)
    , m_pMainOut_L(m_silenceBuffer)
    , m_pMainOut_R(m_silenceBuffer)
    , m_pOwner(owner)
{
    // Room for every pooled note and event, twice over, so the audio thread's queue work
    // allocates nothing.
    m_dueNotes.reserve(2 * kNotePoolSize);
    m_noteQueue.reserve(2 * kNotePoolSize);
    m_controlEventQueue.reserve(2 * kControlEventPoolSize);
    m_dueControlEvents.reserve(2 * kControlEventPoolSize);
    // Variables are reset first; audioEngine_init then builds the pattern lists and the metronome
    // and ends in the initialized state.
    InitializeVars();
    audioEngine_init();
}

AGlobals::~AGlobals()
{
    // Drivers stop first, so no cycle runs during teardown; stopping a driver sets the state back
    // to initialized, the only state in which audioEngine_destroy acts.
    audioEngine_stopAudioDrivers();
    audioEngine_destroy();
    m_dueControlEvents.clear();
    m_controlEventQueue.clear();
    m_noteQueue.clear();
    m_dueNotes.clear();
    // The pool is flushed only after every queue has handed its shares on.
    m_notePool.FlushPool();
    m_pCurrentPatternList.reset();
    m_pNextPatterns.reset();
    // A song still held goes with the engine.
    m_pSong = nullptr;
    m_song.reset();
}

void AGlobals::InitializeVars()
{
    // Values of -1 below mean none: no pending tempo, no pattern start and no tick handled yet.
    m_fMasterPeak_L = 0.0f;
    m_fMasterPeak_R = 0.0f;
    m_fRms_L = 0.0f;
    m_fRms_R = 0.0f;
    m_nPeakHold_L = 0;
    m_nPeakHold_R = 0;
    m_fProcessTime = 0.0f;
    m_fMaxProcessTime = 0.0f;
    m_pAudioOutput = nullptr;
    m_pExportDriver = nullptr;
    m_pMidiInput = nullptr;
    m_nStoppedFrameStep = 0;
    std::fill(std::begin(m_silenceBuffer), std::end(m_silenceBuffer), 0.0f);
    m_pMainOut_L = m_silenceBuffer;
    m_pMainOut_R = m_silenceBuffer;
    m_state = kEngineStateUninitialized;
    m_fPendingBpm = -1.0f;
    m_nPatternStartTick = -1;
    m_nTickPosition = 0;
    m_nSongSizeInTicks = 0;
    m_nLastTick = -1;
    m_nRealtimeFrames = 0;
    m_nSeekSampleOffset = 0;
}

void AGlobals::SetState(int state, bool post)
{
    // When posted, the event carries the state number; stop and song changes pass false, and the
    // driver start posts the state itself once everything is wired.
    m_state = state;
    if (post)
        PostRtIntEvent(kEventStateChanged, state);
}

AEnvelope AGlobals::RtEnvelope(const AMessage* message)
{
    // As with shared notes, the share count comes from ARtAllocator, and DeleteMessage deletes the
    // message when the last share goes.
    return AEnvelope(boost::shared_ptr<const AMessage>(message, DeleteMessage(), ARtAllocator<AMessage>()));
}

void AGlobals::PostRtIntEvent(int type, int value)
{
    // Without an owner, or when the owner makes no message, nothing is posted and m_nDroppedEvents
    // grows.
    ARtIntMessage* message = m_pOwner != nullptr ? m_pOwner->CreateRtIntMessage(value) : nullptr;
    if (message == nullptr)
    {
        ++m_nDroppedEvents;
        return;
    }
    AEnvelope envelope = RtEnvelope(message);
    EventQueue::get_instance()->push_event(static_cast<EventType>(type), envelope);
    // The queue holds a share now; ours is handed over like any other.
    ARtReleaseQueue::Release(envelope);
}

// ---------------------------------------------------------------------------------------
// Life and states

void AGlobals::audioEngine_init()
{
    // Both pools are readied before anything can take from them.
    Init();
    m_notePool.Init();

    // The tick walk always announces beat types 1, 2 and above, and those below -7; for the others
    // it compares with this value, so with 2 the types -7 to 0 are never announced.
    m_nNotifyOnBeatType = 2;
    m_nLastTick = -1;
    m_pSong = nullptr;
    m_song.reset();
    m_pCurrentPatternList.reset(new PatternListView());
    m_pNextPatterns.reset(new PatternListView());
    // Reserved once, so AppendPatterns on the audio thread fills them up to this room and never
    // makes them grow.
    m_pCurrentPatternList->reserve(kPatternListRoom);
    m_pNextPatterns->reserve(kPatternListRoom);
    m_nPatternPos = -1;
    m_nSelectedPatternNumber = 0;
    m_nSelectedInstrumentNumber = 0;
    m_nTickPosition = 0;
    m_pAudioOutput = nullptr;
    m_pMainOut_L = m_silenceBuffer;
    m_pMainOut_R = m_silenceBuffer;

    // Seeds the C library generator; this file's humanize and pitch spreads draw from NextRandom
    // instead.
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    // The metronome: the store's click on layer 0, sent only to the extra-effect bus.
    ASampleFile clickFile;
    // Without a file, or when its path cannot be read, the id stays empty; the instrument is built
    // anyway.
    const bool haveFile = AEngineHost::Current().MetronomeClickFile(clickFile);
    std::string id;
    if (haveFile)
    {
        try
        {
            id = clickFile.GetAbsolutePath();
        }
        catch (const ATandorException&)
        {
        }
    }
    auto metronome = boost::shared_ptr<Instrument>(new Instrument(id, "metronome", new ADSR(0.0f, 0.0f, 1.0f, 1000.0f)));
    for (int i = 0; i < Instrument::MAX_FX; ++i)
        metronome->set_fx_level(0.0f, i);
    metronome->set_fx_level(0.9f, 2);
    boost::shared_ptr<Sample> click;
    if (haveFile)
    {
        try
        {
            click.reset(Sample::load(clickFile));
        }
        catch (const ATandorException& error)
        {
            // An unreadable click file: the firmware shows why, the metronome stays silent.
            std::printf("%s\n", error.what());
            EventQueue::get_instance()->push_event(kEventError, AEnvelope(new AErrorMessage(error.what())));
        }
    }
    metronome->set_layer(boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(click)), 0);
    // QueueClick makes clicks only while this is set.
    m_pMetronomeInstrument = metronome;

    // Posted, so the firmware learns the engine is initialized.
    SetState(kEngineStateInitialized, true);
}

void AGlobals::audioEngine_destroy()
{
    // Acts only from the initialized state, that is once drivers have stopped; any other state
    // returns untouched.
    EngineLock lock("audioEngine_destroy");
    if (m_state != kEngineStateInitialized)
        return;
    AudioEngine::get_instance()->get_sampler()->stop_playing_all_notes();
    ClearNoteQueues();
    SetState(kEngineStateUninitialized, true);
    m_pCurrentPatternList.reset();
    m_pNextPatterns.reset();
    m_pMetronomeInstrument.reset();
}

// The lock flag lets the cycle call this while it already holds the engine lock. Returns -1 unless
// the state is ready.
int AGlobals::audioEngine_start(bool lock, unsigned)
{
    AudioEngine* engine = AudioEngine::get_instance();
    if (lock)
        engine->lock("audioEngine_start");
    if (m_state != kEngineStateReady)
    {
        if (lock)
            engine->unlock();
        return -1;
    }
    m_fMasterPeak_L = 0.0f;
    m_fMasterPeak_R = 0.0f;
    // Pattern position and start tick go back to -1, so FollowSong picks the pattern anew on the
    // first tick.
    m_nPatternPos = -1;
    m_nPatternStartTick = -1;
    m_nTickPosition = 0;
    // A pending tempo is applied while the state still reads ready, which also puts the tick
    // anchor at frame 0, tick 0. Once the state reads playing, a change would wait for a tick
    // boundary instead.
    audioEngine_process_DoCachedBpmChange();
    SetState(kEngineStatePlaying, true);
    if (lock)
        engine->unlock();
    return 0;
}

void AGlobals::audioEngine_stop(bool lock)
{
    AudioEngine* engine = AudioEngine::get_instance();
    // Records whether this call took the lock, so only that take is undone.
    bool locked;
    if (lock)
    {
        engine->lock("audioEngine_stop");
        locked = true;
    }
    else
    {
        locked = engine->try_lock("audioEngine_stop");
        // Away from the audio thread the stop waits for the lock rather than racing the
        // cycle; the audio thread always holds it already.
        if (!locked && !AudioEngine::IsAudioThread())
        {
            engine->lock("audioEngine_stop");
            locked = true;
        }
    }
    if (m_state != kEngineStatePlaying)
    {
        if (locked)
            engine->unlock();
        return;
    }
    m_fMasterPeak_L = 0.0f;
    m_fMasterPeak_R = 0.0f;
    m_fRms_L = 0.0f;
    m_fRms_R = 0.0f;
    m_nPatternStartTick = -1;
    engine->get_sampler()->stop_playing_all_notes();
    ClearNoteQueues();
    AudioOutput* output = m_pAudioOutput;
    // Events queued for the firmware are discarded, except while the disk writer is the output.
    if (output == nullptr || output->get_class_name() != "DiskWriterDriver")
        EventQueue::get_instance()->clear_queue();
    // The return to ready is not posted.
    SetState(kEngineStateReady, false);
    if (locked)
        engine->unlock();
    // Any pending tempo is dropped, after the lock has been released.
    m_fPendingBpm = -1.0f;
}

// The second parameter is unused. A seek resets the anchor to frame 0, tick 0, so ticks count from
// frame 0 under the current tick size, and every sounding note stops. A seek to the current frame
// does nothing.
void AGlobals::audioEngine_seek(unsigned long frame, bool)
{
    AudioOutput* output = m_pAudioOutput;
    if (output == nullptr)
        return;
    TransportInfo& transport = output->m_transport;
    if (transport.m_nFrames == frame)
        return;
    std::printf("seek in %lu (old pos = %u)\n", frame, transport.m_nFrames.load());
    std::fflush(stdout);
    transport.m_nFrames = static_cast<uint32_t>(frame);
    transport.m_nTempoChangeFrame = 0;
    transport.m_nTempoChangeTick = 0;
    audioEngine_clearNoteQueue(-1);
}

std::unique_ptr<Song> AGlobals::audioEngine_setSong(std::unique_ptr<Song> song)
{
    // An empty pointer means removal.
    if (!song)
        return audioEngine_removeSong();
    bool restartBuses = false;
    // SetSongLocked sets restartBuses only when a driver is running; the restart itself waits
    // until the lock is gone.
    std::unique_ptr<Song> previous = SetSongLocked(std::move(song), restartBuses);
    // The buses start afresh with the song; their plug-ins' new handles are made and
    // activated away from the engine lock (the audio thread goes silent while it is held).
    if (restartBuses)
        Effects::getInstance()->RestartBuses();
    return previous;
}

std::unique_ptr<Song> AGlobals::SetSongLocked(std::unique_ptr<Song> song, bool& restartBuses)
{
    EngineLock lock("audioEngine_setSong");
    // The song it holds, set again, is applied again; nothing is handed back.
    const bool same = song.get() == m_song.get();
    if (same)
        (void)song.release();
    AudioOutput* output = m_pAudioOutput;
    if (m_state == kEngineStatePlaying)
    {
        output->stop();
        audioEngine_stop(false);
    }
    std::unique_ptr<Song> previous = same ? nullptr : std::move(m_song);
    if (same)
        song = std::move(m_song);
    if (output == nullptr || m_state < kEngineStatePrepared)
    {
        // No driver runs: the song is kept for the next start of the drivers. The pattern
        // lists named the old song's patterns, which go with it.
        if (m_pCurrentPatternList)
            m_pCurrentPatternList->clear();
        if (m_pNextPatterns)
            m_pNextPatterns->clear();
        m_song = std::move(song);
        m_pSong = m_song.get();
        return previous;
    }
    m_pCurrentPatternList->clear();
    m_pNextPatterns->clear();
    // The -1 values tell the firmware that selection, pattern and instrument no longer refer to
    // anything.
    PostRtIntEvent(kEventSelectedPatternChanged, -1);
    PostRtIntEvent(kEventPatternChanged, -1);
    PostRtIntEvent(kEventSelectedInstrumentChanged, -1);
    audioEngine_clearNoteQueue(-1);

    m_song = std::move(song);
    Song* current = m_song.get();
    m_pSong = current;
    // Wired here; restarted once the lock is released.
    audioEngine_setupLadspaFX(output->getBufferSize(), true);
    restartBuses = true;
    PatternList* patterns = current->get_pattern_list();
    // Only the first entry of the song's pattern list becomes the current group.
    if (patterns != nullptr && patterns->get_size() > 0)
        m_pCurrentPatternList->add(patterns->get(0));
    output->setBpm(current->m_fBPM);
    SetState(kEngineStateReady, false);
    // Applied once the state allows it, so the tick size always follows the song.
    if (!audioEngine_process_checkBPMChanged(current->m_fBPM))
        m_fPendingBpm = current->m_fBPM.load();
    // The transport rewinds to frame 0 for the new song.
    output->locate(0);
    return previous;
}

// Outcome by state: playing is stopped to ready first; ready hands the song back and drops to
// prepared; below prepared the song is handed back with no state change; in prepared, null is
// returned.
std::unique_ptr<Song> AGlobals::audioEngine_removeSong()
{
    EngineLock lock("audioEngine_removeSong");
    AudioOutput* output = m_pAudioOutput;
    if (m_state == kEngineStatePlaying)
    {
        if (output != nullptr)
            output->stop();
        audioEngine_stop(false);
    }
    if (m_state != kEngineStateReady)
    {
        if (m_state < kEngineStatePrepared)
        {
            m_pSong = nullptr;
            if (m_pCurrentPatternList)
                m_pCurrentPatternList->clear();
            if (m_pNextPatterns)
                m_pNextPatterns->clear();
            return std::move(m_song);
        }
        return nullptr;
    }
    m_pSong = nullptr;
    std::unique_ptr<Song> removed = std::move(m_song);
    m_pCurrentPatternList->clear();
    m_pNextPatterns->clear();
    audioEngine_clearNoteQueue(-1);
    SetState(kEngineStatePrepared, false);
    return removed;
}

void AGlobals::audioEngine_raiseError(unsigned code)
{
    // The error code reaches the firmware as the event's integer.
    PostRtIntEvent(kEventError, static_cast<int>(code));
}

// The host's callback in plug-in mode. This thread counts as the audio thread, and the engine lock
// is tried without waiting; failing that, the sound lock is tried. With either lock held and the
// current output an APluginDriver, the driver processes the buffer. Always returns 0.
int AGlobals::audioEngine_pluginDrive(const void* input, void* output, unsigned long frames)
{
    AudioEngine* engine = AudioEngine::get_instance();
    AudioEngine::AudioThreadScope audioThread;
    APluginDriver* driver = nullptr;
    const bool locked = engine->try_lock(kProcessLockName);
    // With the engine part busy the sound part keeps the driver in place: the cycle plays on.
    const bool sound = !locked && engine->TryLockSound();
    if (locked || sound)
    {
        AudioOutput* current = m_pAudioOutput;
        if (current != nullptr && current->get_class_name() == "APluginDriver")
            driver = static_cast<APluginDriver*>(current);
    }
    if (driver != nullptr)
        driver->Process(input, output, frames);
    else if (output != nullptr)
    {
        // Busy or not ours: the host hears silence.
        if (!locked)
        {
            // Only cycles that missed the engine lock count as busy.
            m_nBusyCycles.fetch_add(1, std::memory_order_relaxed);
            m_nStillFrames.fetch_add(frames, std::memory_order_relaxed);
        }
        // The host's output is read as channel pointers, of which the first two are zeroed.
        float* const* channels = static_cast<float* const*>(output);
        Zero(channels[0], static_cast<unsigned>(frames));
        Zero(channels[1], static_cast<unsigned>(frames));
    }
    if (locked)
        engine->unlock();
    if (sound)
        engine->UnlockSound();
    return 0;
}

// ---------------------------------------------------------------------------------------
// The process cycle

int AGlobals::audioEngine_process(unsigned nframes, void* arg)
{
    // Static entry each driver receives from createDriver; arg is the AGlobals handed over with
    // it.
    return static_cast<AGlobals*>(arg)->Process(nframes);
}

bool AGlobals::IsRealtimeOutput() const
{
    AudioOutput* output = m_pAudioOutput;
    // Only the PortAudio driver counts as a real-time device.
    return output != nullptr && output->get_class_name() == "PortAudioDriver";
}

int AGlobals::Process(unsigned nframes)
{
    AudioEngine::AudioThreadScope audioThread;
    AudioEngine* engine = AudioEngine::get_instance();

    const float cycleStart = currentTimeMs();
    AudioOutput* output = m_pAudioOutput;
    const unsigned sampleRate = output != nullptr ? output->getSampleRate() : 0;
    // Time budgets bind only a device that waits for nobody; offline and host-driven
    // rendering takes the time it needs, so its output never depends on machine load.
    const bool realtime = IsRealtimeOutput();
    // Twice one buffer's duration in milliseconds. At 48000 Hz and 256 frames a buffer lasts 5.33
    // ms, so the budget is 10.67 ms, and the overrun event fires at 95 % of it, 10.13 ms.
    const float budget = realtime && sampleRate > 0 && nframes > 0
                             ? 1000.0f / (static_cast<float>(sampleRate) / static_cast<float>(nframes)) * 2.0f
                             : FLT_MAX;

    if (nframes > kMaxCycleFrames)
    {
        // No driver of ours asks for more (createDriver caps the size): silence, counted.
        ++m_nFailedCycles;
        SilenceOutput(output, nframes);
        return 0;
    }
    // An offline render has no deadline: a cycle that cannot run whole is not rendered now but
    // again by the disk writer, so a busy lock never leaves a gap or a late note in the file.
    const bool offline = output != nullptr && output->get_class_name() == "DiskWriterDriver";
    if (!engine->try_lock(kProcessLockName))
    {
        if (offline)
            return kCycleNotRendered;
        if (engine->TryLockSound())
        {
            // Only the sequencer's state is being changed elsewhere: the voices play on.
            try
            {
                PlayOn(nframes, cycleStart, budget);
            }
            catch (...)
            {
                ++m_nFailedCycles;
                SilenceOutput(m_pAudioOutput, nframes);
            }
            // Held cycles are counted apart from busy ones; both add the frames during which time
            // stood still.
            m_nHeldCycles.fetch_add(1, std::memory_order_relaxed);
            m_nStillFrames.fetch_add(nframes, std::memory_order_relaxed);
            engine->UnlockSound();
            return 0;
        }
        // Busy: the buffer goes out silent.
        m_nBusyCycles.fetch_add(1, std::memory_order_relaxed);
        m_nStillFrames.fetch_add(nframes, std::memory_order_relaxed);
        SilenceOutput(output, nframes);
        return 0;
    }
    AEngineHost& host = AEngineHost::Current();
    // The disk writer also needs the host's media; without it, the lock is released and the cycle
    // is left for a later try.
    if (offline && !host.TryHoldMedia())
    {
        engine->unlock();
        return kCycleNotRendered;
    }

    int result = 0;
    int queueResult = 0;
    try
    {
        // queueResult is filled by the tick walk; an exception sets it back to 0 below.
        result = ProcessLocked(nframes, cycleStart, budget, queueResult);
    }
    catch (...)
    {
        // Nothing leaves the audio thread: the buffer goes out silent and the failure is
        // counted.
        ++m_nFailedCycles;
        SilenceOutput(m_pAudioOutput, nframes);
        queueResult = 0;
    }
    if (offline)
        host.ReleaseMedia();
    // Measured before the unlock, so it covers only the locked work.
    const float elapsed = elapsedTimeMs(cycleStart);
    m_fProcessTime = elapsed;
    engine->unlock();

    // Events are posted after the engine lock has been released.
    if (elapsed >= 0.95f * budget)
        PostRtIntEvent(kEventProcessOverrun, -1);
    // 2 means FollowSong changed the current pattern group.
    if (queueResult == 2)
        PostRtIntEvent(kEventPatternChanged, -1);
    return result;
}

void AGlobals::SilenceOutput(AudioOutput* output, unsigned nframes)
{
    if (output != nullptr)
    {
        Zero(output->getOut_L(), nframes);
        Zero(output->getOut_R(), nframes);
    }
}

// The order keeps the cycle consistent. Operations other threads sent to the sampler come before
// the transport update, the buffer clearing and the tick walk. The frame counter advances only
// after rendering, so every tick computed in this cycle starts from the buffer's first frame.
int AGlobals::ProcessLocked(unsigned nframes, float cycleStart, float budget, int& queueResult)
{
    m_fCycleStartTime = cycleStart;
    m_fMaxProcessTime = budget;
    AudioOutput* output = m_pAudioOutput;
    if (output == nullptr)
        return 0;
    m_fOutputLatency.store(output->OutputLatency(), std::memory_order_relaxed);

    // What other threads sent the voices acts first, as it did before this cycle began.
    Sampler* sampler = AudioEngine::get_instance()->get_sampler();
    sampler->ApplyWaitingOperations();

    audioEngine_process_transport();
    audioEngine_process_clearAudioBuffers(nframes);

    queueResult = audioEngine_updateNoteQueue(nframes);
    // -1 means the song ran out with no loop, or has no pattern groups. The transport then stops
    // and rewinds. The disk writer and the FakeDriver get 1, which ends FakeDriver::play's loop.
    if (queueResult == -1)
    {
        output->stop();
        output->locate(0);
        const std::string& kind = output->get_class_name();
        return kind == "DiskWriterDriver" || kind == "FakeDriver" ? 1 : 0;
    }
    audioEngine_process_playNotes(nframes);
    RenderSound(nframes, cycleStart, budget, false);

    // Frames advance only while playing; a ready engine keeps its transport frame and counts time
    // in m_nRealtimeFrames.
    if (m_state == kEngineStatePlaying)
    {
        TransportInfo& transport = output->m_transport;
        const uint32_t oldFrame = transport.m_nFrames;
        const uint32_t newFrame = oldFrame + nframes;
        // Example: 4294967040 plus 512 wraps to 256. The anchor moves to the new frame with the
        // last tick handled, so getTick continues from that tick instead of jumping back.
        if (newFrame < oldFrame)
        {
            // The frame counter wrapped (after about 27 hours): ticks run on from here. The
            // line is printed by the engine's worker, never here.
            ARtDiagnostics::FrameCounterWrapped(oldFrame, newFrame);
            m_nRealtimeFrames = newFrame;
            transport.m_nTempoChangeTick = m_nLastTick.load();
            transport.m_nTempoChangeFrame = newFrame;
        }
        transport.m_nFrames = newFrame;
    }
    return 0;
}

void AGlobals::RenderSound(unsigned nframes, float cycleStart, float budget, bool startedOnly)
{
    AudioOutput* output = m_pAudioOutput;
    Sampler* sampler = AudioEngine::get_instance()->get_sampler();
    sampler->SetInputBuffers(output->getIn_L(), output->getIn_R());
    sampler->process(nframes, cycleStart, budget, m_pSong, startedOnly);
    // The main outputs are the driver's buffers, set in audioEngine_process_clearAudioBuffers; the
    // sampler's mix is copied over them whole.
    if (m_pMainOut_L != nullptr && m_pMainOut_R != nullptr)
    {
        std::memcpy(m_pMainOut_L, sampler->get_main_out_L(), nframes * sizeof(float));
        std::memcpy(m_pMainOut_R, sampler->get_main_out_R(), nframes * sizeof(float));
    }

    const int state = m_state;
    // The state is read once, so buses and meters agree within the cycle.
    if (IsPlayingOrReady(state))
        RunEffectBuses(nframes);
    // Runs after the buses, so whatever a plug-in produced is cleaned before it reaches the
    // device.
    KeepFinite(m_pMainOut_L, nframes);
    KeepFinite(m_pMainOut_R, nframes);

    // Meters are skipped once 98 % of the budget is gone.
    if (elapsedTimeMs(cycleStart) < 0.98f * budget && IsPlayingOrReady(state))
        UpdateMeters(nframes);
}

void AGlobals::PlayOn(unsigned nframes, float cycleStart, float budget)
{
    // The sound part is held: the driver, its buffers, the buses and the instruments stay as
    // they are. The sequencer's state is not touched: no tick, no due note, no frame counted.
    // Time stands still for this buffer, as it did for a silent one; the voices that sound
    // go on, and those still to begin wait for the next buffer.
    AudioOutput* output = m_pAudioOutput;
    if (output == nullptr)
        return;
    m_fOutputLatency.store(output->OutputLatency(), std::memory_order_relaxed);
    m_fCycleStartTime = cycleStart;
    m_fMaxProcessTime = budget;
    audioEngine_process_clearAudioBuffers(nframes);
    RenderSound(nframes, cycleStart, budget, true);
}

// Buses 0 to 2 are sends: their plug-ins read the send buffers, and unless they used run-adding to
// write into the mix, their outputs are added to it here. Higher buses process the mix in place.
// With a second plug-in on a bus, the first carries the left channel and the second the right.
void AGlobals::RunEffectBuses(unsigned nframes)
{
    Effects* effects = Effects::getInstance();
    Vozozuzu* owner = m_pOwner;
    AudioOutput* output = m_pAudioOutput;
    const float budget = m_fMaxProcessTime;
    for (int bus = 0; bus < Effects::kBusCount; ++bus)
    {
        // Once 95 % of the budget is used, the remaining buses are skipped. The exceptions are a
        // running export and a transport still within its first kBusSkipGraceFrames frames.
        if (elapsedTimeMs(m_fCycleStartTime) >= 0.95f * budget && !(owner != nullptr && owner->IsNrtExportRunning())
            && output != nullptr && output->m_transport.m_nFrames >= kBusSkipGraceFrames)
        {
            break;
        }
        // Runs once, just before bus 3, cleaning what the send buses added.
        if (bus == 3)
        {
            // The insert buses process the mix in place.
            KeepFinite(m_pMainOut_L, nframes);
            KeepFinite(m_pMainOut_R, nframes);
        }
        LadspaFX* first = effects->getLadspaFX(bus, 0);
        // A missing or disabled first plug-in skips the whole bus, its second plug-in too.
        if (first == nullptr || !first->isEnabled())
            continue;
        LadspaFX* second = effects->getLadspaFX(bus, 1);
        first->processFX(nframes);
        if (second != nullptr)
            second->processFX(nframes);
        // Run-adding plug-ins have already added into the mix themselves.
        if (bus <= 2 && !first->IsUsingRunAdding() && m_pMainOut_L != nullptr && m_pMainOut_R != nullptr)
        {
            const float* left = first->m_pBuffer_L;
            const float* right = second != nullptr ? second->m_pBuffer_L : first->m_pBuffer_R;
            for (unsigned i = 0; i < nframes; ++i)
            {
                m_pMainOut_L[i] += left[i];
                m_pMainOut_R[i] += right[i];
            }
        }
    }
}

// One-pole followers: exp(ln 0.01 / N) falls to 1 % after N samples, and k is samples per
// millisecond. At 48000 Hz k is 48, so the attack settles in 1 ms (coefficient about 0.909), the
// release in 750 ms and the peak decay in 1000 ms. A peak holds for 48000 samples.
void AGlobals::UpdateMeters(unsigned nframes)
{
    if (m_pMainOut_L == nullptr || m_pMainOut_R == nullptr)
        return;
    AudioOutput* output = m_pAudioOutput;
    const float sampleRate = output != nullptr ? static_cast<float>(output->getSampleRate()) : 0.0f;
    if (sampleRate <= 0.0f)
        return;
    const float k = sampleRate * 0.001f;
    const float l = std::log(0.01f);
    const float attack = std::exp(l / k);
    const float release = std::exp(l / (k * 750.0f));
    const float peakDecay = std::exp(l / (k * 1000.0f));
    const int hold = static_cast<int>(k * 1000.0f);

    auto meter = [&](const float* samples, std::atomic<float>& rmsValue, std::atomic<float>& peakValue, int& holdCount) {
        float rms = rmsValue;
        float peak = peakValue;
        for (unsigned i = 0; i < nframes; ++i)
        {
            const float x = std::fabs(samples[i]);
            // The level rises with the attack coefficient and falls with the release one.
            rms = x > rms ? (rms - x) * attack + x : (rms - x) * release + x;
            // A new peak restarts the hold; only after hold samples without one does the peak
            // decay toward the signal.
            if (x > peak)
            {
                peak = x;
                holdCount = 0;
            }
            else if (holdCount >= hold)
                peak = (peak - x) * peakDecay + x;
            else
                ++holdCount;
        }
        rmsValue = rms;
        peakValue = peak;
    };
    meter(m_pMainOut_L, m_fRms_L, m_fMasterPeak_L, m_nPeakHold_L);
    meter(m_pMainOut_R, m_fRms_R, m_fMasterPeak_R, m_nPeakHold_R);
}

// The driver's transport leads. Rolling makes a ready engine start and stopped makes a playing one
// stop, both without taking the lock the cycle already holds. In either case the song's tempo
// follows the transport's.
void AGlobals::audioEngine_process_transport()
{
    if (!IsPlayingOrReady(m_state))
        return;
    AudioOutput* output = m_pAudioOutput;
    if (output == nullptr)
        return;
    output->updateTransportInfo();
    TransportInfo& transport = output->m_transport;
    Song* song = m_pSong;
    if (transport.m_status == TransportInfo::kRolling)
    {
        if (m_state == kEngineStateReady)
            audioEngine_start(false, 0);
        if (song != nullptr && song->m_fBPM != transport.m_nBPM)
            song->m_fBPM = transport.m_nBPM.load();
        m_nRealtimeFrames = transport.m_nFrames.load();
    }
    else
    {
        if (m_state == kEngineStatePlaying)
            audioEngine_stop(false);
        if (song != nullptr && song->m_fBPM != transport.m_nBPM)
            song->m_fBPM = transport.m_nBPM.load();
        // Stopped, the realtime count advances by m_nStoppedFrameStep per cycle, which
        // InitializeVars sets to 0.
        m_nRealtimeFrames = m_nRealtimeFrames + static_cast<uint32_t>(m_nStoppedFrameStep);
    }
}

void AGlobals::audioEngine_process_clearAudioBuffers(unsigned nframes)
{
    AudioOutput* output = m_pAudioOutput;
    if (output == nullptr)
        return;
    float* left = output->getOut_L();
    float* right = output->getOut_R();
    // When the driver has moved its buffers, the plug-ins are rewired to the new ones while they
    // keep running.
    if (left != m_pMainOut_L || right != m_pMainOut_R)
    {
        m_pMainOut_L = left;
        m_pMainOut_R = right;
        audioEngine_setupLadspaFX(nframes, true);
    }
    // createDriver turns this clearing off for the plug-in driver.
    if (output->ClearOutputBuffersBeforeRendering())
    {
        Zero(m_pMainOut_L, nframes);
        Zero(m_pMainOut_R, nframes);
    }
    // The send buffers of buses 0 to 2 start each cycle silent; with a second plug-in, its left
    // buffer serves as the right channel.
    if (IsPlayingOrReady(m_state))
    {
        Effects* effects = Effects::getInstance();
        for (int bus = 0; bus <= 2; ++bus)
        {
            LadspaFX* first = effects->getLadspaFX(bus, 0);
            if (first == nullptr)
                continue;
            LadspaFX* second = effects->getLadspaFX(bus, 1);
            Zero(first->m_pBuffer_L, nframes);
            Zero(second != nullptr ? second->m_pBuffer_L : first->m_pBuffer_R, nframes);
        }
    }
}

// Wires each bus's plug-ins to buffers. keepRunning false wraps the wiring in deactivate and
// activate; true rewires live. Sends with run-adding read their own buffers and write into the
// mix. Sends without it work in place on their own buffers, which RunEffectBuses adds. Higher
// buses read and write the mix. A second plug-in always carries the right channel alone.
void AGlobals::audioEngine_setupLadspaFX(unsigned bufferSize, bool keepRunning)
{
    // A zero size wires nothing.
    if (bufferSize == 0)
        return;
    Effects* effects = Effects::getInstance();
    for (int bus = 0; bus < Effects::kBusCount; ++bus)
    {
        LadspaFX* first = effects->getLadspaFX(bus, 0);
        if (first == nullptr)
            continue;
        LadspaFX* second = effects->getLadspaFX(bus, 1);
        if (!keepRunning)
        {
            first->deactivate();
            if (second != nullptr)
                second->deactivate();
        }
        if (bus <= 2)
        {
            if (first->HasRunAdding())
            {
                first->UseRunAdding();
                first->connectAudioPorts(first->m_pBuffer_L, first->m_pBuffer_R, m_pMainOut_L, m_pMainOut_R);
                if (second != nullptr)
                {
                    second->UseRunAdding();
                    second->connectAudioPorts(second->m_pBuffer_L, nullptr, m_pMainOut_R, nullptr);
                }
            }
            else
            {
                first->connectAudioPorts(first->m_pBuffer_L, first->m_pBuffer_R, first->m_pBuffer_L, first->m_pBuffer_R);
                if (second != nullptr)
                    second->connectAudioPorts(second->m_pBuffer_L, nullptr, second->m_pBuffer_L, nullptr);
            }
        }
        else
        {
            first->connectAudioPorts(m_pMainOut_L, m_pMainOut_R, m_pMainOut_L, m_pMainOut_R);
            if (second != nullptr)
                second->connectAudioPorts(m_pMainOut_R, nullptr, m_pMainOut_R, nullptr);
        }
        if (!keepRunning)
        {
            first->activate();
            if (second != nullptr)
                second->activate();
        }
    }
}

// Sets the tick size for a tempo. Returns false, leaving it to the caller to keep the tempo
// pending, in these cases: outside ready and playing; without a driver, a song, a positive tempo
// or a positive resolution; or when the next tick boundary lies beyond this buffer.
bool AGlobals::audioEngine_process_checkBPMChanged(float bpm)
{
    const int state = m_state;
    if (!IsPlayingOrReady(state))
        return false;
    AudioOutput* output = m_pAudioOutput;
    Song* song = m_pSong;
    if (output == nullptr || song == nullptr || bpm <= 0.0f || song->m_nResolution <= 0)
        return false;
    TransportInfo& transport = output->m_transport;

    // Frames per tick are rate × 60 / tempo / ticks per beat, e.g. 48000 × 60 / 120 / 48 = 500.
    const double newTickSize = static_cast<double>(output->getSampleRate()) * 60.0 / static_cast<double>(bpm)
                               / static_cast<double>(song->m_nResolution);
    // An unchanged size still takes the new tempo value.
    if (newTickSize == transport.m_nTickSize)
    {
        song->m_fBPM = bpm;
        output->setBpm(bpm);
        return true;
    }

    const double tickSize = transport.m_nTickSize;
    if (state == kEngineStatePlaying && tickSize != 0.0)
    {
        // Move the anchor to the next tick boundary, when it lies within this buffer, so
        // the tick count runs on without a jump.
        const int64_t frame = transport.m_nFrames;
        int64_t elapsed = frame - transport.m_nTempoChangeFrame;
        if (elapsed < 0)
            elapsed = 0;
        // Example: size 500, anchor at frame 0 and tick 0, current frame 1200, block 256. q is
        // 2.4; the 200 frames past tick 2 round to nonzero, so k is 3 and the boundary is 1500.
        // 1500 − 1200 = 300 is not below 256, so the change waits. At frame 1300 the gap is 200,
        // and the anchor moves to frame 1500, tick 3.
        const double q = static_cast<double>(elapsed) / tickSize;
        int64_t k = static_cast<int64_t>(q);
        if (static_cast<int64_t>(tickSize * (q - static_cast<double>(k)) + 0.5) != 0)
            ++k;
        const uint32_t boundary = static_cast<uint32_t>(static_cast<double>(k) * tickSize + 0.5);
        if (transport.m_nTempoChangeFrame + static_cast<int64_t>(boundary) - frame >= transport.m_nFramesPerBlock)
            return false;
        transport.m_nTempoChangeFrame += boundary;
        transport.m_nTempoChangeTick += static_cast<int32_t>(k);
    }
    // While ready nothing has been counted yet, so the anchor goes back to frame 0, tick 0.
    if (state == kEngineStateReady)
    {
        transport.m_nTempoChangeFrame = 0;
        transport.m_nTempoChangeTick = 0;
    }
    song->m_fBPM = bpm;
    transport.m_nTickSize = newTickSize;
    output->setBpm(bpm);
    ShareTempoWithExportDriver(output);
    return true;
}

// The export driver held by the PortAudio driver gets the same tick size and anchor, so both count
// ticks alike.
void AGlobals::ShareTempoWithExportDriver(AudioOutput* output)
{
    if (output->get_class_name() != "PortAudioDriver")
        return;
    if (DiskWriterDriver* exportDriver = static_cast<PortAudioDriver*>(output)->GetExportDriver())
    {
        const TransportInfo& transport = output->m_transport;
        exportDriver->m_transport.m_nTickSize = transport.m_nTickSize.load();
        exportDriver->m_transport.m_nTempoChangeFrame = transport.m_nTempoChangeFrame.load();
        exportDriver->m_transport.m_nTempoChangeTick = transport.m_nTempoChangeTick.load();
    }
}

// Changes the tempo at a given tick; away from playing, it only leaves the tempo pending.
void AGlobals::ChangeTempoAtTick(float bpm, int tick)
{
    AudioOutput* output = m_pAudioOutput;
    Song* song = m_pSong;
    if (output == nullptr || song == nullptr || !(bpm > 0.0f) || song->m_nResolution <= 0 || tick < 0)
        return;
    if (m_state != kEngineStatePlaying)
    {
        m_fPendingBpm = bpm;
        return;
    }
    TransportInfo& transport = output->m_transport;
    const double newTickSize = static_cast<double>(output->getSampleRate()) * 60.0 / static_cast<double>(bpm)
                               / static_cast<double>(song->m_nResolution);
    // A tick before the anchor keeps the old grid and changes only the tempo value. Otherwise
    // getSampleForTick still uses the old size when called, so the tick keeps the frame the old
    // tempo gave it. Example: old size 500, anchor at tick 0, frame 0: tick 8 anchors at frame
    // 4000.
    if (newTickSize != transport.m_nTickSize && tick >= transport.m_nTempoChangeTick)
    {
        // The anchor moves to the tick itself: its frame stays, later ticks take the new size.
        transport.m_nTempoChangeFrame = static_cast<int64_t>(getSampleForTick(static_cast<unsigned>(tick)) + 0.5);
        transport.m_nTempoChangeTick = tick;
        transport.m_nTickSize = newTickSize;
    }
    m_fPendingBpm = -1.0f;
    song->m_fBPM = bpm;
    output->setBpm(bpm);
    ShareTempoWithExportDriver(output);
}

// A tempo that cannot be applied yet stays pending for the next cycle or start.
void AGlobals::audioEngine_process_DoCachedBpmChange()
{
    const float pending = m_fPendingBpm;
    if (pending < 0.0f)
        return;
    if (audioEngine_process_checkBPMChanged(pending))
        m_fPendingBpm = -1.0f;
}

// ---------------------------------------------------------------------------------------
// Ticks and frames

int AGlobals::getTick(bool bufferEnd) const
{
    // bufferEnd asks for the tick at the block's last frame. Example: at frame 1000 with 256
    // frames that is frame 1255; with size 500 and the anchor at 0, both ends give tick 2.
    AudioOutput* output = m_pAudioOutput;
    if (output == nullptr)
        return 0;
    const TransportInfo& transport = output->m_transport;
    int64_t frame = transport.m_nFrames;
    if (bufferEnd)
        frame += transport.m_nFramesPerBlock - 1;
    if (transport.m_nTempoChangeFrame > frame)
        return transport.m_nTempoChangeTick - 1;
    // With no tick size yet, the anchor's tick is returned.
    if (transport.m_nTickSize <= 0.0)
        return transport.m_nTempoChangeTick;
    const double ticks = static_cast<double>(frame - transport.m_nTempoChangeFrame) / transport.m_nTickSize;
    return transport.m_nTempoChangeTick + static_cast<int>(ticks);
}

// A tick's frame is the anchor frame plus the ticks since the anchor times the size, e.g. anchor
// tick 3 at frame 1500, size 500: tick 7 is frame 3500. A tick before the anchor gets the current
// frame, so it counts as due now.
double AGlobals::getSampleForTick(unsigned tick) const
{
    AudioOutput* output = m_pAudioOutput;
    if (output == nullptr)
        return 0.0;
    const TransportInfo& transport = output->m_transport;
    if (static_cast<unsigned>(transport.m_nTempoChangeTick) > tick)
        return static_cast<double>(transport.m_nFrames);
    return static_cast<double>(tick - static_cast<unsigned>(transport.m_nTempoChangeTick)) * transport.m_nTickSize
           + static_cast<double>(transport.m_nTempoChangeFrame);
}

// Estimates the tick sounding now. It takes the ticks in m_nRealtimeFrames beyond the anchor tick,
// then adds the wall-clock time since this cycle's tick walk and one buffer length. Example: at
// 48000 Hz and size 500 (96 ticks a second), 10 ms plus 256/48000 s is about 15.3 ms, which is
// 1.47 ticks, so 1 more tick.
int AGlobals::getRealtimeTickPosition() const
{
    AudioOutput* output = m_pAudioOutput;
    if (output == nullptr)
        return 0;
    const TransportInfo& transport = output->m_transport;
    const double tickSize = transport.m_nTickSize;
    const unsigned sampleRate = output->getSampleRate();
    if (tickSize <= 0.0 || sampleRate == 0)
        return transport.m_nTempoChangeTick;
    const int base = transport.m_nTempoChangeTick + static_cast<int>(static_cast<double>(m_nRealtimeFrames) / tickSize);
    const timeval now = currentTime2();
    long seconds = now.tv_sec - m_currentTickTime.tv_sec;
    long micros = now.tv_usec - m_currentTickTime.tv_usec;
    // A negative microsecond difference borrows one second.
    if (micros < 0)
    {
        micros += 1000000;
        --seconds;
    }
    const double elapsed = static_cast<double>(seconds) + static_cast<double>(micros) / 1000000.0
                           + static_cast<double>(output->getBufferSize()) / static_cast<double>(sampleRate);
    return base + static_cast<int>(static_cast<double>(sampleRate) / tickSize * elapsed);
}

// ---------------------------------------------------------------------------------------
// The note queue

namespace
{
    // Whether one more entry fits without the vector growing, or growing is allowed here.
    template <typename T>
    bool HasRoom(const std::vector<T>& queue)
    {
        // On the audio thread a full vector refuses; elsewhere it may grow.
        return queue.size() < queue.capacity() || !AudioEngine::IsAudioThread();
    }

    // Hands every share of the queue over and empties it (no memory is freed).
    template <typename T>
    void DropAll(std::vector<boost::shared_ptr<T>>& queue)
    {
        // Each share goes to the release queue instead of ending here.
        for (boost::shared_ptr<T>& entry : queue)
            ARtReleaseQueue::Release(entry);
        queue.clear();
    }
}

// The note's last share, if this is it, is released by the worker, not on this thread.
void AGlobals::Drop(NotePtr& note)
{
    ARtReleaseQueue::Release(note);
}

void AGlobals::Drop(ControlEventPtr& event)
{
    ARtReleaseQueue::Release(event);
}

void AGlobals::PushPendingNote(const NotePtr& note)
{
    // A full heap on the audio thread loses the note, counted in m_nDroppedNotes.
    if (!HasRoom(m_noteQueue))
    {
        ++m_nDroppedNotes;
        return;
    }
    m_noteQueue.push_back(note);
    // Heap ordered by IsNoteLater, so front() is the earliest position.
    std::push_heap(m_noteQueue.begin(), m_noteQueue.end(), &AGlobals::IsNoteLater);
}

void AGlobals::PopPendingNote()
{
    // Needs a non-empty heap: the earliest note moves to the back, its share goes to the release
    // queue, and the slot is removed.
    std::pop_heap(m_noteQueue.begin(), m_noteQueue.end(), &AGlobals::IsNoteLater);
    Drop(m_noteQueue.back());
    m_noteQueue.pop_back();
}

bool AGlobals::AddDueNote(const NotePtr& note)
{
    // Counted like a lost pending note; the caller keeps its own share either way.
    if (!HasRoom(m_dueNotes))
    {
        ++m_nDroppedNotes;
        return false;
    }
    m_dueNotes.push_back(note);
    return true;
}

void AGlobals::ClearNoteQueues()
{
    DropAll(m_dueNotes);
    DropAll(m_noteQueue);
}

Note* AGlobals::PooledCopy(const Note& source)
{
    // Null when the note pool is exhausted.
    Note* copy = m_notePool.Create();
    if (copy == nullptr)
        return nullptr;
    copy->Init(source.get_instrument(), source.get_layer(), source.get_position(), source.get_velocity(),
               source.get_pan_l(), source.get_pan_r(), source.get_lenght(), source.get_pitch());
    return copy;
}

// Queues one metronome click at a tick when the preference is on and the metronome instrument
// exists; the instrument's volume follows the preference at every click.
void AGlobals::QueueClick(int tick, float velocity, float pitch)
{
    Preferences* preferences = Preferences::getInstance();
    if (!preferences->m_bUseMetronome || !m_pMetronomeInstrument)
        return;
    m_pMetronomeInstrument->set_volume(preferences->m_fMetronomeVolume);
    Note* note = m_notePool.Create();
    if (note == nullptr)
    {
        ++m_nDroppedNotes;
        return;
    }
    note->Init(m_pMetronomeInstrument, boost::shared_ptr<InstrumentLayer>(), static_cast<unsigned>(tick), velocity, 0.5f,
               0.5f, -1, pitch);
    // The due list keeps a share of its own, so the local one is dropped; if AddDueNote refused,
    // that drop is the note's last.
    NotePtr shared = ShareNote(note);
    AddDueNote(shared);
    Drop(shared);
}

// Walks the ticks this buffer covers. While playing, they come from the transport, and each tick
// is handled once, tracked by m_nLastTick; otherwise they come from m_nRealtimeFrames with no
// anchor. At each tick, pending notes and control events whose position is reached become due.
// While playing, the metronome, the host's clock and the pattern notes also run. Returns -1 at the
// song's end, 2 when the pattern group changed, else 0.
int AGlobals::audioEngine_updateNoteQueue(unsigned nframes)
{
    if (!m_controlEventQueue.empty())
        std::sort(m_controlEventQueue.begin(), m_controlEventQueue.end(), &CompareSharedControlEvents);
    audioEngine_process_DoCachedBpmChange();
    MeasureTimeBefore("audioEngine_updateNoteQueue");
    // The time stamp getRealtimeTickPosition measures from.
    m_currentTickTime = currentTime2();

    AudioOutput* output = m_pAudioOutput;
    if (output == nullptr)
        return 0;
    const bool playing = m_state == kEngineStatePlaying;
    const double tickSize = output->m_transport.m_nTickSize;
    int start;
    int end;
    // Without a tick size the range is tick -1 alone.
    if (tickSize == 0.0)
    {
        start = -1;
        end = -1;
    }
    else if (playing)
    {
        start = getTick(false);
        end = getTick(true);
    }
    else
    {
        const uint32_t frames = m_nRealtimeFrames;
        start = static_cast<int>(static_cast<double>(frames) / tickSize);
        end = static_cast<int>(static_cast<double>(frames + nframes - 1) / tickSize);
    }

    int result = 0;
    // The host tells the current mode's transport of beats and ticks.
    AEngineHost& host = AEngineHost::Current();
    for (int tick = start; tick <= end;)
    {
        if (playing)
        {
            // A tick already handled in an earlier buffer, since two buffers can share a tick, is
            // skipped.
            if (m_nLastTick >= tick)
            {
                ++tick;
                continue;
            }
            m_nLastTick = tick;

            // Tick 0 always counts as beat type 1, without asking the clock.
            const AVozozuzuClock::BeatType beat = tick == 0 ? 1 : m_pOwner->HandleTick();
            bool announce = false;
            // Beat type 1 gets the click at velocity 1.0 and pitch 3; types 2 and up, and those
            // below -7, get it at 0.8 and pitch 0.
            if (beat == 1)
            {
                announce = true;
                QueueClick(tick, 1.0f, 3.0f);
            }
            else if (beat >= 2 || beat < -7)
            {
                announce = true;
                QueueClick(tick, 0.8f, 0.0f);
            }
            else
                announce = beat >= m_nNotifyOnBeatType;

            if (announce)
                host.BeatClockTick(beat);
            host.BeatQueueing(tick);
            // A tempo the queueing changed at this tick fits more or fewer ticks in the buffer.
            end = getTick(true);
            if (announce)
                PostRtIntEvent(kEventBeat, beat);
        }
        else
        {
            ++tick;
        }

        // Pending notes move over while the heap's earliest one has a position at or before this
        // tick.
        while (!m_noteQueue.empty() && m_noteQueue.front()->get_position() <= static_cast<unsigned>(tick))
        {
            AddDueNote(m_noteQueue.front());
            PopPendingNote();
        }
        size_t due = 0;
        while (due < m_controlEventQueue.size() && m_controlEventQueue[due]->Position() <= static_cast<unsigned>(tick))
            ++due;
        if (due > 0)
        {
            // What finds no room among the due events is dropped, never made room for.
            for (size_t i = 0; i < due; ++i)
            {
                if (HasRoom(m_dueControlEvents))
                    m_dueControlEvents.push_back(m_controlEventQueue[i]);
                // Whether copied or not, the queue's share is handed on.
                Drop(m_controlEventQueue[i]);
            }
            m_controlEventQueue.erase(m_controlEventQueue.begin(), m_controlEventQueue.begin() + due);
        }

        // Stopped, only pending notes and events move; no song is followed.
        if (!playing)
            continue;
        const int followed = FollowSong(tick);
        // At the song's end the walk stops at once.
        if (followed == -1)
            return -1;
        if (followed == 2)
            result = 2;
        ++tick;
    }
    MeasureTimeAfter();
    return result;
}

// In song mode the tick selects a group from the song's sequence, and a new group replaces the
// current list. In pattern mode the current group loops; at its end, patterns waiting in
// m_pNextPatterns take over. Either way the pattern notes at the new position are queued. Returns
// -1 at the end, 2 on a change.
int AGlobals::FollowSong(int tick)
{
    Song* song = m_pSong;
    if (song == nullptr || m_pCurrentPatternList == nullptr || m_pNextPatterns == nullptr)
        return 0;
    int result = 0;
    if (song->get_mode() == Song::SONG_MODE)
    {
        int patternStart = 0;
        const int position = FindPatternInTick(tick, song->is_loop_enabled(), &patternStart);
        if (position == -1)
            return -1;
        if (position != m_nPatternPos)
        {
            m_nPatternPos = position;
            m_pCurrentPatternList->clear();
            if (const PatternList* group = (*song->get_pattern_group_vector())[position])
                AppendPatterns(m_pCurrentPatternList.get(), group);
            result = 2;
        }
        m_nPatternStartTick = patternStart;
        m_nTickPosition = tick - patternStart;
    }
    else
    {
        int length = GroupLength(m_pCurrentPatternList.get());
        if (m_nPatternStartTick == -1 || tick >= m_nPatternStartTick + length)
        {
            if (m_pNextPatterns->get_size() > 0)
            {
                m_pCurrentPatternList->clear();
                AppendPatterns(m_pCurrentPatternList.get(), m_pNextPatterns.get());
                m_pNextPatterns->clear();
                result = 2;
                length = GroupLength(m_pCurrentPatternList.get());
            }
            m_nPatternStartTick = tick;
        }
        // Example: length 192 and tick 400 give position 16.
        m_nTickPosition = tick % length;
    }
    QueuePatternNotes(tick);
    return result;
}

// Example: group lengths 192, 96 and 192 make 480 ticks; tick 250 lies in group 1, starting at
// 192. With loop on, tick 500 wraps to 20, group 0 at start 0; without loop, any tick from 480 on
// gives -1. The start reported lies within the wrapped position.
int AGlobals::FindPatternInTick(int tick, bool loopMode, int* patternStartTick)
{
    Song* song = m_pSong;
    std::vector<PatternList*>* sequence = song != nullptr ? song->get_pattern_group_vector() : nullptr;
    if (sequence == nullptr || sequence->empty())
    {
        if (AudioOutput* output = m_pAudioOutput)
            output->stop();
        return -1;
    }
    // Summed in 64 bits: a long sequence of long patterns cannot overflow the total.
    int64_t total = 0;
    for (PatternList* group : *sequence)
        total += GroupLength(group);
    // The total is capped at INT32_MAX for m_nSongSizeInTicks.
    m_nSongSizeInTicks = static_cast<int>(std::min<int64_t>(total, INT32_MAX));
    int64_t position = tick;
    if (position >= total)
    {
        if (!loopMode)
            return -1;
        position %= total;
    }
    int64_t groupStart = 0;
    for (size_t i = 0; i < sequence->size(); ++i)
    {
        const int length = GroupLength((*sequence)[i]);
        if (position < groupStart + length)
        {
            // A start beyond the int range lies past any tick the transport reaches.
            *patternStartTick = static_cast<int>(std::min<int64_t>(groupStart, INT32_MAX));
            return static_cast<int>(i);
        }
        groupStart += length;
    }
    return -1;
}

// Copies the notes of every current pattern at m_nTickPosition into the due list. Each copy is
// stamped with the absolute tick and a timing offset in frames from swing and humanize.
void AGlobals::QueuePatternNotes(int tick)
{
    Song* song = m_pSong;
    AudioOutput* output = m_pAudioOutput;
    if (song == nullptr || output == nullptr)
        return;
    const int position = m_nTickPosition;
    const float tickSize = static_cast<float>(output->m_transport.m_nTickSize.load());
    const int sixteenth = song->m_nResolution / 4;
    for (unsigned i = 0; i < m_pCurrentPatternList->get_size(); ++i)
    {
        Pattern* pattern = m_pCurrentPatternList->get(static_cast<int>(i));
        if (pattern == nullptr)
            continue;
        auto range = pattern->note_map.equal_range(position);
        for (auto it = range.first; it != range.second; ++it)
        {
            if (!it->second)
                continue;
            // The copy comes from the note pool, whatever the pattern's note came from.
            Note* copy = PooledCopy(*it->second);
            if (copy == nullptr)
            {
                ++m_nDroppedNotes;
                continue;
            }
            copy->set_position(static_cast<unsigned>(tick));
            // Swing delays the off-beat sixteenths by up to half a sixteenth; humanize
            // spreads the start around the beat.
            float offset = 0.0f;
            // Example: resolution 48 makes a sixteenth 12 ticks, so positions 12, 36, 60 and on
            // swing; with swing factor 1 and size 500, the offset is 12 × 500 × 0.5 = 3000 frames.
            if (sixteenth > 0 && position % (2 * sixteenth) == sixteenth)
                offset += song->get_swing_factor() * static_cast<float>(sixteenth) * tickSize * 0.5f;
            const float humanize = song->get_humanize_time_value();
            // Subtracting 0.5 removes getGaussian's mean, leaving a spread with deviation 0.3 ×
            // humanize sixteenths, in frames.
            if (humanize != 0.0f)
                offset += (getGaussian(0.3f) - 0.5f) * humanize * static_cast<float>(sixteenth) * tickSize;
            // Truncated to whole frames.
            copy->m_nTimingOffset = static_cast<int>(offset);
            NotePtr shared = ShareNote(copy);
            AddDueNote(shared);
            Drop(shared);
        }
    }
}

// Sends the due control events to the sampler, then renders each due note whose frame falls in
// this buffer or has already passed. While playing, notes beyond the buffer stay for a later one;
// otherwise they are dropped. Each rendered note with positive velocity is also posted to the
// firmware.
void AGlobals::audioEngine_process_playNotes(unsigned long nframes)
{
    AudioOutput* output = m_pAudioOutput;
    if (output == nullptr)
        return;
    Sampler* sampler = AudioEngine::get_instance()->get_sampler();
    const bool playing = m_state == kEngineStatePlaying;
    // Frames come from the transport while playing, otherwise from the realtime count, matching
    // how the tick walk chose its ticks.
    const uint32_t frameBase = playing ? output->m_transport.m_nFrames.load() : m_nRealtimeFrames.load();

    for (const ControlEventPtr& event : m_dueControlEvents)
        sampler->AddControlEvent(event);
    DropAll(m_dueControlEvents);

    Song* song = m_pSong;
    const float humanizeVelocity = song != nullptr ? song->get_humanize_velocity_value() : 0.0f;
    size_t kept = 0;
    for (size_t i = 0; i < m_dueNotes.size(); ++i)
    {
        NotePtr& note = m_dueNotes[i];
        if (!note)
            continue;
        const double frame = getSampleForTick(note->get_position()) + static_cast<double>(note->m_nFrameOffset);
        const uint32_t noteFrame = static_cast<uint32_t>(std::ceil(frame));
        // Example: base 1000 and 256 frames: frame 1100 is due, 1300 waits, and 900 is late, so it
        // still plays but gets no start frame here.
        const bool due = frameBase <= noteFrame && static_cast<uint64_t>(noteFrame) < static_cast<uint64_t>(frameBase) + nframes;
        const bool late = noteFrame < frameBase;
        if (!due && !late)
        {
            // Its frame lies beyond this buffer: while the transport runs it waits for
            // the buffer that holds it.
            if (playing)
            {
                // Waiting notes are compacted to the front in order; swap leaves the share counts
                // untouched.
                if (kept != i)
                    m_dueNotes[kept].swap(note);
                ++kept;
            }
            continue;
        }
        if (due)
            note->m_nStartFrame = noteFrame - note->m_nFrameOffset;
        // Velocity spread: deviation 0.2 × the humanize value, centred on the note's velocity.
        if (humanizeVelocity != 0.0f)
            note->set_velocity(note->get_velocity() + (getGaussian(0.2f) - 0.5f) * humanizeVelocity);
        const boost::shared_ptr<Instrument>& instrument = note->get_instrument();
        if (instrument)
        {
            const float factor = instrument->get_random_pitch_factor();
            // Pitch spread: 2g − 1 has mean 0 and deviation 0.4, scaled by the instrument's
            // factor.
            if (factor != 0.0f)
                note->set_pitch(note->get_pitch() + (2.0f * getGaussian(0.2f) - 1.0f) * factor);
        }
        Vozozuzu::RenderNoteWithSampler(note, sampler);
        // Notes of zero or negative velocity are rendered but not posted.
        if (note->get_velocity() > 0.0f)
        {
            ANoteMessage* message = m_pOwner->CreateNoteMessage(note);
            if (message != nullptr)
            {
                AEnvelope envelope = RtEnvelope(message);
                EventQueue::get_instance()->push_event(kEventNotePlayed, envelope);
                ARtReleaseQueue::Release(envelope);
            }
            else
                ++m_nDroppedEvents;
        }
    }
    // The notes played (and those that came too late) leave the list; their shares go to
    // the worker.
    for (size_t i = kept; i < m_dueNotes.size(); ++i)
        Drop(m_dueNotes[i]);
    m_dueNotes.resize(kept);
}

void AGlobals::audioEngine_clearNoteQueue(int track)
{
    // The cut goes to the audio thread in turn with the notes sent before it; no lock.
    Sampler* sampler = AudioEngine::get_instance()->get_sampler();
    if (track < 0)
        sampler->stop_playing_all_notes();
    else
        sampler->StopPlayingNotesOnTrack(track);
}

// ---------------------------------------------------------------------------------------
// Queueing

void AGlobals::audioEngine_noteOn(const NotePtr& note)
{
    // Notes are accepted only while ready or playing; they wait in the pending heap until the tick
    // walk reaches their position.
    if (!note || !IsPlayingOrReady(m_state))
        return;
    PushPendingNote(note);
}

void AGlobals::audioEngine_noteOff(const NotePtr& note)
{
    if (!note || !IsPlayingOrReady(m_state))
        return;
    // Note-offs skip the queue and go to the sampler at once.
    AudioEngine::get_instance()->get_sampler()->note_off(note, true);
}

void AGlobals::audioEngine_controlEvent(const ControlEventPtr& event)
{
    if (!event || !IsPlayingOrReady(m_state))
        return;
    // When the queue is full on the audio thread the event is lost, counted in m_nDroppedEvents.
    if (!HasRoom(m_controlEventQueue))
    {
        ++m_nDroppedEvents;
        return;
    }
    m_controlEventQueue.push_back(event);
}

void AGlobals::audioEngine_clearControlEvents()
{
    DropAll(m_controlEventQueue);
    DropAll(m_dueControlEvents);
}

namespace
{
    // Removes the events that match, keeping the order of the rest.
    template <typename Matches>
    void RemoveEvents(std::vector<AGlobals::ControlEventPtr>& queue, Matches matches)
    {
        // The erased entries' shares end with the erase, on the calling thread, not through the
        // release queue.
        queue.erase(std::remove_if(queue.begin(), queue.end(), matches), queue.end());
    }
}

void AGlobals::audioEngine_clearControlEventsOnTrack(int track)
{
    auto onTrack = [track](const ControlEventPtr& event) { return event && event->TrackNumber() == track; };
    RemoveEvents(m_controlEventQueue, onTrack);
    RemoveEvents(m_dueControlEvents, onTrack);
}

void AGlobals::audioEngine_clearControlEvents(int controller)
{
    auto ofController = [controller](const ControlEventPtr& event) {
        return event && static_cast<int>(event->ControllerID()) == controller;
    };
    RemoveEvents(m_controlEventQueue, ofController);
    RemoveEvents(m_dueControlEvents, ofController);
}

// ---------------------------------------------------------------------------------------
// Drivers

AudioOutput* AGlobals::createDriver(const std::string& name)
{
    // Builds the driver a name asks for, wired to audioEngine_process with this engine. Null comes
    // back in three cases: an unknown name, which also raises error 0; a driver reporting the
    // NullDriver class, unless Fake was asked for; and a driver whose init fails.
    AudioOutput* driver = nullptr;
    if (name == "Oss")
        driver = new OssDriver(&AGlobals::audioEngine_process, this);
    else if (name == "Jack")
        driver = new JackOutput(&AGlobals::audioEngine_process, this);
    else if (name == "Alsa")
        driver = new AlsaAudioDriver(&AGlobals::audioEngine_process, this);
    else if (name == "PortAudio")
        driver = new PortAudioDriver(&AGlobals::audioEngine_process, this);
    else if (name == "APluginDriver")
    {
        driver = new APluginDriver(&AGlobals::audioEngine_process, this);
        driver->SetClearOutputBuffersBeforeRendering(false);
    }
    else if (name == "CoreAudio")
        driver = new CoreAudioDriver(&AGlobals::audioEngine_process, this);
    else if (name == "Fake")
        driver = new FakeDriver(&AGlobals::audioEngine_process, this);
    else
        audioEngine_raiseError(0);

    if (driver != nullptr && name != "Fake" && driver->get_class_name() == "NullDriver")
    {
        delete driver;
        driver = nullptr;
    }
    // The preferences reader checks the size already; a value set since is held to what
    // one cycle can render.
    const int bufferSize = Preferences::getInstance()->m_nBufferSize.load();
    // A positive preference is capped at kMaxCycleFrames; zero or negative takes
    // Preferences::kDefaultBufferSize.
    const unsigned frames = bufferSize > 0 ? std::min<unsigned>(static_cast<unsigned>(bufferSize), kMaxCycleFrames)
                                           : Preferences::kDefaultBufferSize;
    if (driver != nullptr && driver->init(frames) != 0)
    {
        delete driver;
        driver = nullptr;
    }
    return driver;
}

// Acts only from the initialized state and returns 1 otherwise. The state then becomes ready with
// a song, prepared without one.
int AGlobals::audioEngine_startAudioDrivers(std::string input, std::string output)
{
    EngineLock lock("audioEngine_startAudioDrivers");
    if (m_state != kEngineStateInitialized)
        return 1;

    const std::string choice = Preferences::getInstance()->m_sAudioDriver;
    AudioOutput* driver = nullptr;
    if (choice == "Auto")
    {
        // Auto tries these names in order and keeps the first driver that builds.
        for (const char* name : {"Jack", "Alsa", "CoreAudio", "PortAudio", "Oss", "APluginDriver"})
        {
            driver = createDriver(name);
            if (driver != nullptr)
                break;
        }
    }
    else
        driver = createDriver(choice);
    // When none builds, error 1 is raised and the silent NullDriver takes over.
    if (driver == nullptr)
    {
        audioEngine_raiseError(1);
        driver = new NullDriver(&AGlobals::audioEngine_process, this);
        driver->init(0);
    }

    m_pMidiInput = nullptr;
    m_pAudioOutput = driver;
    Song* song = m_pSong;
    SetState(song != nullptr ? kEngineStateReady : kEngineStatePrepared, false);
    if (song != nullptr)
        driver->setBpm(song->m_fBPM);
    Sampler* sampler = AudioEngine::get_instance()->get_sampler();
    sampler->set_audio_output(driver);

    int result;
    if (driver->get_class_name() == "PortAudioDriver")
    {
        // PortAudio takes the device names; the other drivers connect without them.
        result = driver->connect(input, output);
        // With no device to play on at all the engine stands on the silent driver; the
        // result still tells the firmware why.
        auto* portAudio = static_cast<PortAudioDriver*>(driver);
        if (!portAudio->HasStream() && !(input == "none" && output == "none")
            && portAudio->GetOutputDeviceList().size() <= 1)
        {
            sampler->set_audio_output(nullptr);
            driver->disconnect();
            delete driver;
            driver = new NullDriver(&AGlobals::audioEngine_process, this);
            driver->init(0);
            driver->connect();
            m_pAudioOutput = driver;
            sampler->set_audio_output(driver);
        }
    }
    else
        result = driver->connect();
    adoptDeviceRate(driver);
    // Its first cycle waits for the lock: it meets only what is sent from here on.
    sampler->OutputChanged(RunsCycles(driver));

    // A new transport knows no tick size yet: give it the song's tempo.
    if (song != nullptr && !audioEngine_process_checkBPMChanged(song->m_fBPM))
        m_fPendingBpm = song->m_fBPM.load();

    Effects::getInstance()->SetSampleRate(driver->getSampleRate());
    // keepRunning false: plug-ins are deactivated, wired to the new driver's buffers and activated
    // again.
    audioEngine_setupLadspaFX(driver->getBufferSize(), false);
    // The state is posted only here, once everything is wired.
    PostRtIntEvent(kEventStateChanged, m_state);
    return result;
}

void AGlobals::outputReopened(AudioOutput* driver)
{
    // A stream that failed to come back runs no cycle: the sampler then takes nothing more.
    EngineLock lock("outputReopened");
    AudioEngine::get_instance()->get_sampler()->OutputChanged(RunsCycles(driver));
}

void AGlobals::adoptDeviceRate(AudioOutput* driver)
{
    // A device runs at the rate it opened at, its own when it refused the one asked for: the
    // engine runs at that rate, and a driver made later asks for it first.
    if (driver == nullptr || driver->get_class_name() != "PortAudioDriver"
        || !static_cast<PortAudioDriver*>(driver)->HasStream())
        return;
    const unsigned rate = driver->getSampleRate();
    // A rate of 0 leaves the preference as it was.
    if (rate > 0)
        Preferences::getInstance()->m_nSampleRate = static_cast<int>(rate);
}

void AGlobals::audioEngine_stopAudioDrivers()
{
    if (m_state == kEngineStatePlaying)
        audioEngine_stop(false);
    // A running driver is stopped whatever the state reads meanwhile (the audio thread may
    // just have started the transport): its thread never outlives the engine, its buses or
    // their plug-ins.
    AudioOutput* driver = m_pAudioOutput;
    if (driver == nullptr)
        return;

    // The driver stops calling the engine before the lock is taken: PortAudio waits for
    // its callback, which must never wait for whoever holds the lock.
    driver->StopStream();
    {
        EngineLock lock("audioEngine_stopAudioDrivers");
        Sampler* sampler = AudioEngine::get_instance()->get_sampler();
        sampler->set_audio_output(nullptr);
        sampler->OutputChanged(false);
        m_pAudioOutput = nullptr;
        m_fOutputLatency = 0.0;
        m_pMainOut_L = m_silenceBuffer;
        m_pMainOut_R = m_silenceBuffer;
        // Posted, so the firmware sees the engine back at initialized.
        SetState(kEngineStateInitialized, true);
    }
    // Disconnect and delete come after the lock is released.
    driver->disconnect();
    delete driver;
}

void AGlobals::audioEngine_restartAudioDrivers()
{
    audioEngine_stopAudioDrivers();
    // Restarts on the default devices, whatever was chosen before.
    audioEngine_startAudioDrivers("default", "default");
}

int AGlobals::audioEngine_setBufferSize(unsigned frames)
{
    // The preference is stored even without a driver, so the next driver is built with it.
    Preferences::getInstance()->m_nBufferSize = static_cast<int>(frames);
    AudioOutput* output = m_pAudioOutput;
    if (output == nullptr)
        return 0;
    // Whether the driver reopens is decided before the call changes its size.
    const bool reopens = output->getBufferSize() != frames;
    const int result = output->setBufferSize(frames);
    if (reopens)
        outputReopened(output);
    if (result != 0)
    {
        EventQueue::get_instance()->push_event(kEventError,
            AEnvelope(new AErrorMessage("The audio device could not be reopened with the new buffer size.")));
    }
    return result;
}

int AGlobals::audioEngine_setSampleRate(unsigned rate)
{
    Preferences::getInstance()->m_nSampleRate = static_cast<int>(rate);
    AudioOutput* output = m_pAudioOutput;
    if (output == nullptr)
        return 0;
    const bool reopens = output->getSampleRate() != rate;
    const int result = output->setSampleRate(rate);
    if (reopens)
        outputReopened(output);
    adoptDeviceRate(output);
    if (result == 0)
        Effects::getInstance()->SetSampleRate(output->getSampleRate());
    if (result != 0)
    {
        EventQueue::get_instance()->push_event(kEventError,
            AEnvelope(new AErrorMessage("The audio device could not be reopened with the new sample rate.")));
    }
    // A new rate changes frames per tick, so the song's tempo is applied again under the lock, or
    // left pending.
    Song* song = m_pSong;
    if (song != nullptr)
    {
        EngineLock lock("audioEngine_setSampleRate");
        if (!audioEngine_process_checkBPMChanged(song->m_fBPM))
            m_fPendingBpm = song->m_fBPM.load();
    }
    return result;
}

std::vector<std::string> AGlobals::audioEngine_getInputDeviceList() const
{
    AudioOutput* output = m_pAudioOutput;
    // Without a driver, the list holds the one entry "no device"; the rate list likewise holds
    // 44100.
    return output != nullptr ? output->GetInputDeviceList() : std::vector<std::string>{"no device"};
}

std::vector<std::string> AGlobals::audioEngine_getOutputDeviceList() const
{
    AudioOutput* output = m_pAudioOutput;
    return output != nullptr ? output->GetOutputDeviceList() : std::vector<std::string>{"no device"};
}

std::vector<uint32_t> AGlobals::audioEngine_getSupportedSampleRates() const
{
    AudioOutput* output = m_pAudioOutput;
    return output != nullptr ? output->GetSupportedSampleRates() : std::vector<uint32_t>{44100};
}
}
