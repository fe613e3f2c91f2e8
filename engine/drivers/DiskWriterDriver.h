#pragma once

#include "engine/drivers/AudioOutput.h"
#include "engine/drivers/ExportFile.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace D2Urod
{
    // The driver that writes the engine's output to a WAV file (16- or 24-bit PCM, stereo or
    // the mono sum), in one of two modes:
    // - non-realtime (built with the engine's process function): it replaces the live driver
    //   and runs the engine on its own thread as fast as it can, writing every block, up to
    //   the frame limit;
    // - realtime (built without one): the live driver hands it each rendered buffer
    //   (RtExportBlock); the samples wait in a lock-free ring that its own thread writes out.
    //
    // The file is written beside its target under a temporary name and published under the
    // target's name when the export finished without fault (disconnect); it never replaces an
    // existing file. A failed or cancelled offline export leaves nothing behind. A live take
    // cannot be played again: after a fault (the disk fell behind, a write failed) what was
    // written is still published, and when it cannot take the target's name it is kept under
    // its temporary name (KeptName); the failure says what happened.
    class DiskWriterDriver : public AudioOutput
    {
    public:
        // Samples in the ring; a power of two. Some 23 seconds of stereo at 44.1 kHz, so a
        // slow USB stick that stalls for seconds does not lose the take.
        static constexpr int kRingSize = 1 << 21;

        // Export status.
        enum Status
        {
            kStatusFinished = 0,
            kStatusFailed = 1,
            kStatusRunning = 2
        };

        // Why an export failed (the first fault is kept).
        enum Failure
        {
            kNoFailure,
            kFileExists,       // a file of the target's name was there
            kBadFormat,        // bit depth other than 16 or 24
            kCannotCreate,     // the file could not be created
            kRingOverflow,     // realtime: the writer fell a whole ring behind
            kWriteFailed,      // a write fell short (disk full)
            kCloseFailed,      // the file could not be finished
            kIncomplete,       // non-realtime: stopped before the frame limit
            kPublishFailed     // the finished file could not take the target's name
        };

        // A null callback makes a realtime writer. A bit depth of 0 takes the system's
        // export bit depth.
        DiskWriterDriver(audioProcessCallback processCallback, void* arg, unsigned sampleRate, std::string fileName,
                         int frameLimit, int channelMode, int bitDepth);
        // Finishes an export that was not disconnected (its file is discarded).
        ~DiskWriterDriver() override;

        // Blocks of `bufferSize` frames; allocates the buffers and the ring. Always 0.
        int init(unsigned bufferSize) override;
        // Opens the file and starts the writer thread; always 0 (a failure shows in the
        // status). A non-realtime writer whose file cannot be opened still runs the engine,
        // writing nothing, so its export reaches its end as usual.
        int connect() override;
        using AudioOutput::connect;
        // Ends the export: the writer thread finishes, the file is closed and published
        // when everything went right. Frees the buffers and the ring.
        void disconnect() override;
        unsigned getBufferSize() override { return m_nBufferSize; }
        unsigned getSampleRate() override { return m_nSampleRate; }
        float* getOut_L() override { return m_pOut_L; }
        float* getOut_R() override { return m_pOut_R; }
        float* getIn_L() override { return nullptr; }
        float* getIn_R() override { return nullptr; }
        void updateTransportInfo() override {}
        int StartStream() override { return 0; }
        int StopStream() override { return 0; }

        // One rendered buffer of the live driver (realtime mode): taken while the export runs
        // and the transport rolls. Copies into the ring only; never waits or allocates.
        void RtExportBlock(float* left, float* right, unsigned frames);
        // Stops taking realtime blocks and returns once no call of RtExportBlock is under
        // way (waiting at most a second). Call after the live driver let go of this writer;
        // disconnect calls it too.
        void Detach();

        // The go signal of the non-realtime loop.
        void SetExportRunning();
        void SetExportComplete(bool complete);
        bool GetExportComplete() const { return m_bExportComplete; }
        int GetExportStatus() const { return m_nExportStatus; }
        Failure GetFailure() const { return m_failure; }
        // Frames taken into the file so far.
        int GetFrameCount() const { return m_nFrameCount; }
        // Frames the non-realtime loop has rendered so far, also those past the limit.
        long GetFramesRendered() const { return m_nFramesRendered; }
        bool IsRealtime() const { return m_bRealtime != 0; }
        // Whether the file now stands under the target's name (after a realtime fault, with
        // what was written before it).
        bool Published() const { return m_bPublished; }
        // A realtime take that could not take the target's name stays under this name; empty
        // otherwise.
        const std::string& KeptName() const { return m_sKeptName; }
        const std::string& FileName() const { return m_sFileName; }
        int BitDepth() const { return m_nResolvedBitDepth; }
        int Channels() const { return m_nChannelMode == 1 ? 1 : 2; }

    private:
        bool OpenExportFile();
        // Queues a block into the ring, up to the frame limit; in non-realtime mode writes
        // it out at once. False when the export failed.
        bool ExportBlock(const float* left, const float* right, unsigned frames);
        // Writes out what the ring holds; in realtime mode keeps doing so until the export
        // is complete.
        void RtExportLoop();
        void NrtExportLoop();
        // Writes `count` samples from the read index on; false on a short write.
        bool WriteRing(int count);
        int QueuedSamples() const;
        void Fail(Failure failure);
        void JoinWriter();

        int m_bRealtime;
        unsigned m_nSampleRate;
        std::string m_sFileName;
        unsigned m_nBufferSize = 0;
        audioProcessCallback m_processCallback;
        void* m_pArg;
        float* m_pOut_L = nullptr;
        float* m_pOut_R = nullptr;
        std::atomic<int> m_nExportStatus{kStatusRunning};
        std::atomic<bool> m_bExportComplete{false};
        std::atomic<bool> m_bExportRunning{false};
        std::atomic<Failure> m_failure{kNoFailure};
        ExportFile m_file;
        bool m_bPublished = false;
        std::string m_sKeptName;
        bool m_bDisconnected = false;

        // The ring: the producer alone moves the write index, the writer alone the read
        // index; each publishes its index after touching the samples (release/acquire).
        std::atomic<int> m_nRingWrite{0};
        std::atomic<int> m_nRingRead{0};
        std::unique_ptr<float[]> m_ring;
        std::unique_ptr<float[]> m_left;
        std::unique_ptr<float[]> m_right;

        int m_nFrameLimit;
        std::atomic<int> m_nFrameCount{0};
        std::atomic<long> m_nFramesRendered{0};
        int m_nChannelMode;
        int m_nBitDepth;
        int m_nResolvedBitDepth = 0;

        // Realtime feeding: calls under way, and whether the writer has been let go.
        std::atomic<int> m_nFeeding{0};
        std::atomic<bool> m_bDetached{false};

        std::thread m_writer;
        std::mutex m_wakeMutex;
        std::condition_variable m_wake;
    };
}
