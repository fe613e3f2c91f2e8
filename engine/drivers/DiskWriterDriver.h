#pragma once

#include "engine/drivers/AudioOutput.h"

#include <string>

namespace D2Urod
{
    // The driver that writes the engine's output to a WAV file, replacing the live driver
    // (non-realtime) or fed by it buffer by buffer (realtime). So far only its driver
    // face and the realtime feed the live drivers call; the file writing comes with export.
    class DiskWriterDriver : public AudioOutput
    {
    public:
        // A null callback makes a realtime writer.
        DiskWriterDriver(audioProcessCallback processCallback, void* arg, unsigned sampleRate, std::string fileName,
                         int frameLimit, int channelMode, int bitDepth);
        ~DiskWriterDriver() override;

        int init(unsigned bufferSize) override;
        int connect() override;
        using AudioOutput::connect;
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

        // One rendered buffer of the live driver (realtime mode).
        void RtExportBlock(float* left, float* right, unsigned frames);
        // Frames taken so far.
        int GetFrameCount() const { return m_nFrameCount; }

    private:
        int m_bRealtime;
        unsigned m_nSampleRate;
        std::string m_sFileName;
        unsigned m_nBufferSize = 0;
        audioProcessCallback m_processCallback;
        void* m_pArg;
        float* m_pOut_L = nullptr;
        float* m_pOut_R = nullptr;
        int m_nFrameLimit;
        int m_nFrameCount = 0;
        int m_nChannelMode;
        int m_nBitDepth;
    };
}
