/*
 * Writes engine output to a file through a ring of interleaved samples: ExportBlock clips and
 * queues each block and WriteRing drains the ring into the ExportFile. The thread started by
 * connect runs either RtExportLoop, which drains what the live driver queued through
 * RtExportBlock, or NrtExportLoop, which drives the process function itself and writes each block
 * at once. The threads signal each other through m_wake with the running and complete flags. Fail
 * keeps the first fault and marks the status failed. disconnect detaches, signals completion and
 * joins the thread before it closes, checks the frame limit and publishes or discards the file.
 */
#include "engine/drivers/DiskWriterDriver.h"

#include "engine/prefs/Preferences.h"
#include "engine/core/facade/AEngineHost.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace D2Urod
{
namespace
{
    // Masking wraps an index into the ring: (kRingSize + 3) & kRingMask is 3.
    constexpr int kRingMask = DiskWriterDriver::kRingSize - 1;
    static_assert((DiskWriterDriver::kRingSize & kRingMask) == 0, "the ring size is a power of two");

    // The realtime writer looks for work this often while the ring is empty; whatever the ring
    // holds is written out at once.
    constexpr auto kWriterPoll = std::chrono::milliseconds(5);
    // Past its frame limit the non-realtime loop keeps the engine running at this pace, so
    // the end of what it exports still reaches the transport.
    constexpr auto kPacePastLimit = std::chrono::milliseconds(1);
    // A buffer the engine could not render (another thread held what it needs) is tried again
    // after this pause.
    constexpr auto kRetryBusyCycle = std::chrono::microseconds(100);

    // The export bit depth of the system settings, 16 until there are any.
    int SystemExportBitDepth()
    {
        return AEngineHost::Current().ExportBitDepth();
    }

    // Full scale at most; a value that is not a number is written as silence.
    inline float Clip(float x)
    {
        if (x > 1.0f)
            return 1.0f;
        // Any value in [-1, 1] returns unchanged; NaN fails both this test and the one above.
        if (x >= -1.0f)
            return x;
        // Only values below -1 and NaN reach here: -3 gives -1, while NaN fails the comparison and
        // gives 0.
        return x < -1.0f ? -1.0f : 0.0f;
    }
}

// A null process function selects realtime mode; a frame limit of zero or below means no limit.
DiskWriterDriver::DiskWriterDriver(audioProcessCallback processCallback, void* arg, unsigned sampleRate,
                                   std::string fileName, int frameLimit, int channelMode, int bitDepth)
    : m_bRealtime(processCallback == nullptr ? 1 : 0)
    , m_nSampleRate(sampleRate)
    , m_sFileName(std::move(fileName))
    , m_processCallback(processCallback)
    , m_pArg(arg)
    , m_nFrameLimit(frameLimit > 0 ? frameLimit : 0)
    , m_nChannelMode(channelMode)
    , m_nBitDepth(bitDepth)
{
    set_class_name("DiskWriterDriver");
    // Until init runs, the transport's block size follows the preferred buffer size.
    m_transport.m_nFramesPerBlock = Preferences::getInstance()->m_nBufferSize.load();
}

DiskWriterDriver::~DiskWriterDriver()
{
    // Completion also wakes a non-realtime loop still waiting for its go signal, so the join
    // cannot hang there.
    SetExportComplete(true);
    JoinWriter();
}

int DiskWriterDriver::init(unsigned bufferSize)
{
    m_nBufferSize = bufferSize;
    m_transport.m_nFramesPerBlock = static_cast<int32_t>(bufferSize);
    // Only the non-realtime writer renders into buffers of its own; in realtime mode the live
    // driver passes its buffers to RtExportBlock and getOut_L stays null.
    if (!m_bRealtime)
    {
        m_left.reset(new float[bufferSize]());
        m_right.reset(new float[bufferSize]());
        m_pOut_L = m_left.get();
        m_pOut_R = m_right.get();
    }
    // Each init makes a fresh cleared ring and restarts both indices at zero, so RtExportBlock
    // never needs to allocate.
    m_ring.reset(new float[kRingSize]());
    m_nRingWrite = 0;
    m_nRingRead = 0;
    return 0;
}

int DiskWriterDriver::connect()
{
    const bool opened = OpenExportFile();
    // A realtime writer without a file starts no thread, its failure already recorded; a
    // non-realtime one goes on so the engine still runs to its end.
    if (!opened && m_bRealtime)
        return 0;
    // The non-realtime loop sets its transport rolling as it starts.
    if (!m_bRealtime)
        play();
    // The thread captures this; disconnect and the destructor join it before the members go.
    m_writer = std::thread([this] {
        try
        {
            if (m_bRealtime)
                RtExportLoop();
            else
                NrtExportLoop();
        }
        catch (...)
        {
            // An exception escaping a loop is recorded as a write failure instead of ending the
            // program.
            Fail(kWriteFailed);
        }
    });
    return 0;
}

void DiskWriterDriver::disconnect()
{
    // A second call returns at once; the file was already closed and published or discarded.
    if (m_bDisconnected)
        return;
    m_bDisconnected = true;
    // Detaching first means no live block is still filling the ring while it is drained and later
    // freed.
    if (m_bRealtime)
        Detach();
    // Completion makes RtExportLoop drain what is queued and return, and ends NrtExportLoop after
    // its current cycle.
    SetExportComplete(true);
    JoinWriter();

    const bool wasOpen = m_file.IsOpen();
    if (wasOpen && !m_file.Close())
        Fail(kCloseFailed);
    // ExportBlock caps the count at the limit, so it can only fall short: a limit of 1000 with 768
    // taken fails as kIncomplete.
    if (!m_bRealtime && m_nFrameLimit > 0 && m_nFrameCount != m_nFrameLimit)
        Fail(kIncomplete);
    // A status still running here means no fault occurred.
    if (m_nExportStatus == kStatusRunning)
        m_nExportStatus = kStatusFinished;
    // A live take cannot be played again: what was written before a fault is kept.
    const bool keepTake = m_bRealtime && wasOpen && m_nExportStatus == kStatusFailed
                          && m_failure != kCloseFailed;
    // A finished export is published; so is a realtime take that failed with its file open, unless
    // the fault was the close itself.
    if (m_nExportStatus == kStatusFinished || keepTake)
    {
        m_bPublished = m_file.Publish();
        if (!m_bPublished)
        {
            Fail(kPublishFailed);
            if (m_bRealtime)
            {
                // Kept under its temporary name rather than lost.
                m_sKeptName = m_file.TemporaryName();
                m_file.Keep();
            }
        }
    }
    // Discard is called on every path, after any Publish or Keep.
    m_file.Discard();

    // The output pointers are cleared before the buffers they point into are freed.
    m_pOut_L = nullptr;
    m_pOut_R = nullptr;
    m_left.reset();
    m_right.reset();
    // No realtime block is under way any more (Detach), so the ring may go.
    m_ring.reset();
}

void DiskWriterDriver::SetExportRunning()
{
    {
        // Setting the flag under the mutex keeps a waiter that has just tested its predicate from
        // missing the notify.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_bExportRunning = true;
    }
    m_wake.notify_all();
}

void DiskWriterDriver::SetExportComplete(bool complete)
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_bExportComplete = complete;
    }
    m_wake.notify_all();
}

