/*
 * Sample holds decoded audio as shared sample data. A process-wide cache, guarded by its recursive
 * lock, maps each file to its data. Each sample also holds a play range (start, end and total
 * frames) stamped with the data's generation. Loading opens a file, or bytes in memory, with
 * libsndfile and decodes it into separate left and right arrays; data already cached for the file
 * is reused. Transform runs an ASampleOperation on copies and installs the result under the engine
 * lock. Save runs an optional operation on an interleaved copy and writes a WAV file atomically.
 */
#include "engine/samples/Sample.h"
#include "engine/core/facade/AEngineHost.h"

#include "engine/samples/ASampleOperation.h"
#include "engine/core/realtime/EngineLock.h"
#include "engine/core/engine/EventQueue.h"
#include "engine/samples/SampleCache.h"
#include "base/messages/AErrorMessage.h"
#include "base/errors/AFileException.h"
#include "base/files/AFileStore.h"
#include "platform/AtomicFile.h"

#include <sndfile.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace D2Urod
{
    namespace
    {
        // Frames read per call when a file has more than one channel; the read buffer holds this
        // many frames of every channel.
        const unsigned long kReadBlockFrames = 4096;

        // The file name: the part of the path after the last "/".
        std::string FileName(const AHardwareFile& file)
        {
            const std::string& path = file.GetRelativePath();
            // A path without "/" is all name; "samples/kick.wav" gives "kick.wav".
            const std::string::size_type slash = path.rfind('/');
            return slash == std::string::npos ? path : path.substr(slash + 1);
        }

        // The file name without its last extension.
        std::string BaseName(const AHardwareFile& file)
        {
            const std::string name = FileName(file);
            // Only the last dot is removed: "loop.take.wav" gives "loop.take", and a name without
            // a dot is returned whole.
            const std::string::size_type dot = name.rfind('.');
            return dot == std::string::npos ? name : name.substr(0, dot);
        }

        // The same file with its extension replaced.
        ASampleFile WithExtension(const AHardwareFile& file, const std::string& extension)
        {
            const std::string& path = file.GetRelativePath();
            const std::string::size_type slash = path.rfind('/');
            // The folder keeps its trailing "/", so "a/b.flac" with "wav" becomes "a/" + "b" +
            // ".wav".
            const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
            return ASampleFile(AHardwareFile(folder + BaseName(file) + "." + extension, file.GetFilesystem()));
        }

        bool PathExists(const std::string& path)
        {
            struct stat status;
            return ::stat(path.c_str(), &status) == 0;
        }

        // The sampling bit depth of the system settings; 16 or 24.
        // The system settings' bit depth for recorded and saved samples: 16 or 24.
        int SamplingBitDepth()
        {
            // Any value other than 24 falls back to 16.
            return AEngineHost::Current().SamplingBitDepth() == 24 ? 24 : 16;
        }

        // Closes a file descriptor on every path out (after the handle reading it).
        struct Descriptor
        {
            int fd = -1;
            ~Descriptor()
            {
                if (fd >= 0)
                    ::close(fd);
            }
        };

        // Closes a libsndfile handle on every path out.
        struct SoundFile
        {
            SNDFILE* handle = nullptr;
            ~SoundFile()
            {
                if (handle != nullptr)
                    sf_close(handle);
            }
        };

        // Writes interleaved frames as a WAV file: into a temporary file beside the target,
        // which then replaces the target. False, with the target untouched, on any failure.
        bool WriteWaveFile(const std::string& path, const float* frames, sf_count_t count, int channels,
                           int sampleRate, int bitDepth)
        {
            SF_INFO info;
            std::memset(&info, 0, sizeof info);
            info.samplerate = sampleRate;
            info.channels = channels;
            // 24-bit PCM is chosen only for a depth of exactly 24; anything else writes 16-bit.
            info.format = SF_FORMAT_WAV | (bitDepth == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
            // sf_format_check rejects combinations libsndfile cannot write, before any file is
            // touched.
            if (!sf_format_check(&info))
                return false;

            std::string error;
            const bool written = Platform::WriteFileAtomically(
                path,
                [&](int fd) {
                    SoundFile file;
                    // SF_FALSE keeps libsndfile from closing the descriptor it was given.
                    file.handle = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
                    if (file.handle == nullptr)
                        return false;
                    // Values beyond full scale are clipped rather than wrapped around.
                    sf_command(file.handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
                    const bool complete = sf_writef_float(file.handle, frames, count) == count;
                    // Closing here rather than in SoundFile's destructor lets a failed flush on
                    // close fail the write; the handle is then nulled so the destructor does not
                    // close it again.
                    const int closed = sf_close(file.handle);
                    file.handle = nullptr;
                    return complete && closed == 0;
                },
                error);
            if (!written)
                std::cerr << "Sample: " << error << std::endl;
            return written;
        }
    }

    // The end frame copies the clamped total, so the range starts as the whole data; with null
    // data the frame count is taken as given, and the data's generation is recorded beside the
    // range.
    Sample::Sample(unsigned frames, const ASampleFile& file, const boost::shared_ptr<ASampleData>& data)
        : Object()
        , m_data(data)
        , m_nSampleRate(data ? data->SampleRate() : 0)
        , m_file(file)
        // Never more frames than the data holds, so the range cannot reach past them.
        , m_nTotalFrames(data ? std::min(frames, static_cast<unsigned>(std::max(0, data->FrameCount()))) : frames)
        , m_nStartFrame(0)
        , m_nEndFrame(m_nTotalFrames.load())
        , m_nGeneration(data ? data->Generation() : 0)
        , m_nLoopStart(data ? data->LoopStartFrame() : 0)
        , m_nLoopEnd(data ? data->LoopEndFrame() : 0)
        , m_nOverviewLength(0)
        , m_nOverviewBegin(0)
        , m_cacheFile(file)
    {
        // Registration fails when the file already has a cache entry; the sample then shares that
        // entry's data when it differs, so one file is held once.
        if (!AddSampleDataToCache(file, data))
        {
            boost::shared_ptr<ASampleData> cached = CachedSampleData(file);
            if (cached && cached != m_data)
            {
                m_data = cached;
                // The adopted frames decide the range, so it never reaches past them.
                const unsigned count = static_cast<unsigned>(std::max(0, cached->FrameCount()));
                m_nTotalFrames = count;
                m_nEndFrame = count;
                m_nGeneration = cached->Generation();
            }
        }
    }

    // The copy shares data, range and generation, but starts with an empty overview and zeroed
    // overview bounds.
    Sample::Sample(const Sample& other)
        : Object()
        , m_data(other.m_data)
        , m_nSampleRate(other.m_nSampleRate)
        , m_file(other.m_file)
        , m_nTotalFrames(other.m_nTotalFrames.load())
        , m_nStartFrame(other.m_nStartFrame.load())
        , m_nEndFrame(other.m_nEndFrame.load())
        , m_nGeneration(other.m_nGeneration.load())
        , m_nLoopStart(other.m_nLoopStart)
        , m_nLoopEnd(other.m_nLoopEnd)
        , m_nOverviewLength(0)
        , m_nOverviewBegin(0)
        , m_cacheFile(other.m_cacheFile)
    {
    }

    Sample::~Sample()
    {
        // Any exception is swallowed so the destructor never throws.
        try
        {
            // Drop the cache entry when this sample is the last user of its data; an entry
            // holding other data (the file was reloaded since) is left alone.
            SampleCache* cache = SampleCache::GetInstance();
            // The cache lock is held across lookup, use-count check and erase so all three see one
            // state.
            const std::lock_guard<std::recursive_mutex> lock(cache->GetLock());
            SampleCache::iterator entry = cache->Find(m_cacheFile);
            if (entry != cache->End() && (!entry->second || entry->second == m_data))
            {
                boost::shared_ptr<ASampleData> data = entry->second;
                if (!data || data.use_count() <= 3)
                    cache->Erase(entry);
            }
        }
        catch (...)
        {
        }
    }

    float* Sample::get_data_l() const
    {
        return m_data ? m_data->Left() : nullptr;
    }

    float* Sample::get_data_r(bool mono) const
    {
        if (!m_data)
            return nullptr;
        return mono ? m_data->RightMono() : m_data->Right();
    }

    unsigned Sample::DataFrames() const
    {
        // A negative count from the data reads as 0.
        return m_data ? static_cast<unsigned>(std::max(0, m_data->FrameCount())) : 0u;
    }

    // Unless RangeIsCurrent reports the range current, the range is reset to the whole data and
    // stamped with its generation, so bounds are never checked against a stale total.
    void Sample::CatchUpRange()
    {
        if (RangeIsCurrent())
            return;
        const uint32_t generation = m_data->Generation();
        const unsigned frames = DataFrames();
        m_nTotalFrames = frames;
        m_nStartFrame = 0;
        m_nEndFrame = frames;
        m_nGeneration = generation;
    }

    void Sample::set_start_end_frame(unsigned start, unsigned end)
    {
        CatchUpRange();
        // A pair is taken only when non-empty and inside the data; otherwise both bounds stay, so
        // (10, 10), or an end beyond the total, is ignored.
        if (start < end && end <= m_nTotalFrames)
        {
            m_nStartFrame = start;
            m_nEndFrame = end;
        }
    }

    void Sample::set_start_frame(unsigned frame)
    {
        CatchUpRange();
        // The start must stay below the end, so at least one frame remains in range: with end 100,
        // start 99 is accepted and 100 is not.
        if (frame < m_nTotalFrames && frame <= m_nEndFrame - 1)
            m_nStartFrame = frame;
    }

    void Sample::set_end_frame(unsigned frame)
    {
        CatchUpRange();
        // The end may equal the total (one past the last frame) but must stay above the start.
        if (frame <= m_nTotalFrames && frame >= m_nStartFrame + 1)
            m_nEndFrame = frame;
    }

    bool Sample::Looped() const
    {
        return m_data && m_data->Looped();
    }

    unsigned Sample::LoopStartFrame() const
    {
        // Without a loop in the data, the play range doubles as the loop.
        return Looped() ? m_data->LoopStartFrame() : get_start_frame();
    }

    unsigned Sample::LoopEndFrame() const
    {
        return Looped() ? m_data->LoopEndFrame() : get_end_frame();
    }

    // Scans every frame of the data, not just the play range, and returns the largest absolute
    // value over both channels; 0 without data.
    float Sample::Peak() const
    {
        const float* left = get_data_l();
        const float* right = get_data_r(true);
        float peak = 0.0f;
        if (left == nullptr)
            return peak;
        const unsigned total = get_total_frames();
        for (unsigned i = 0; i < total; ++i)
        {
            const float l = std::fabs(left[i]);
            if (l > peak)
                peak = l;
            const float r = std::fabs(right[i]);
            if (r > peak)
                peak = r;
        }
        return peak;
    }

    unsigned Sample::GetAutoTrimStart(float dB) const
    {
        // dB converts to linear amplitude: -40 dB gives 10^(-2) = 0.01, and -6 dB gives about 0.5.
        const float t = static_cast<float>(std::pow(10.0f, dB / 20.0f));
        const float* left = get_data_l();
        const float* right = get_data_r(false);
        const unsigned end = get_end_frame();
        if (left == nullptr)
            return end;
        // Returns the first frame before the end frame where either channel reaches the threshold,
        // or the end frame if none does, so a silent sample trims to nothing.
        for (unsigned i = 0; i < end; ++i)
        {
            if (std::fabs(left[i]) >= t || (right != nullptr && std::fabs(right[i]) >= t))
                return i;
        }
        return end;
    }

    unsigned Sample::GetAutoTrimEnd(float dB) const
    {
        const float t = static_cast<float>(std::pow(10.0f, dB / 20.0f));
        const float* left = get_data_l();
        const float* right = get_data_r(false);
        if (left == nullptr)
            return 0;
        // Counts down from the last data frame; `i-- > 0` tests before decrementing, so index 0 is
        // still checked and the unsigned counter never wraps into the loop.
        for (unsigned i = get_total_frames(); i-- > 0;)
        {
            if (std::fabs(left[i]) >= t || (right != nullptr && std::fabs(right[i]) >= t))
                return i;
        }
        // Also returned when only frame 0 reaches the threshold, so the two cases look the same to
        // callers.
        return 0;
    }

    // Builds min/max pairs of left-channel frames begin … begin + length, scaled from -1…1 to 0…1;
    // the same begin and length as the last call keep the existing overview even if points
    // changed.
    void Sample::CreateOverview(int points, int begin, int length)
    {
        if (length == m_nOverviewLength && begin == m_nOverviewBegin)
            return;
        m_nOverviewLength = length;
        m_nOverviewBegin = begin;
        m_overview.clear();

        const float* left = get_data_l();
        const unsigned total = get_total_frames();
        // Only frames inside the sample are read.
        if (left == nullptr || points < 2 || begin < 0 || length <= 0 || static_cast<unsigned>(begin) >= total)
            return;
        // Frames past the data's end are not read: with total 1000, begin 900 and length 500, only
        // 100 frames are used and the loop stops there.
        const int usable = static_cast<int>(std::min<unsigned>(static_cast<unsigned>(length),
                                                               total - static_cast<unsigned>(begin)));
        const float* p = left + begin;
        float lo = p[0];
        float hi = p[0];
        // step is frames per pair: length 1000 with 11 points gives 100.
        const float step = static_cast<float>(length) / static_cast<float>(points - 1);
        // The index advances by 1 plus step's fractional part: step 166.67 (1000 frames, 7 points)
        // reads about every 1.67th frame, while a whole step reads every frame.
        const float increment = 1.0f + (step - std::trunc(step));
        float x = 0.0f;
        float w = 0.0f;
        while (static_cast<float>(length) > x)
        {
            if (w >= step)
            {
                // A pair is pushed once a window has covered step frames; a last, partial window
                // is never pushed.
                m_overview.push_back(OverviewPair(lo / 2.0f + 0.5f, hi / 2.0f + 0.5f));
                // Swapping starts the next window from the previous extremes reversed, so its low
                // is at most the old high and its high at least the old low, and consecutive pairs
                // always overlap.
                std::swap(lo, hi);
                w = 0.0f;
            }
            const int index = static_cast<int>(x);
            if (index >= usable)
                break;
            const float v = p[index];
            if (v < lo)
                lo = v;
            if (v > hi)
                hi = v;
            x += increment;
            w += increment;
        }
    }

    // Looks forward and backward from frame for the first i where either channel changes sign
    // between i and i + 1, and returns the nearer one; ties go to the lower. Example: frame 10
    // with crossings at 13 and 8 gives distances 3 and 2, so 8.
    unsigned Sample::FindClosestZero(unsigned frame, const float* a, const float* b, unsigned count)
    {
        if (a == nullptr || b == nullptr || count < 2)
            return frame;
        auto crossing = [a, b](unsigned i) { return a[i] * a[i + 1] < 0.0f || b[i] * b[i + 1] < 0.0f; };

        unsigned upper = frame;
        unsigned i = frame;
        bool ran = false;
        // Scans stop at frame 0 or at count - 1, so i + 1 stays inside the arrays; without a
        // crossing the scan ends at that edge.
        while (i != 0 && i < count - 1)
        {
            ran = true;
            if (crossing(i))
                break;
            ++i;
        }
        // ran stays false when the scan cannot start (frame 0, or at or past count - 1), and frame
        // itself is kept.
        if (ran)
            upper = i;

        unsigned lower = frame;
        i = frame;
        ran = false;
        while (i != 0 && i < count - 1)
        {
            ran = true;
            if (crossing(i))
                break;
            --i;
        }
        if (ran)
            lower = i;

        return (upper - frame) < (frame - lower) ? upper : lower;
    }

    // Adds an entry only when the file has none; false means an entry already exists and was left
    // in place.
    bool Sample::AddSampleDataToCache(const ASampleFile& file, const boost::shared_ptr<ASampleData>& data)
    {
        SampleCache* cache = SampleCache::GetInstance();
        const std::lock_guard<std::recursive_mutex> lock(cache->GetLock());
        if (cache->Find(file) != cache->End())
            return false;
        (*cache)[file] = data;
        return true;
    }

    // Returns an empty pointer when the file is not cached; an entry may itself hold null.
    boost::shared_ptr<ASampleData> Sample::CachedSampleData(const ASampleFile& file)
    {
        SampleCache* cache = SampleCache::GetInstance();
        const std::lock_guard<std::recursive_mutex> lock(cache->GetLock());
        SampleCache::iterator entry = cache->Find(file);
        if (entry == cache->End())
            return boost::shared_ptr<ASampleData>();
        return entry->second;
    }

    void Sample::RemoveSampleDataFromCache(const ASampleFile& file)
    {
        SampleCache* cache = SampleCache::GetInstance();
        const std::lock_guard<std::recursive_mutex> lock(cache->GetLock());
        SampleCache::iterator entry = cache->Find(file);
        if (entry == cache->End())
            return;
        boost::shared_ptr<ASampleData> data = entry->second;
        if (!data || data.use_count() <= 3)
            cache->Erase(entry);
    }

    void Sample::InstallFrames(float* left, float* right, long frames, bool inPlace)
    {
        {
            // The audio thread reads frames only while it holds the engine lock.
            EngineLock lock("Sample::Transform");
            m_data->ReplaceFrames(left, right, static_cast<int>(frames), inPlace);
            // Only a change of length resets the range and generation; an edit in place keeps
            // range and loop.
            if (!inPlace)
            {
                const unsigned count = DataFrames();
                m_nTotalFrames = count;
                m_nStartFrame = 0;
                m_nEndFrame = count;
                m_nGeneration = m_data->Generation();
            }
        }
        // The previous frames: no voice can read them any more.
        delete[] left;
        delete[] right;
    }

    // The operation gets copies; a result with new frames replaces the data through InstallFrames,
    // while a cancel, a zero length or channels of different lengths leave the data as it was.
    void Sample::Transform(ASampleOperation& operation)
    {
        if (!m_data || m_data->Left() == nullptr || m_data->FrameCount() <= 0)
            return;
        // Set before any Perform so rate-dependent operations see this sample's rate.
        operation.SetSampleRate(m_nSampleRate);
        const unsigned long n = static_cast<unsigned long>(m_data->FrameCount());
        const float* const left = m_data->Left();
        const float* const right = m_data->Right();

        // The operation always works on copies, so the installed arrays stay valid (and
        // unchanged on a cancel) until the result replaces them.
        auto copyOf = [n](const float* source) {
            float* copy = new float[n];
            std::copy(source, source + n, copy);
            return copy;
        };
        auto framesOf = [&operation, n]() {
            // -1 from FrameCount means the block kept its length, so it reads as n.
            return operation.FrameCount() == -1 ? static_cast<long>(n) : static_cast<long>(operation.FrameCount());
        };

        if (right != nullptr)
        {
            // An edit that makes new frames (trim, auto-trim, stretch) runs over both channels
            // together, so they stay aligned and equally long.
            float* interleaved = new float[n * 2];
            for (unsigned long k = 0; k < n; ++k)
            {
                interleaved[2 * k] = left[k];
                interleaved[2 * k + 1] = right[k];
            }
            // A pointer other than the block passed in means the operation built new frames;
            // ATrimOperation, for one, deletes the block it was given.
            float* result = operation.Perform(interleaved, 2, n);
            const long frames = framesOf();
            if (result != interleaved)
            {
                if (operation.Cancelled() || frames <= 0)
                {
                    delete[] result;
                    return;
                }
                std::unique_ptr<float[]> newLeft(new float[frames]);
                std::unique_ptr<float[]> newRight(new float[frames]);
                // Frame k of the result is de-interleaved from positions 2k and 2k + 1.
                for (long k = 0; k < frames; ++k)
                {
                    newLeft[k] = result[2 * k];
                    newRight[k] = result[2 * k + 1];
                }
                delete[] result;
                InstallFrames(newLeft.release(), newRight.release(), frames, false);
                return;
            }
            // The same pointer: the interleaved result is dropped and the edit runs again on each
            // channel below.
            delete[] result;
            if (operation.Cancelled())
                return;
        }

        // An edit in place works on each channel as a block of its own (normalize then
        // follows each channel's own peak).
        std::unique_ptr<float[]> newRight;
        if (right != nullptr)
        {
            // Right runs first, so a length change on it stops the edit before left is processed;
            // newRight then frees the right result.
            newRight.reset(operation.Perform(copyOf(right), 1, n));
            if (framesOf() != static_cast<long>(n))
                return;
        }
        std::unique_ptr<float[]> newLeft(operation.Perform(copyOf(left), 1, n));
        const long frames = framesOf();
        // A stereo result must keep n frames on both channels; only mono may change length.
        if (operation.Cancelled() || frames <= 0 || (right != nullptr && frames != static_cast<long>(n)))
            return;
        // The same length: an edit in place (range and loop stay); otherwise a mono trim.
        const bool inPlace = frames == static_cast<long>(n);
        InstallFrames(newLeft.release(), inPlace ? newRight.release() : nullptr, frames, inPlace);
    }

    // Only names ending in "flac" or "FLAC" go to load_flac; "Flac" and every other name are read
    // by load_wave, where libsndfile detects the format.
    Sample* Sample::load(const ASampleFile& file)
    {
        const std::string name = FileName(file);
        if (name.size() >= 4)
        {
            const std::string last = name.substr(name.size() - 4);
            if (last == "flac" || last == "FLAC")
                return load_flac(file);
        }
        return load_wave(file);
    }

    Sample* Sample::load_flac(const ASampleFile&)
    {
        std::cerr << "[loadFLAC] FLAC support was disabled during compilation" << std::endl;
        return nullptr;
    }

    namespace
    {
        // Bytes in memory read through libsndfile's virtual input.
        struct MemoryFile
        {
            const unsigned char* bytes;
            sf_count_t size;
            sf_count_t position;
        };

        sf_count_t MemoryLength(void* user)
        {
            return static_cast<MemoryFile*>(user)->size;
        }

        sf_count_t MemorySeek(sf_count_t offset, int whence, void* user)
        {
            auto* file = static_cast<MemoryFile*>(user);
            sf_count_t base = 0;
            // whence picks the base that offset is added to: 0, the current position or the size.
            // With size 100, SEEK_END and -20 moves to 80, while +10 fails with -1 and the
            // position stays.
            if (whence == SEEK_CUR)
                base = file->position;
            else if (whence == SEEK_END)
                base = file->size;
            // Kept within the bytes (offsets come from the file's own header, so any value).
            if (offset < 0 ? offset < -base : offset > file->size - base)
                return -1;
            file->position = base + offset;
            return file->position;
        }

        sf_count_t MemoryRead(void* into, sf_count_t count, void* user)
        {
            auto* file = static_cast<MemoryFile*>(user);
            if (count <= 0 || file->position >= file->size)
                return 0;
            // Reads stop at the end: asking for 50 bytes with 20 left returns 20.
            const sf_count_t n = std::min(count, file->size - file->position);
            std::memcpy(into, file->bytes + file->position, static_cast<size_t>(n));
            file->position += n;
            return n;
        }

        sf_count_t MemoryWrite(const void*, sf_count_t, void*)
        {
            // Always writes nothing; the bytes are const and opened only for reading.
            return 0;
        }

        sf_count_t MemoryTell(void* user)
        {
            return static_cast<MemoryFile*>(user)->position;
        }

        // Float files may hold anything: non-finite values become silence, the others are
        // held within the sample's limit.
        void HoldInRange(float* values, unsigned count)
        {
            if (values == nullptr)
                return;
            for (unsigned i = 0; i < count; ++i)
            {
                const float value = values[i];
                if (!std::isfinite(value))
                    values[i] = 0.0f;
                else if (value > Sample::kValueLimit)
                    values[i] = Sample::kValueLimit;
                else if (value < -Sample::kValueLimit)
                    values[i] = -Sample::kValueLimit;
            }
        }

        // Decodes an open sound file into new sample data. `name` names it in messages.
        // Throws AFileException when it holds no usable audio; null, with the error
        // posted, when memory runs out.
        boost::shared_ptr<ASampleData> Decode(SoundFile& sound, const SF_INFO& info, const std::string& name,
                                              const std::string& baseName)
        {
            // An empty or channel-less file is refused before any allocation.
            if (info.channels < 1 || info.frames <= 0)
                throw AFileException("Error opening file " + name + ": the file holds no audio");
            // Frame counts beyond int32 are refused because ASampleData takes an int count.
            if (info.frames > std::numeric_limits<int32_t>::max() || info.samplerate <= 0)
                throw AFileException("Error opening file " + name + ": the file's audio format is not supported");

            try
            {
                const unsigned frames = static_cast<unsigned>(info.frames);
                bool looped = false;
                unsigned loopStart = 0;
                unsigned loopEnd = 0;
                SF_INSTRUMENT instrument;
                std::memset(&instrument, 0, sizeof instrument);
                // Only the first instrument loop is used; SFC_GET_INSTRUMENT returns SF_TRUE only
                // when the file carries instrument data.
                if (sf_command(sound.handle, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE
                    && instrument.loop_count >= 1)
                {
                    looped = true;
                    loopStart = instrument.loops[0].start;
                    loopEnd = instrument.loops[0].end;
                    // Loops of no length, and loops reaching outside the audio, are dropped.
                    if (loopEnd == loopStart || loopEnd == loopStart + 1 || loopEnd < loopStart || loopEnd > frames)
                    {
                        looped = false;
                        loopStart = 0;
                        loopEnd = 0;
                    }
                }

                // Frames the file fails to deliver stay silent.
                std::unique_ptr<float[]> left(new float[frames]());
                // The right array exists only for two or more channels; a mono file's data has
                // none.
                std::unique_ptr<float[]> right(info.channels >= 2 ? new float[frames]() : nullptr);
                if (info.channels == 1)
                {
                    // Mono reads straight into left; frames short of the count stay zero.
                    sf_read_float(sound.handle, left.get(), frames);
                }
                else
                {
                    // Several channels: the first two are left and right.
                    const int channels = info.channels;
                    std::unique_ptr<float[]> block(new float[kReadBlockFrames * channels]);
                    unsigned long remaining = frames;
                    unsigned long offset = 0;
                    while (remaining > 0)
                    {
                        const unsigned long n = std::min(remaining, kReadBlockFrames);
                        remaining -= n;
                        // remaining drops by the amount asked, not the amount delivered, so a
                        // short read still ends the loop.
                        const sf_count_t got = sf_readf_float(sound.handle, block.get(), static_cast<sf_count_t>(n));
                        // A read error or end of file stops early, and the later frames stay
                        // silent.
                        if (got <= 0)
                            break;
                        for (sf_count_t k = 0; k < got; ++k)
                        {
                            // Interleaved frame k holds channel c at k * channels + c; channels
                            // beyond the second are skipped.
                            left[offset + k] = block[k * channels];
                            right[offset + k] = block[k * channels + 1];
                        }
                        offset += static_cast<unsigned long>(got);
                    }
                }
                // Closed here, before clamping and building the data; nulling the handle keeps
                // SoundFile from closing it twice.
                sf_close(sound.handle);
                sound.handle = nullptr;
                HoldInRange(left.get(), frames);
                HoldInRange(right.get(), frames);

                boost::shared_ptr<ASampleData> data(new ASampleData(static_cast<int>(frames), info.samplerate,
                                                                    left.get(), right.get(), looped, loopStart, loopEnd));
                // Released only after ASampleData is built, so a throw before that frees both
                // arrays.
                left.release();
                right.release();
                return data;
            }
            catch (const std::bad_alloc& failure)
            {
                // Running out of memory is reported through the event queue and yields null
                // instead of an exception, which load_wave turns into a null sample.
                const std::string text = std::string(failure.what()) + " to load sample " + baseName + ".";
                std::cout << text << std::endl;
                EventQueue::get_instance()->push_event(kEventError, AEnvelope(new AErrorMessage(text)));
                return boost::shared_ptr<ASampleData>();
            }
            catch (...)
            {
                std::cout << "Failed to load sample. Unknown reason." << std::endl;
                // Other failures are logged and passed on unchanged.
                throw;
            }
        }
    }

    Sample* Sample::load_wave(const ASampleFile& file)
    {
        // Cached data is reused without touching the file, so a file is decoded once while its
        // entry lives.
        boost::shared_ptr<ASampleData> data = CachedSampleData(file);
        if (!data)
        {
            const std::string path = file.GetAbsolutePathWithoutCreating();
            SF_INFO info;
            std::memset(&info, 0, sizeof info);
            // A regular file inside its store only, opened without waiting on a FIFO.
            std::string why;
            const Descriptor descriptor{file.OpenForReading(why)};
            if (descriptor.fd < 0)
                throw AFileException("Error opening file " + path + ": " + why);
            SoundFile sound;
            // The descriptor is declared before the handle, so on every exit the handle closes
            // first and the descriptor after it.
            sound.handle = sf_open_fd(descriptor.fd, SFM_READ, &info, SF_FALSE);
            if (sound.handle == nullptr)
                throw AFileException("Error opening file " + path);
            data = Decode(sound, info, path, BaseName(file));
            if (!data)
                return nullptr;
        }

        // The constructor registers the data in the cache, or adopts an entry added meanwhile.
        return new Sample(static_cast<unsigned>(data->FrameCount()), file, data);
    }

    // The caller's bytes must stay valid until this returns; Decode reads everything and closes
    // the handle before that.
    boost::shared_ptr<ASampleData> Sample::DecodeFromMemory(const void* bytes, std::size_t size, const std::string& name)
    {
        MemoryFile memory{static_cast<const unsigned char*>(bytes), static_cast<sf_count_t>(size), 0};
        // The callbacks share the position kept in `memory`, which lives on this stack frame.
        SF_VIRTUAL_IO io{&MemoryLength, &MemorySeek, &MemoryRead, &MemoryWrite, &MemoryTell};
        SF_INFO info;
        std::memset(&info, 0, sizeof info);
        SoundFile sound;
        sound.handle = sf_open_virtual(&io, SFM_READ, &info, &memory);
        if (sound.handle == nullptr)
            throw AFileException("Error opening file " + name);
        return Decode(sound, info, name, name);
    }

    // Writes the whole data, not just the play range, as a WAV beside the current file, run
    // through operation when one is given; on success the sample points at that WAV.
    bool Sample::Save(ASampleOperation* operation)
    {
        const ASampleFile target = WithExtension(m_file, "wav");
        // Nothing is ever written into the factory store.
        if (AFileStore::IsFactoryFilesystem(target.GetFilesystem()))
        {
            std::cerr << "Sample::Save: the factory store is read-only; the sample was not saved." << std::endl;
            return false;
        }
        const std::string path = target.GetAbsolutePath();
        const float* left = get_data_l();
        const float* right = get_data_r(false);
        if (left == nullptr || get_total_frames() == 0)
            return false;

        // A file of the target's name that is not this sample's own file is never replaced.
        if (path != m_file.GetAbsolutePath() && PathExists(path))
        {
            std::cerr << "Sample::Save: " << path << " already exists; the sample was not saved." << std::endl;
            return false;
        }

        // libsndfile takes interleaved frames; mono copies left as is.
        const int channels = right != nullptr ? 2 : 1;
        const unsigned long total = get_total_frames();
        float* buffer = new float[total * channels];
        for (unsigned long k = 0; k < total; ++k)
        {
            if (channels == 2)
            {
                buffer[2 * k] = left[k];
                buffer[2 * k + 1] = right[k];
            }
            else
            {
                buffer[k] = left[k];
            }
        }

        long count = static_cast<long>(total);
        if (operation != nullptr)
        {
            try
            {
                operation->SetSampleRate(m_nSampleRate);
                // buffer now points at whatever Perform returned; for ATrimOperation that is a new
                // block, with the old one already deleted.
                buffer = operation->Perform(buffer, channels, total);
            }
            catch (...)
            {
                // An exception leaves buffer as it was passed in, freed here before the exception
                // is passed on.
                delete[] buffer;
                throw;
            }
            if (operation->Cancelled())
            {
                delete[] buffer;
                return false;
            }
            // -1 keeps the full count, as in Transform; any other value is the new length.
            if (operation->FrameCount() != -1)
                count = operation->FrameCount();
        }
        if (count <= 0)
        {
            delete[] buffer;
            return false;
        }

        // The bit depth follows the system setting at save time, not the source file.
        const bool written = WriteWaveFile(path, buffer, count, channels, m_nSampleRate, SamplingBitDepth());
        delete[] buffer;
        if (written)
            m_file = target;
        return written;
    }
}
