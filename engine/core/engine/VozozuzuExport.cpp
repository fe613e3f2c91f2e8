// The engine's export operations: the disk writer replaces the live driver for an offline
// export, or is fed by the live driver for a realtime one (a "Live" export or a recording).

#include "engine/core/engine/Vozozuzu.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/realtime/EngineLock.h"
#include "engine/core/engine/EventQueue.h"
#include "engine/drivers/APluginDriver.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/drivers/DiskWriterDriver.h"
#include "engine/drivers/PortAudioDriver.h"
#include "engine/model/Song.h"
#include "engine/prefs/Preferences.h"
#include "engine/sampler/Sampler.h"
#include "base/messages/AErrorMessage.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace D2Urod
{
namespace
{
    // A realtime writer the live driver has let go of. It is deleted at the next export (or
    // at exit), long after any callback that had just picked it up has left it.
    std::mutex gRetiredMutex;
    // Holds at most one retired writer. initExportSong empties it under gRetiredMutex, and
    // stopExportSong's reset deletes any writer it still held before taking the new one.
    std::unique_ptr<DiskWriterDriver> gRetired;

    // The last frame count read, answered while an export is being started or stopped.
    std::atomic<int> gLastFrameCount{0};

    // Tells the writer apart from live drivers by class name. Null gives false. It is true only
    // while an offline export has put the writer in place of the audio output.
    bool IsDiskWriter(AudioOutput* output)
    {
        return output != nullptr && output->get_class_name() == "DiskWriterDriver";
    }

    // Cuts the path after its last '/', so "/tmp/take.wav" gives "take.wav". A path with no slash
    // comes back whole.
    std::string BaseName(const std::string& path)
    {
        const std::string::size_type slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // kNoFailure and kIncomplete give an empty text, which PostExportError drops. So neither a
    // clean end nor a cancelled one shows a message.
    std::string FailureText(DiskWriterDriver::Failure failure, const std::string& path)
    {
        const std::string name = "\"" + BaseName(path) + "\"";
        switch (failure)
        {
            case DiskWriterDriver::kFileExists:
                return name + " exists already; it was not overwritten.";
            case DiskWriterDriver::kBadFormat:
                return "Exports are written with 16 or 24 bits only.";
            case DiskWriterDriver::kCannotCreate:
                return name + " could not be created.";
            case DiskWriterDriver::kRingOverflow:
                return "The disk was too slow; " + name + " was not saved.";
            case DiskWriterDriver::kWriteFailed:
            case DiskWriterDriver::kCloseFailed:
                return name + " could not be written. Is the disk full?";
            case DiskWriterDriver::kPublishFailed:
                return name + " could not be saved under its name.";
            case DiskWriterDriver::kNoFailure:
            case DiskWriterDriver::kIncomplete:
                break;
        }
        return std::string();
    }

    // What a fault while a live take ran left on disk, told with the fault.
    std::string TakeText(DiskWriterDriver::Failure failure, const std::string& path, bool published,
                         const std::string& keptName)
    {
        const std::string name = "\"" + BaseName(path) + "\"";
        // A kept name wins over any failure code, because the take survives under another name.
        if (!keptName.empty())
            return name + " could not be saved under its name; the recording was kept as \"" + BaseName(keptName)
                   + "\".";
        // With nothing published, the take left no file, so it reads like an offline failure.
        if (!published)
            return FailureText(failure, path);
        // Published after an overflow or write failure means the file holds the take up to the
        // fault. These two cases say so instead of reporting a loss.
        switch (failure)
        {
            case DiskWriterDriver::kRingOverflow:
                return "The disk was too slow; " + name + " holds the recording up to that moment.";
            case DiskWriterDriver::kWriteFailed:
                return name + " could not be written to its end. Is the disk full? What was written was kept.";
            default:
                return FailureText(failure, path);
        }
    }

    // Shown on the LCD as an engine error.
    void PostExportError(const std::string& text)
    {
        // An empty text posts nothing, which is how FailureText's silent cases stay silent.
        if (!text.empty())
            EventQueue::get_instance()->push_event(kEventError, AEnvelope(new AErrorMessage(text)));
    }

    // Failures found while the export ran; those of opening are reported when it is prepared,
    // and a cancelled export is no error.
    bool ReportedAtTheEnd(DiskWriterDriver::Failure failure)
    {
        // kFileExists, kBadFormat and kCannotCreate are left out because initExportSong already
        // posted them when the writer opened.
        return failure == DiskWriterDriver::kRingOverflow || failure == DiskWriterDriver::kWriteFailed
               || failure == DiskWriterDriver::kCloseFailed || failure == DiskWriterDriver::kPublishFailed;
    }

    // Takes the preference buffer size. A value of zero or less becomes 512, and anything above
    // Sampler::kMaxBufferFrames is cut down to it.
    unsigned BlockFrames()
    {
        const int frames = Preferences::getInstance()->m_nBufferSize;
        if (frames <= 0)
            return 512;
        return frames > static_cast<int>(Sampler::kMaxBufferFrames) ? Sampler::kMaxBufferFrames
                                                                     : static_cast<unsigned>(frames);
    }

    // The live driver's rate; the preferences' rate when it has none (the silent driver).
    unsigned ExportSampleRate(AudioOutput* live)
    {
        // A null driver, or one reporting 0, falls back to the preferences. Failing those too, it
        // uses 44100.
        const unsigned rate = live != nullptr ? live->getSampleRate() : 0;
        if (rate != 0)
            return rate;
        const int preferred = Preferences::getInstance()->m_nSampleRate;
        return preferred > 0 ? static_cast<unsigned>(preferred) : 44100;
    }

    // Gives a live driver a realtime writer to feed, or takes it back (null).
    void AttachToLiveDriver(AudioOutput* live, DiskWriterDriver* writer)
    {
        if (live == nullptr)
            return;
        // Only these two driver classes take a writer. Any other driver is left as it was, and the
        // writer is then fed by no one.
        if (live->get_class_name() == "PortAudioDriver")
            static_cast<PortAudioDriver*>(live)->SetExportDriver(writer);
        else if (live->get_class_name() == "APluginDriver")
            static_cast<APluginDriver*>(live)->SetExportDriver(writer);
    }
}

bool Vozozuzu::IsExportPrepared() const
{
    // Recursive, because initExportSong calls this while already holding the same mutex.
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    // Prepared means either the writer stands in for the audio output (offline) or a realtime
    // writer is published in the globals.
    return m_pGlobals != nullptr && (IsDiskWriter(getAudioOutput()) || m_pGlobals->m_pExportDriver != nullptr);
}

bool Vozozuzu::initExportSong(const std::string& fileName, int frameLimit, bool nonRealtime, int channelMode,
                              int bitDepth)
{
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    // Returns false without posting anything, so a second prepare does not disturb the one already
    // in place.
    if (m_pGlobals == nullptr || IsExportPrepared())
        return false;
    {
        std::lock_guard<std::mutex> retired(gRetiredMutex);
        // The previous realtime writer is deleted here. By now no callback can still be inside it.
        gRetired.reset();
    }
    gLastFrameCount = 0;

    AudioOutput* live = getAudioOutput();
    Song* song = getSong();
    // No error is posted, and this happens before the master volume is touched.
    if (nonRealtime && song == nullptr)
        return false;
    // Only a device driver hands over the buffers it plays.
    if (!nonRealtime && (live == nullptr || live->get_class_name() != "PortAudioDriver"))
    {
        PostExportError("Recording needs a running audio device.");
        return false;
    }

    Sampler* sampler = AudioEngine::get_instance()->get_sampler();
    // The volume is saved only when none is held yet. A prepare after a failed one therefore keeps
    // the original volume, not the 0.0 set just below.
    if (!m_bExportVolumeSaved)
        m_fSavedMasterVolume = sampler->MasterVolume();
    m_bExportVolumeSaved = true;
    // Muted until startExportSong or stopExportSong puts the saved volume back.
    sampler->SetMasterVolume(0.0f);
    m_bExportIsNonRealtime = nonRealtime;
    // Read before the live driver is stopped below, so an offline export takes the rate the
    // devices ran at.
    const unsigned rate = ExportSampleRate(live);
    const unsigned frames = BlockFrames();

    DiskWriterDriver* writer;
    if (nonRealtime)
    {
        if (getState() == kEngineStatePlaying)
            sequencer_stop();
        // Mode and loop flag are saved here and put back by stopExportSong. Looping stays off
        // while the writer drives the song.
        m_nSavedSongMode = song->get_mode();
        m_bSavedLoopEnabled = song->is_loop_enabled();
        song->set_loop_enabled(false);
        // The live driver stops before the writer replaces it as audio output.
        m_pGlobals->audioEngine_stopAudioDrivers();

        // The writer gets the engine's process callback and the frame limit, so its own thread
        // drives the engine block by block.
        writer = new DiskWriterDriver(&AGlobals::audioEngine_process, m_pGlobals, rate, fileName, frameLimit,
                                      channelMode, bitDepth);
        writer->init(frames);
        {
            // Output, sampler, state, tempo and position are all switched under one engine lock.
            // The process cycle never sees half of the change.
            EngineLock lock("Vozozuzu::initExportSong");
            sampler->stop_playing_all_notes();
            m_pGlobals->m_pAudioOutput = writer;
            sampler->set_audio_output(writer);
            sampler->OutputChanged(true);
            writer->locate(0);
            // With the state Ready, the setBPM call below applies the song tempo at once rather
            // than caching it.
            m_pGlobals->m_state = kEngineStateReady;
            setBPM(song->m_fBPM);
            m_pGlobals->audioEngine_start(false, 0);
            m_pGlobals->m_nPatternPos = 0;
            m_pGlobals->m_nTickPosition = 0;
            // -1 marks no pattern as started, so playback begins from the first pattern.
            m_pGlobals->m_nPatternStartTick = -1;
            m_pGlobals->m_pMainOut_L = writer->getOut_L();
            m_pGlobals->m_pMainOut_R = writer->getOut_R();
            m_pGlobals->audioEngine_setupLadspaFX(frames, false);
            // Seeking to tick 0 after the reset puts the first rendered frame at the song's start.
            m_pGlobals->audioEngine_seek(0, false);
        }
        // The writer's thread waits for the go signal.
        writer->connect();
    }
    else
    {
        // No callback and no frame limit: the live driver pushes its buffers into this writer
        // until the export is stopped.
        writer = new DiskWriterDriver(nullptr, m_pGlobals, rate, fileName, 0, channelMode, bitDepth);
        writer->init(frames);
        writer->connect();
        // Published in the globals before it is attached, so GetExportFrameCount and
        // IsExportPrepared see it at once.
        m_pGlobals->m_pExportDriver = writer;
        AttachToLiveDriver(live, writer);
    }

    // On failure the writer stays installed and the volume stays muted. The export still counts as
    // prepared until stopExportSong clears it.
    if (writer->GetExportStatus() == DiskWriterDriver::kStatusFailed)
    {
        PostExportError(FailureText(writer->GetFailure(), fileName));
        return false;
    }
    return true;
}

void Vozozuzu::startExportSong()
{
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    if (m_pGlobals == nullptr)
        return;
    // Gives back the volume the prepare muted, in both kinds of export.
    if (m_bExportVolumeSaved)
    {
        AudioEngine::get_instance()->get_sampler()->SetMasterVolume(m_fSavedMasterVolume);
        m_bExportVolumeSaved = false;
    }
    AudioOutput* output = getAudioOutput();
    // Only an offline writer waits for this go signal. A realtime writer has been fed since it was
    // attached.
    if (m_bExportIsNonRealtime && IsDiskWriter(output))
    {
        m_bNrtExportRunning = true;
        static_cast<DiskWriterDriver*>(output)->SetExportRunning();
    }
}

bool Vozozuzu::stopExportSong(bool restartLiveDriver)
{
    std::lock_guard<std::recursive_mutex> guard(m_driverMutex);
    if (m_pGlobals == nullptr)
        return false;
    AudioOutput* output = getAudioOutput();
    // The audio output tells which kind of export this is. A realtime writer is found only through
    // the globals.
    const bool offline = IsDiskWriter(output);
    DiskWriterDriver* writer = offline ? static_cast<DiskWriterDriver*>(output) : m_pGlobals->m_pExportDriver;
    // With no writer, the call returns false at once. This is why a second stop is harmless.
    if (writer == nullptr)
        return false;

    Sampler* sampler = AudioEngine::get_instance()->get_sampler();
    // Cleared before the disconnect, so the process cycle and the sampler stop treating the output
    // as an offline export.
    m_bNrtExportRunning = false;
    if (!offline)
    {
        // The live driver lets go first; disconnect then waits until no callback is inside
        // the writer.
        AttachToLiveDriver(output, nullptr);
    }
    writer->disconnect();
    // Results are read now because the writer is deleted or retired below.
    const bool published = writer->Published();
    const DiskWriterDriver::Failure failure = writer->GetFailure();
    const std::string fileName = writer->FileName();
    const bool realtime = writer->IsRealtime();
    const std::string keptName = writer->KeptName();

    if (offline)
    {
        {
            EngineLock lock("Vozozuzu::stopExportSong");
            // The engine drops to Initialized and plays silence until a live driver is started
            // again.
            m_pGlobals->m_state = kEngineStateInitialized;
            sampler->set_audio_output(nullptr);
            sampler->OutputChanged(false);
            m_pGlobals->m_pAudioOutput = nullptr;
            m_pGlobals->m_pMainOut_L = m_pGlobals->m_silenceBuffer;
            m_pGlobals->m_pMainOut_R = m_pGlobals->m_silenceBuffer;
            if (Song* song = getSong())
            {
                song->set_mode(static_cast<Song::SongMode>(m_nSavedSongMode));
                song->set_loop_enabled(m_bSavedLoopEnabled);
            }
            // -1 leaves the engine with no pattern position after the export.
            m_pGlobals->m_nPatternPos = -1;
            m_pGlobals->m_nTickPosition = 0;
        }
        // Deleted outside the engine lock, after disconnect has already ended its thread's work.
        delete writer;
        if (restartLiveDriver)
        {
            // Back on the devices last chosen.
            const std::string inputDevice = m_sInputDeviceName.empty() ? "default" : m_sInputDeviceName;
            // Empty names fall back to "default", the devices an engine starts on.
            const std::string outputDevice = m_sOutputDeviceName.empty() ? "default" : m_sOutputDeviceName;
            m_pGlobals->audioEngine_startAudioDrivers(inputDevice, outputDevice);
            AudioOutput* live = getAudioOutput();
            Song* song = getSong();
            // The new driver learns the song tempo, which the export may have set.
            if (live != nullptr && song != nullptr)
                live->setBpm(song->m_fBPM);
        }
    }
    else
    {
        m_pGlobals->m_pExportDriver = nullptr;
        std::lock_guard<std::mutex> retired(gRetiredMutex);
        // Not deleted here, because a callback may just have picked it up. The next export or exit
        // frees it.
        gRetired.reset(writer);
    }

    // Covers exports stopped without ever being started.
    if (m_bExportVolumeSaved)
    {
        sampler->SetMasterVolume(m_fSavedMasterVolume);
        m_bExportVolumeSaved = false;
    }
    gLastFrameCount = 0;
    if (ReportedAtTheEnd(failure))
        PostExportError(realtime ? TakeText(failure, fileName, published, keptName) : FailureText(failure, fileName));
    return published;
}

int Vozozuzu::GetExportFrameCount() const
{
    // try_to_lock keeps a polling caller from blocking while an export starts or stops. Until the
    // lock is free it gets the last count read.
    std::unique_lock<std::recursive_mutex> guard(m_driverMutex, std::try_to_lock);
    if (!guard.owns_lock())
        return gLastFrameCount;
    // Only a realtime writer counts frames here. An offline export, or an engine without globals,
    // answers 0.
    DiskWriterDriver* writer = m_pGlobals != nullptr ? m_pGlobals->m_pExportDriver : nullptr;
    const int frames = writer != nullptr ? writer->GetFrameCount() : 0;
    gLastFrameCount = frames;
    return frames;
}
}