void DiskWriterDriver::JoinWriter()
{
    if (m_writer.joinable())
        m_writer.join();
}

void DiskWriterDriver::Fail(Failure failure)
{
    // The exchange only replaces kNoFailure, so the first fault stays: a ring overflow followed by
    // a write failure still reports kRingOverflow, while the status becomes failed each time.
    Failure none = kNoFailure;
    m_failure.compare_exchange_strong(none, failure);
    m_nExportStatus = kStatusFailed;
}

bool DiskWriterDriver::OpenExportFile()
{
    // A bit depth of 0 resolves to the system setting; the resolved value is what BitDepth
    // reports.
    m_nResolvedBitDepth = m_nBitDepth != 0 ? m_nBitDepth : SystemExportBitDepth();
    // Each outcome other than kOpened records its failure and returns false; an unlisted value
    // returns false without recording one.
    switch (m_file.Open(m_sFileName, static_cast<int>(m_nSampleRate), Channels(), m_nResolvedBitDepth))
    {
        case ExportFile::kOpened:
            return true;
        case ExportFile::kTargetExists:
            Fail(kFileExists);
            return false;
        case ExportFile::kBadFormat:
            Fail(kBadFormat);
            return false;
        case ExportFile::kCannotCreate:
            Fail(kCannotCreate);
            return false;
    }
    return false;
}

