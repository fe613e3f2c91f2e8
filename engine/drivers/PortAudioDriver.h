#pragma once

#include "engine/drivers/AudioOutput.h"
#include "engine/drivers/BlockBuffers.h"

#include <portaudio.h>

#include <atomic>

namespace D2Urod
{
    class DiskWriterDriver;

    // The driver the desktop program plays and records through: one full-duplex PortAudio
    // stream of non-interleaved 32-bit floats on devices chosen by name ("default" and
    // "none" included), running the engine from PortAudio's callback.
    //
    // Results of connect(input, output): 0 the stream runs on the requested devices (or
    // both names were "none"); 1 PortAudio failed to initialise or the stream failed to
    // start; 2 the input device was not found or could not be opened (the default input, or
    // that of the output's host API, or none records instead); 3 the output device was not
    // found and the default output plays; 4 both; 5 no stream could be opened. A result
    // other than 0 while a JACK server runs but PortAudio lists none of its devices (the
    // server refused the client) is tried once more after a pause. A device that refuses the
    // sample rate asked for is opened at its own rate, which getSampleRate() then gives.
    class PortAudioDriver : public AudioOutput
    {
    public:
        // The longest block run in one engine cycle; longer callbacks are split.
        static constexpr unsigned kMaxBlockFrames = BlockBuffers::kMaxBlockFrames;
        // The candidate sample rates, in the order they are offered.
        static const uint32_t sampleRates[5];

        PortAudioDriver(audioProcessCallback processCallback, void* arg);
        // Neither stops nor closes the stream: the engine disconnects first.
        ~PortAudioDriver() override;

        int init(unsigned bufferSize) override;
        // Opens the default devices; 0 when a stream runs, 1 when none does.
        int connect() override;
        int connect(std::string input, std::string output) override;
        void disconnect() override;
        unsigned getBufferSize() override { return m_nBufferSize; }
        unsigned getSampleRate() override { return m_nSampleRate; }
        // The output latency PortAudio reports for the open stream; 0 without one.
        double OutputLatency() const override { return m_fOutputLatency.load(std::memory_order_relaxed); }
        // Reopen the stream with the new value; without a stream nothing changes. When the
        // reopen fails the old value is opened again and the failure code returned.
        int setSampleRate(unsigned rate) override;
        int setBufferSize(unsigned frames) override;
        float* getOut_L() override { return m_buffers.m_pOut_L; }
        float* getOut_R() override { return m_buffers.m_pOut_R; }
        float* getIn_L() override { return m_buffers.m_pIn_L; }
        float* getIn_R() override { return m_buffers.m_pIn_R; }
        // Device names with at least one channel of that direction, then "none".
        std::vector<std::string> GetInputDeviceList() const override;
        std::vector<std::string> GetOutputDeviceList() const override;
        std::vector<uint32_t> GetSupportedSampleRates() const override;
        void updateTransportInfo() override {}
        void play() override;
        void stop() override;
        // 0 when the stream runs (or already ran), 1 without a stream or when it fails.
        int StartStream() override;
        // Hands the callback a stop request, waits up to a second for its answer, then
        // stops the stream. 1 when PortAudio reports an error.
        int StopStream() override;
        void locate(unsigned long frame) override;
        void setBpm(float bpm) override;

        // The default device of a host API (any host API for -1), or -1.
        virtual int GetDefaultInputDevice(int hostApi);
        virtual int GetDefaultOutputDevice(int hostApi);
        virtual void Reset();
        virtual void SetExportDriver(DiskWriterDriver* driver);
        DiskWriterDriver* GetExportDriver() const { return m_pExportDriver; }

        // The devices the open stream plays and records on ("none" for a side left closed);
        // empty without a stream.
        std::string GetInputDeviceInUse() const override;
        std::string GetOutputDeviceInUse() const override;

        bool HasStream() const { return m_pStream != nullptr; }
        bool IsRunning() const { return m_bRunning; }

    protected:
        // One try of connect(input, output), with its result.
        virtual int ConnectOnce(const std::string& input, const std::string& output);
        // Whether, at the last try, a JACK server ran but PortAudio listed none of its devices.
        virtual bool ServerRefused() const;
        virtual void PauseBeforeRetry();

    private:
        static int Callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                            PaStreamCallbackFlags, void* userData);
        int Render(const void* input, void* output, unsigned long frames);

        // The name of the device in a stored parameter record, or "none".
        static std::string DeviceName(const PaStreamParameters& parameters);
        int Reopen(unsigned& field, unsigned value);
        // The input parameters for that device, with its channels.
        void UseInput(int device);
        // Opens the stream on the stored parameters (the input only `withInput`) at `rate`.
        PaError OpenAt(unsigned rate, bool withInput);
        // A device's own (default) rate when the engine can run at it, else 0.
        static unsigned DeviceRate(int device);

        audioProcessCallback m_processCallback;
        void* m_pArg;
        std::atomic<DiskWriterDriver*> m_pExportDriver{nullptr};
        PaStream* m_pStream = nullptr;
        unsigned m_nBufferSize;
        std::atomic<bool> m_bReady{true};
        std::atomic<bool> m_bRunning{false};
        std::atomic<bool> m_bStopRequested{false};
        std::atomic<bool> m_bStopAcknowledged{false};
        int m_nInputChannels = 0;
        bool m_bServerRefused = false;
        PaStreamParameters m_inputParameters;
        PaStreamParameters m_outputParameters;
        unsigned m_nSampleRate;
        std::atomic<double> m_fOutputLatency{0.0};
        BlockBuffers m_buffers;
    };
}
