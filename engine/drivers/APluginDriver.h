#pragma once

#include "engine/drivers/AudioOutput.h"
#include "engine/drivers/BlockBuffers.h"

#include <atomic>

namespace D2Urod
{
    class DiskWriterDriver;

    // The driver of plug-in mode: a host hands it blocks one by one (Process, reached
    // through Core::PluginDrive) and it runs the engine on the host's thread. It owns no
    // device; buffer size and sample rate come from the engine preferences and then from
    // the host's blocks.
    class APluginDriver : public AudioOutput
    {
    public:
        // The longest block run in one engine cycle; longer host blocks are split.
        static constexpr unsigned kMaxBlockFrames = BlockBuffers::kMaxBlockFrames;

        APluginDriver(audioProcessCallback processCallback, void* arg);
        ~APluginDriver() override;

        // Reset; always ready (0).
        int init(unsigned bufferSize) override;
        int connect() override { return StartStream(); }
        int connect(std::string input, std::string output) override;
        void disconnect() override;
        unsigned getBufferSize() override { return m_nBufferSize; }
        unsigned getSampleRate() override { return m_nSampleRate; }
        // What the host told of when its blocks are heard (SetOutputLatency); 0 until it does.
        double OutputLatency() const override { return m_fOutputLatency.load(std::memory_order_relaxed); }
        // The host's own output latency, seconds from a block handed back to its sound.
        void SetOutputLatency(double seconds) { m_fOutputLatency = seconds > 0.0 ? seconds : 0.0; }
        int setSampleRate(unsigned rate) override;
        int setBufferSize(unsigned frames) override;
        float* getOut_L() override { return m_buffers.m_pOut_L; }
        float* getOut_R() override { return m_buffers.m_pOut_R; }
        float* getIn_L() override { return m_buffers.m_pIn_L; }
        float* getIn_R() override { return m_buffers.m_pIn_R; }
        void updateTransportInfo() override {}
        void play() override;
        void stop() override;
        int StartStream() override;
        int StopStream() override;
        void locate(unsigned long frame) override;
        void setBpm(float bpm) override;

        virtual void Reset();
        // Receives play, stop, locate and tempo too while set; null detaches.
        virtual void SetExportDriver(DiskWriterDriver* driver);
        DiskWriterDriver* GetExportDriver() const { return m_pExportDriver; }

        // One block from the host. `input` and `output` each point to two channel pointers
        // (left, right) of 32-bit float samples; either may be null. Without output the
        // engine still runs and its sound is dropped.
        void Process(const void* input, void* output, unsigned long frames);

        bool IsRunning() const { return m_bRunning; }

    private:
        std::atomic<DiskWriterDriver*> m_pExportDriver{nullptr};
        std::atomic<unsigned> m_nBufferSize;
        std::atomic<bool> m_bReady{false};
        std::atomic<bool> m_bRunning{false};
        audioProcessCallback m_processCallback;
        void* m_pArg;
        unsigned m_nSampleRate;
        std::atomic<double> m_fOutputLatency{0.0};
        BlockBuffers m_buffers;
    };
}