int DiskWriterDriver::QueuedSamples() const
{
    // Masking the difference gives the count even after the write index wraps: write 5 and read
    // 2097150 give 7.
    return (m_nRingWrite.load(std::memory_order_acquire) - m_nRingRead.load(std::memory_order_acquire)) & kRingMask;
}

bool DiskWriterDriver::ExportBlock(const float* left, const float* right, unsigned blockFrames)
{
    const int channels = Channels();
    int frames = static_cast<int>(blockFrames);
    // Only this method stores the frame count, so a relaxed load reads its own last value.
    const int taken = m_nFrameCount.load(std::memory_order_relaxed);
    if (m_nFrameLimit > 0)
        frames = std::min(frames, m_nFrameLimit - taken);
    if (frames > 0 && left != nullptr && right != nullptr && m_ring)
    {
        int write = m_nRingWrite.load(std::memory_order_relaxed);
        const int read = m_nRingRead.load(std::memory_order_acquire);
        // One slot always stays empty so a full ring cannot look empty: with the ring empty, free
        // is kRingSize - 1.
        const int free = kRingMask - ((write - read) & kRingMask);
        // A block that does not fit is dropped whole and the export fails, rather than overwriting
        // unread samples.
        if (frames * channels > free)
        {
            Fail(kRingOverflow);
            return false;
        }
        float* ring = m_ring.get();
        if (channels == 1)
        {
            for (int i = 0; i < frames; ++i)
            {
                // Mono writes the clipped sum of both channels, so two full-scale channels clip to
                // 1.
                ring[write] = Clip(left[i] + right[i]);
                write = (write + 1) & kRingMask;
            }
        }
        else
        {
            for (int i = 0; i < frames; ++i)
            {
                ring[write] = Clip(left[i]);
                // In stereo write starts at 0 and advances by 2 in an even-sized ring, so write +
                // 1 never passes its end.
                ring[write + 1] = Clip(right[i]);
                write = (write + 2) & kRingMask;
            }
        }
        // The samples are published before the index with release, so a reader that acquires the
        // index sees them; the frame count follows.
        m_nRingWrite.store(write, std::memory_order_release);
        m_nFrameCount.store(taken + frames, std::memory_order_release);
    }
    // Offline export writes at once on the rendering thread, so the ring holds at most one block
    // there.
    if (!m_bRealtime)
    {
        const int queued = QueuedSamples();
        if (queued > 0 && !WriteRing(queued))
            return false;
    }
    // False for any recorded failure, including one raised on an earlier call.
    return m_nExportStatus != kStatusFailed;
}

