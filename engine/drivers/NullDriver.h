#pragma once

#include "engine/drivers/AudioOutput.h"

namespace D2Urod
{
    // The silent driver: no device, no buffers, and it never calls the process function,
    // so the engine stands still. The engine falls back on it when no driver opens.
    class NullDriver : public AudioOutput
    {
    public:
        NullDriver(audioProcessCallback processCallback, void* arg);
        ~NullDriver() override;

        int init(unsigned) override { return 0; }
        int connect() override { return 0; }
        using AudioOutput::connect;
        void disconnect() override {}
        unsigned getBufferSize() override { return 0; }
        unsigned getSampleRate() override { return 0; }
        float* getOut_L() override { return nullptr; }
        float* getOut_R() override { return nullptr; }
        float* getIn_L() override { return nullptr; }
        float* getIn_R() override { return nullptr; }
        void updateTransportInfo() override {}
        void play() override {}
        void stop() override {}
        int StartStream() override { return 0; }
        int StopStream() override { return 0; }
        void locate(unsigned long) override {}
        void setBpm(float) override {}
    };
}
