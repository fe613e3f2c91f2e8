#pragma once

#include "engine/samples/ASampleData.h"
#include "engine/core/engine/Object.h"
#include "base/files/ASampleFile.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace D2Urod
{
    class ASampleOperation;

    // A view onto one sample file: the used range (start to end frame), the loop and a
    // waveform overview, over decoded frames shared with the sample cache and with copies.
    //
    // The range belongs to the frames it was set on: once an edit changes the number of
    // frames of the shared data (ASampleData::Generation), every sample sharing it reads
    // the whole new length as its range until its range is set again. The range values
    // are atomic, so the audio thread may read them while another thread sets them.
    class Sample : public Object
    {
    public:
        // Minimum and maximum of one stretch of frames, each mapped from -1..1 to 0..1.
        struct OverviewPair
        {
            OverviewPair(float min, float max) : fMin(min), fMax(max) {}
            float fMin;
            float fMax;
        };
        typedef std::vector<OverviewPair> Overview;

        // Decoded values lie within ±kValueLimit (12 dB above full scale, room for a hot float
        // file); a value that is not a number, or infinite, decodes as 0.
        static constexpr float kValueLimit = 4.0f;

        // Registers the data in the cache, or adopts the data the cache already holds for the file.
        Sample(unsigned frames, const ASampleFile& file, const boost::shared_ptr<ASampleData>& data);
        // Shares the other's data; does not touch the cache.
        Sample(const Sample& other);
        ~Sample() override;

        Sample& operator=(const Sample&) = delete;

        int get_sample_rate() const { return m_nSampleRate; }
        unsigned get_total_frames() const { return RangeIsCurrent() ? m_nTotalFrames.load() : DataFrames(); }
        unsigned get_start_frame() const { return RangeIsCurrent() ? m_nStartFrame.load() : 0u; }
        unsigned get_end_frame() const { return RangeIsCurrent() ? m_nEndFrame.load() : DataFrames(); }
        // 0 for a range caught between two of its setters.
        unsigned get_n_frames() const
        {
            const unsigned start = get_start_frame();
            const unsigned end = get_end_frame();
            return end > start ? end - start : 0u;
        }
        // Size of the used range in bytes, as two float channels.
        unsigned long get_size() const { return static_cast<unsigned long>(get_n_frames()) * 8ul; }

        const ASampleFile& GetFile() const { return m_file; }
        void SetFile(const ASampleFile& file) { m_file = file; }

        const boost::shared_ptr<ASampleData>& GetData() const { return m_data; }
        float* get_data_l() const;
        // The right channel; with mono true a mono sample gives its left channel instead of null.
        float* get_data_r(bool mono) const;

        // Each changes nothing when the range would be empty, reversed or longer than the sample.
        void set_start_end_frame(unsigned start, unsigned end);
        void set_start_frame(unsigned frame);
        void set_end_frame(unsigned frame);

        bool Looped() const;
        unsigned LoopStartFrame() const;
        unsigned LoopEndFrame() const;
        unsigned GetLoopedFrameCount() const { return m_nLoopEnd - m_nLoopStart; }
        // The loop comes from the file; these accept a value and change nothing.
        void SetLoopStartFrame(unsigned) {}
        void SetLoopEndFrame(unsigned) {}
        void SetLooped(bool) {}

        float Peak() const;
        unsigned GetAutoTrimStart(float dB) const;
        unsigned GetAutoTrimEnd(float dB) const;

        // Overview of the left channel over `length` frames from `begin`, about `points`
        // pairs; rebuilt only when begin or length change.
        void CreateOverview(int points, int begin, int length);
        Overview::const_iterator OverviewBegin() const { return m_overview.begin(); }
        Overview::const_iterator OverviewEnd() const { return m_overview.end(); }
        size_t OverviewSize() const { return m_overview.size(); }

        // Applies an edit to the shared frames in memory (every sample sharing them sees it).
        // The edit works on copies; the result replaces the frames under the engine lock, so
        // a voice playing the sample meanwhile reads either the old frames or the new ones,
        // and the old frames are freed once no voice can read them. Edits of one sample data
        // come from one thread at a time.
        void Transform(ASampleOperation& operation);

        // Writes the whole sample, through the operation when one is given, as a WAV file of
        // the sample's name beside its file, at the system's sampling bit depth. True when
        // the file was written; the sample then names that WAV file.
        bool Save(ASampleOperation* operation);

        // A new sample decoded from the file (or made from its cached data); null when the
        // file is refused. Throws AFileException when the file cannot be read.
        static Sample* load(const ASampleFile& file);
        static Sample* load_wave(const ASampleFile& file);
        static Sample* load_flac(const ASampleFile& file);

        // Decodes the bytes of a sample file held in memory (WAV, AIFF and the other formats
        // libsndfile reads); null when they are refused. `name` names them in messages.
        // Throws AFileException as load does.
        static boost::shared_ptr<ASampleData> DecodeFromMemory(const void* bytes, std::size_t size,
                                                               const std::string& name);

        // The crossing nearest to `frame` in either channel (b is the right channel, or the
        // left again for mono).
        static unsigned FindClosestZero(unsigned frame, const float* a, const float* b, unsigned count);
        static bool AddSampleDataToCache(const ASampleFile& file, const boost::shared_ptr<ASampleData>& data);
        static boost::shared_ptr<ASampleData> CachedSampleData(const ASampleFile& file);
        static void RemoveSampleDataFromCache(const ASampleFile& file);

    private:
        // Whether the range was set on the frames the data holds now.
        bool RangeIsCurrent() const { return !m_data || m_data->Generation() == m_nGeneration.load(); }
        unsigned DataFrames() const;
        // Before a setter: a range of older frames becomes the whole new length.
        void CatchUpRange();
        // Installs frames an edit made (see Transform); an edit `inPlace` (same length)
        // keeps range and loop, any other resets this sample's range to the new length.
        void InstallFrames(float* left, float* right, long frames, bool inPlace);

        boost::shared_ptr<ASampleData> m_data;
        int m_nSampleRate;
        ASampleFile m_file;
        std::atomic<unsigned> m_nTotalFrames;
        std::atomic<unsigned> m_nStartFrame;
        std::atomic<unsigned> m_nEndFrame;
        std::atomic<uint32_t> m_nGeneration;
        unsigned m_nLoopStart;
        unsigned m_nLoopEnd;
        Overview m_overview;
        int m_nOverviewLength;
        int m_nOverviewBegin;
        // The file under which the data sits in the cache (SetFile and Save leave it).
        ASampleFile m_cacheFile;
    };
}
