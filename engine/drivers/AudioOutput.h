#pragma once

#include "engine/core/engine/Object.h"
#include "engine/core/engine/TransportInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace D2Urod
{
    // The engine's process function: called once per buffer with the frame count and the
    // argument the driver was built with. The device drivers ignore its result; the offline
    // disk writer stops on 1 and renders the buffer again later on kCycleNotRendered.
    typedef int (*audioProcessCallback)(unsigned, void*);

    // Answered to the offline disk writer when the cycle could not run whole (what it needs was
    // busy on another thread): nothing was rendered and the engine's time has not moved.
    constexpr int kCycleNotRendered = 2;

    // What every audio driver offers the engine: the buffers of the current cycle, the
    // transport record and the device controls. Concrete drivers set their class name
    // ("PortAudioDriver", "APluginDriver", "NullDriver", "FakeDriver", "DiskWriterDriver"),
    // by which the engine tells them apart.
    class AudioOutput : public Object
    {
    public:
        AudioOutput();
        ~AudioOutput() override;

        AudioOutput(const AudioOutput&) = delete;
        AudioOutput& operator=(const AudioOutput&) = delete;

        // Prepares for buffers of that many frames; 0 when ready.
        virtual int init(unsigned bufferSize) = 0;
        // Opens the device and starts calling the process function; 0 on success.
        virtual int connect() = 0;
        // The same on named devices, input first; the base does nothing and returns 0.
        virtual int connect(std::string input, std::string output);
        // Stops calling the process function and closes the device.
        virtual void disconnect() = 0;

        virtual unsigned getBufferSize() = 0;
        virtual unsigned getSampleRate() = 0;
        // Seconds from a buffer handed to the device to its sound at the output, as the open
        // device reports it; the base knows none (0: no device, a file).
        virtual double OutputLatency() const { return 0.0; }
        // Apply a new rate or size; 0 when it took effect (or needed nothing), otherwise
        // the failure code of the reopen. The base does nothing.
        virtual int setSampleRate(unsigned rate);
        virtual int setBufferSize(unsigned frames);

        // The buffers of the current cycle; null when the driver has none.
        virtual float* getOut_L() = 0;
        virtual float* getOut_R() = 0;
        virtual float* getHpOut_L();
        virtual float* getHpOut_R();
        virtual float* getIn_L() = 0;
        virtual float* getIn_R() = 0;

        // Devices the driver can open; the base offers the one entry "no device".
        virtual std::vector<std::string> GetInputDeviceList() const;
        virtual std::vector<std::string> GetOutputDeviceList() const;
        // The devices the driver plays and records on now; the base has none (empty).
        virtual std::string GetInputDeviceInUse() const;
        virtual std::string GetOutputDeviceInUse() const;
        // Rates the device accepts; the base offers 44100.
        virtual std::vector<uint32_t> GetSupportedSampleRates() const;

        virtual void updateTransportInfo() = 0;
        // Set the transport rolling or stopped.
        virtual void play();
        virtual void stop();
        // Resume or pause calling the process function on an open stream; 0 on success.
        virtual int StartStream() = 0;
        virtual int StopStream() = 0;
        // Moves the transport to the frame and clears the tempo anchor.
        virtual void locate(unsigned long frame);
        virtual void setBpm(float bpm);
        virtual bool Stopped() const;

        // Whether the process cycle zeroes the output buffers before it renders.
        bool ClearOutputBuffersBeforeRendering() const { return m_bClearOutputBuffers; }
        void SetClearOutputBuffersBeforeRendering(bool clear) { m_bClearOutputBuffers = clear; }

        TransportInfo m_transport;

    private:
        bool m_bClearOutputBuffers = true;
    };
}