bool DiskWriterDriver::WriteRing(int count)
{
    const int channels = Channels();
    const int read = m_nRingRead.load(std::memory_order_relaxed);
    // A queued run may wrap past the ring's end and is written in two parts: read at kRingSize -
    // 100 with 300 queued writes 100, then 200 from index 0.
    const int first = std::min(count, kRingSize - read);
    const float* ring = m_ring.get();
    // Write takes frames, so sample counts are divided by the channel count; in stereo both parts
    // stay even because indices move in pairs.
    if (!m_file.Write(ring + read, first / channels)
        || (count > first && !m_file.Write(ring, (count - first) / channels)))
    {
        Fail(kWriteFailed);
        return false;
    }
    // The read index moves only after the write, so the producer cannot overwrite samples still
    // being written.
    m_nRingRead.store((read + count) & kRingMask, std::memory_order_release);
    return true;
}

void DiskWriterDriver::RtExportLoop()
{
    for (;;)
    {
        // Completion is read before the count, so samples queued before completion are still
        // drained on the last pass.
        const bool complete = m_bExportComplete;
        const int count = QueuedSamples();
        if (count > 0)
        {
            if (!WriteRing(count))
                return;
            // Loops at once to drain anything queued during the write.
            continue;
        }
        if (complete)
            return;
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        // Waits at most kWriterPoll, waking early only on completion; new samples do not notify,
        // so they wait for the poll.
        m_wake.wait_for(lock, kWriterPoll, [this] { return m_bExportComplete.load(); });
    }
}

void DiskWriterDriver::NrtExportLoop()
{
    {
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        // Waits for the go signal, or for completion when the export is cancelled before it
        // starts.
        m_wake.wait(lock, [this] { return m_bExportRunning || m_bExportComplete; });
    }
    const bool writing = m_file.IsOpen();
    while (!m_bExportComplete)
    {
        // Past the limit each cycle is paced by kPacePastLimit and not exported; completion during
        // that wait ends the loop.
        const bool pastLimit = m_nFrameLimit > 0 && m_nFramesRendered >= m_nFrameLimit;
        if (pastLimit)
        {
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            if (m_wake.wait_for(lock, kPacePastLimit, [this] { return m_bExportComplete.load(); }))
                break;
        }
        // Any result other than 0 and kCycleNotRendered, such as 1, ends the loop.
        const int ended = m_processCallback(m_nBufferSize, m_pArg);
        if (ended == kCycleNotRendered)
        {
            // The engine was busy: this buffer is rendered again once it is free.
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            m_wake.wait_for(lock, kRetryBusyCycle, [this] { return m_bExportComplete.load(); });
            // The rendered count does not advance, so the same buffer is tried again.
            continue;
        }
        if (ended != 0)
            break;
        // A failed export keeps the engine running without writing, so its end still comes.
        if (!pastLimit && writing && m_nExportStatus == kStatusRunning)
            ExportBlock(m_pOut_L, m_pOut_R, m_nBufferSize);
        // Counts every rendered buffer, exported or not: a limit of 1000 with 512-frame buffers
        // exports 512 then 488 frames and is past the limit at 1024.
        m_nFramesRendered += static_cast<long>(m_nBufferSize);
    }
    int running = kStatusRunning;
    // Only a status still running becomes finished, so a fault recorded meanwhile is kept.
    m_nExportStatus.compare_exchange_strong(running, kStatusFinished);
}

void DiskWriterDriver::RtExportBlock(float* left, float* right, unsigned frames)
{
    // The counter is raised before the detached flag is read, both sequentially consistent, so
    // either Detach sees this call under way or this call sees the flag.
    m_nFeeding.fetch_add(1);
    if (!m_bDetached.load() && m_nExportStatus.load(std::memory_order_relaxed) == kStatusRunning
        && m_transport.m_status == TransportInfo::kRolling && m_ring)
    {
        ExportBlock(left, right, frames);
    }
    m_nFeeding.fetch_sub(1);
}

void DiskWriterDriver::Detach()
{
    m_bDetached.store(true);
    // Polls each millisecond and stops after 1000 tries, about a second, whether or not a call is
    // still under way.
    for (int i = 0; i < 1000 && m_nFeeding.load() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}
