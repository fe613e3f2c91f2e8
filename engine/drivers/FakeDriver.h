#pragma once

#include "engine/drivers/AudioOutput.h"

namespace D2Urod
{
    // A driver without a device: `play` runs the engine on the calling thread, buffer
    // after buffer as fast as the processor allows, until the process function reports
    // the end of the song. Its rate is always 44100.
    class FakeDriver : public AudioOutput
    {
    public:
        FakeDriver(audioProcessCallback processCallback, void* arg);
        // The buffers are freed by disconnect, which the engine calls before deleting.
        ~FakeDriver() override;

        int init(unsigned bufferSize) override;
        // Sets the transport rolling; starts no thread.
        int connect() override;
        using AudioOutput::connect;
        void disconnect() override;
        unsigned getBufferSize() override { return m_nBufferSize; }
        unsigned getSampleRate() override { return 44100; }
        float* getOut_L() override { return m_pOut_L; }
        float* getOut_R() override { return m_pOut_R; }
        float* getIn_L() override { return nullptr; }
        float* getIn_R() override { return nullptr; }
        void updateTransportInfo() override {}
        // Sets the transport rolling and renders until the process function returns
        // non-zero.
        void play() override;
        int StartStream() override { return 0; }
        int StopStream() override { return 0; }

    private:
        audioProcessCallback m_processCallback;
        void* m_pArg;
        unsigned m_nBufferSize = 0;
        float* m_pOut_L = nullptr;
        float* m_pOut_R = nullptr;
    };
}
