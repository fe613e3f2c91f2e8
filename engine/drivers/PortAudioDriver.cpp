/*
 * Runs the engine from one PortAudio stream of non-interleaved float channels. connect(input,
 * output) calls ConnectOnce, which resolves device names or defaults, fills the parameter records,
 * tries candidate inputs crossed with candidate rates through OpenAt, and starts the stream.
 * PortAudio's thread enters Callback, and Render splits each buffer into engine blocks, runs the
 * process function, and passes each block to an export driver if one is set. StopStream hands a
 * stop request to the callback through atomic flags before stopping the stream. The device and
 * rate queries open a short PortAudioSession, so they work without a stream.
 */
#include "engine/drivers/PortAudioDriver.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/drivers/DiskWriterDriver.h"
#include "engine/prefs/Preferences.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace D2Urod
{
namespace
{
    // Non-interleaved means one buffer pointer per channel, which is why Silence and Render index
    // outputs[0] and outputs[1].
    const PaSampleFormat kSampleFormat = paFloat32 | paNonInterleaved;

    // How long a refused start waits before its second try.
    const std::chrono::milliseconds kRetryPause(1000);

    // The stop handshake waits this long for the callback at most.
    const int kStopPolls = 200;
    // 200 polls of 5 ms bound the stop wait at one second.
    const std::chrono::milliseconds kStopPollInterval(5);

    // Diagnostic lines for the developer, on standard error as the GUI library's debug
    // logger writes them.
    void Log(const std::string& line)
    {
        std::cerr << line << std::endl;
    }

    // Keeps PortAudio initialised for the life of a query.
    class PortAudioSession
    {
    public:
        PortAudioSession() : fOk(Pa_Initialize() == paNoError) {}
        ~PortAudioSession()
        {
            // Terminates only an initialisation that succeeded, keeping the calls paired.
            if (fOk)
                Pa_Terminate();
        }
        PortAudioSession(const PortAudioSession&) = delete;
        PortAudioSession& operator=(const PortAudioSession&) = delete;
        bool Ok() const { return fOk; }

    private:
        bool fOk;
    };

    void ClearParameters(PaStreamParameters& parameters)
    {
        std::memset(&parameters, 0, sizeof parameters);
        // Zeroing alone would leave device 0, a real index, so paNoDevice marks an unused side and
        // every later test checks for it.
        parameters.device = paNoDevice;
    }

    // The name of device `index` when it has one and channels of the wanted direction, else null.
    const char* UsableDeviceName(int index, bool output)
    {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        if (info == nullptr || info->name == nullptr)
            return nullptr;
        return (output ? info->maxOutputChannels : info->maxInputChannels) > 0 ? info->name : nullptr;
    }

    // The first device named exactly `name` with channels of the wanted direction, or -1.
    int FindDevice(const std::string& name, bool output)
    {
        // The first match wins when two devices share a name.
        for (int i = 0; i < Pa_GetDeviceCount(); ++i)
        {
            const char* deviceName = UsableDeviceName(i, output);
            if (deviceName != nullptr && name == deviceName)
                return i;
        }
        return -1;
    }

    // `preferred` when it is usable, else the first usable device; -1 without a preferred
    // device or without any usable one.
    template <typename Usable>
    int PreferredOrFirst(PaDeviceIndex preferred, Usable usable)
    {
        // Without a system default the answer is -1 even when other usable devices exist.
        if (preferred == paNoDevice)
            return -1;
        if (usable(preferred))
            return preferred;
        for (int i = 0; i < Pa_GetDeviceCount(); ++i)
        {
            if (usable(i))
                return i;
        }
        return -1;
    }

    // Clears both channels of a stream buffer, if there is one.
    void Silence(float* const* outputs, unsigned long frames)
    {
        if (outputs != nullptr)
        {
            // Both channels are cleared because output is always opened with two channels; a
            // stream without output passes null.
            std::fill(outputs[0], outputs[0] + frames, 0.0f);
            std::fill(outputs[1], outputs[1] + frames, 0.0f);
        }
    }

    // Whether a JACK server runs under the name a client of ours asks for: its request
    // socket lies in JACK's folder.
    bool JackServerRunning()
    {
        const char* name = std::getenv("JACK_DEFAULT_SERVER");
        // An empty variable counts as unset; for user id 1000 and no variable the path is
        // /dev/shm/jack_default_1000_0.
        const std::string server = name != nullptr && *name != '\0' ? name : "default";
        const std::string path = "/dev/shm/jack_" + server + "_" + std::to_string(getuid()) + "_0";
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    }

    std::vector<std::string> DeviceNames(bool output)
    {
        std::vector<std::string> names;
        PortAudioSession session;
        if (session.Ok())
        {
            for (int i = 0; i < Pa_GetDeviceCount(); ++i)
            {
                if (const char* name = UsableDeviceName(i, output))
                    names.push_back(name);
            }
        }
        // "none" always comes last, even when PortAudio failed to initialise and the list is
        // otherwise empty.
        names.push_back("none");
        return names;
    }
}

const uint32_t PortAudioDriver::sampleRates[5] = {44100, 48000, 88200, 96000, 192000};

PortAudioDriver::PortAudioDriver(audioProcessCallback processCallback, void* arg)
    : m_processCallback(processCallback)
    , m_pArg(arg)
{
    set_class_name("PortAudioDriver");
    Preferences* preferences = Preferences::getInstance();
    // The preferences are read once here; later changes arrive through setBufferSize and
    // setSampleRate.
    m_nBufferSize = static_cast<unsigned>(preferences->m_nBufferSize.load());
    m_nSampleRate = static_cast<unsigned>(preferences->m_nSampleRate.load());
    ClearParameters(m_inputParameters);
    ClearParameters(m_outputParameters);
    Reset();
}

PortAudioDriver::~PortAudioDriver() = default;

int PortAudioDriver::init(unsigned)
{
    Reset();
    return 0;
}

int PortAudioDriver::connect()
{
    Reset();
    // This result is ignored; StartStream returns 0 when ConnectOnce already started a stream and
    // 1 when none opened.
    connect("default", "default");
    return StartStream();
}

int PortAudioDriver::connect(std::string input, std::string output)
{
    int result = ConnectOnce(input, output);
    // A sound server that refuses a client (it may still be dropping one that was killed)
    // leaves its devices out of PortAudio's lists: once more, after a pause, before the
    // failure is reported.
    if (result != 0 && ServerRefused())
    {
        Log("The audio devices did not open as asked; trying once more.");
        PauseBeforeRetry();
        // The second result replaces the first, and there is no third try.
        result = ConnectOnce(input, output);
    }
    return result;
}

bool PortAudioDriver::ServerRefused() const
{
    return m_bServerRefused;
}

void PortAudioDriver::PauseBeforeRetry()
{
    std::this_thread::sleep_for(kRetryPause);
}

int PortAudioDriver::ConnectOnce(const std::string& input, const std::string& output)
{
    Reset();
    // Closes an earlier stream, and disconnect's Pa_Terminate matches that stream's Pa_Initialize.
    if (m_pStream != nullptr)
        disconnect();
    // Cleared before initialising, so a failed Pa_Initialize returns 1 without a retry.
    m_bServerRefused = false;
    if (Pa_Initialize() != paNoError)
        return 1;
    // Refused means PortAudio has no JACK host API although JACK's socket exists.
    m_bServerRefused = Pa_HostApiTypeIdToHostApiIndex(paJACK) < 0 && JackServerRunning();

    int warning = 0;
    int outputDevice = -1;
    if (output != "none")
    {
        outputDevice = FindDevice(output, true);
        if (outputDevice >= 0)
            Log("Opening output device \"" + output + "\"");
        else
        {
            if (output != "default")
            {
                // Warning 3 means the output fell back to the default.
                warning = 3;
                Log("Audio output device name \"" + output + "\" unavailable, opening default output device.");
            }
            outputDevice = GetDefaultOutputDevice(-1);
        }
    }

    int inputDevice = -1;
    bool inputWanted = input != "none";
    if (inputWanted)
    {
        inputDevice = FindDevice(input, false);
        if (inputDevice >= 0)
            Log("Opening input device \"" + input + "\"");
        else
        {
            if (input != "default")
            {
                // The output is handled first, so warning is 0 or 3 here: 0 becomes 2, and 3
                // becomes 4.
                warning = warning == 3 ? 4 : 2;
                Log("Audio input device name \"" + input + "\" unavailable, opening default input device.");
            }
            inputDevice = GetDefaultInputDevice(-1);
            // A machine without any input plays without one.
            if (inputDevice < 0)
                inputWanted = false;
        }
    }

    ClearParameters(m_inputParameters);
    ClearParameters(m_outputParameters);
    m_nInputChannels = 0;
    // If an output was asked for and no playing device exists at all, result stays paInvalidDevice
    // and connect returns 5.
    const bool outputMissing = output != "none" && outputDevice < 0;
    PaError result = paInvalidDevice;
    if (!outputMissing)
    {
        if (outputDevice >= 0)
        {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(outputDevice);
            m_outputParameters.device = outputDevice;
            // Output is always stereo, matching what Render and Silence assume.
            m_outputParameters.channelCount = 2;
            m_outputParameters.sampleFormat = kSampleFormat;
            m_outputParameters.suggestedLatency = info->defaultLowOutputLatency;
        }
        if (inputWanted && inputDevice >= 0)
            UseInput(inputDevice);

        const bool hasInput = m_inputParameters.device != paNoDevice;
        const bool hasOutput = m_outputParameters.device != paNoDevice;
        // With neither side open, result stays paInvalidDevice: that gives 0 when both names were
        // "none" and 5 otherwise.
        if (hasInput || hasOutput)
        {
            // A device that refuses the rate asked for (a sound server runs at its own rate)
            // is opened at its own. The input may live on another host API than the output, or
            // refuse the format: then the default input of the output's host API records, or
            // the stream plays without input rather than not at all.
            const unsigned asked = m_nSampleRate;
            // The output device's own rate is preferred because the output decides whether the
            // stream plays.
            const unsigned own = DeviceRate(hasOutput ? m_outputParameters.device : m_inputParameters.device);
            // For example, asking 44100 of a device whose own rate is 48000 tries {44100, 48000};
            // if its own rate is 44100 or out of range, only 44100 is tried.
            std::vector<unsigned> rates{asked};
            if (own != 0 && own != asked)
                rates.push_back(own);
            // Only a duplex stream gets fallbacks: the chosen input, then the default input of the
            // output's host API, then no input.
            std::vector<int> inputs{hasInput ? inputDevice : paNoDevice};
            if (hasInput && hasOutput)
            {
                const PaDeviceInfo* info = Pa_GetDeviceInfo(outputDevice);
                const int beside = info != nullptr ? GetDefaultInputDevice(info->hostApi) : -1;
                if (beside >= 0 && beside != inputDevice)
                    inputs.push_back(beside);
                inputs.push_back(paNoDevice);
            }
            // Records which input candidate opened, so the warnings below can tell a substitute
            // from the device asked for.
            int opened = paNoDevice;
            for (int candidate : inputs)
            {
                if (candidate == paNoDevice)
                {
                    ClearParameters(m_inputParameters);
                    m_nInputChannels = 0;
                }
                else
                    UseInput(candidate);
                for (unsigned rate : rates)
                {
                    // The rate is stored only on success, so a failed attempt leaves the asked
                    // rate for the next candidate.
                    result = OpenAt(rate, candidate != paNoDevice);
                    if (result == paNoError)
                    {
                        m_nSampleRate = rate;
                        break;
                    }
                }
                if (result == paNoError)
                {
                    opened = candidate;
                    break;
                }
            }
            if (result == paNoError && hasInput && opened != inputDevice)
            {
                // An input that fell back here keeps an earlier output warning: 3 or 4 become 4,
                // anything else becomes 2.
                warning = warning == 3 || warning == 4 ? 4 : 2;
                if (opened == paNoDevice)
                    Log("Audio input device \"" + input + "\" could not be opened; playing without input.");
                else
                    Log("Audio input device \"" + input + "\" could not be opened with the output; recording from \""
                        + DeviceName(m_inputParameters) + "\" instead.");
            }
            if (result == paNoError && m_nSampleRate != asked)
            {
                Log("The audio device does not run at " + std::to_string(asked) + " Hz; opened at its own rate, "
                    + std::to_string(m_nSampleRate) + " Hz.");
            }
        }
    }

    if (result != paNoError)
    {
        // The parameters are cleared so that DeviceName and the in-use queries report no devices.
        m_pStream = nullptr;
        ClearParameters(m_inputParameters);
        ClearParameters(m_outputParameters);
        m_nInputChannels = 0;
        // Pairs with the Pa_Initialize above, since no stream holds PortAudio open.
        Pa_Terminate();
        // Asking for no devices at all counts as success without a stream.
        return input == "none" && output == "none" ? 0 : 5;
    }

    // A start failure outranks any warning; the opened stream stays in m_pStream until the next
    // disconnect or ConnectOnce.
    if (StartStream() == 1)
        return 1;
    return warning;
}

void PortAudioDriver::disconnect()
{
    if (m_pStream == nullptr)
        return;
    // Stops through the callback handshake before closing, so the callback is not running the
    // engine when the stream goes.
    StopStream();
    Pa_CloseStream(m_pStream);
    m_pStream = nullptr;
    m_fOutputLatency = 0.0;
    Pa_Terminate();
    // Re-arms m_bReady, which the stop handshake cleared.
    Reset();
}

int PortAudioDriver::setSampleRate(unsigned rate)
{
    return Reopen(m_nSampleRate, rate);
}

int PortAudioDriver::setBufferSize(unsigned frames)
{
    return Reopen(m_nBufferSize, frames);
}

// `field` is m_nSampleRate or m_nBufferSize. Device names are read before disconnect terminates
// PortAudio, and a closed side reconnects as "none".
int PortAudioDriver::Reopen(unsigned& field, unsigned value)
{
    if (m_pStream == nullptr || field == value)
        return 0;
    const std::string input = DeviceName(m_inputParameters);
    const std::string output = DeviceName(m_outputParameters);
    const unsigned old = field;
    disconnect();
    field = value;
    const int result = connect(input, output);
    // Only 1 and 5 count as failures; warnings 2 to 4 still leave a running stream and return 0.
    if (result == 1 || result == 5)
    {
        Log("Could not reopen the audio device; going back to the previous setting.");
        field = old;
        // The restore's own result is not checked.
        connect(input, output);
        return result;
    }
    return 0;
}

void PortAudioDriver::UseInput(int device)
{
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    m_nInputChannels = info->maxInputChannels;
    m_inputParameters.device = device;
    // A mono device records one channel, which Render copies to both sides; a device with more
    // than two channels records only two.
    m_inputParameters.channelCount = m_nInputChannels == 1 ? 1 : 2;
    m_inputParameters.sampleFormat = kSampleFormat;
    m_inputParameters.suggestedLatency = info->defaultLowInputLatency;
}

PaError PortAudioDriver::OpenAt(unsigned rate, bool withInput)
{
    const bool hasInput = withInput && m_inputParameters.device != paNoDevice;
    const bool hasOutput = m_outputParameters.device != paNoDevice;
    m_pStream = nullptr;
    const PaError result = Pa_OpenStream(&m_pStream, hasInput ? &m_inputParameters : nullptr,
                                         hasOutput ? &m_outputParameters : nullptr, rate, m_nBufferSize, paNoFlag,
                                         &PortAudioDriver::Callback, this);
    // Nulls the pointer so a failed open leaves no stream for the callers to test.
    if (result != paNoError)
        m_pStream = nullptr;
    const PaStreamInfo* info = m_pStream != nullptr && hasOutput ? Pa_GetStreamInfo(m_pStream) : nullptr;
    // A missing or non-positive report is stored as 0.
    m_fOutputLatency = info != nullptr && info->outputLatency > 0.0 ? info->outputLatency : 0.0;
    return result;
}

unsigned PortAudioDriver::DeviceRate(int device)
{
    const PaDeviceInfo* info = device >= 0 ? Pa_GetDeviceInfo(device) : nullptr;
    // The negated comparisons also reject a NaN rate; a rate outside kMinSampleRate to
    // kMaxSampleRate gives 0, and the caller then tries no second rate.
    if (info == nullptr || !(info->defaultSampleRate >= Preferences::kMinSampleRate)
        || !(info->defaultSampleRate <= Preferences::kMaxSampleRate))
        return 0;
    // Rounds rather than truncates, so 44099.9999 gives 44100.
    return static_cast<unsigned>(std::lround(info->defaultSampleRate));
}

std::string PortAudioDriver::GetInputDeviceInUse() const
{
    // Empty rather than "none", so a caller can tell "no stream" from "stream without that side".
    return m_pStream != nullptr ? DeviceName(m_inputParameters) : std::string();
}

std::string PortAudioDriver::GetOutputDeviceInUse() const
{
    return m_pStream != nullptr ? DeviceName(m_outputParameters) : std::string();
}

std::string PortAudioDriver::DeviceName(const PaStreamParameters& parameters)
{
    if (parameters.device == paNoDevice)
        return "none";
    const PaDeviceInfo* info = Pa_GetDeviceInfo(parameters.device);
    // The fallback to "default" covers an index PortAudio no longer describes.
    return info != nullptr && info->name != nullptr ? std::string(info->name) : std::string("default");
}

std::vector<std::string> PortAudioDriver::GetInputDeviceList() const
{
    return DeviceNames(false);
}

std::vector<std::string> PortAudioDriver::GetOutputDeviceList() const
{
    return DeviceNames(true);
}

std::vector<uint32_t> PortAudioDriver::GetSupportedSampleRates() const
{
    std::vector<uint32_t> rates;
    PortAudioSession session;
    if (!session.Ok())
        return rates;

    // Copies, so the stored records of an open stream stay unchanged.
    PaStreamParameters input = m_inputParameters;
    PaStreamParameters output = m_outputParameters;
    // Before the first open, ask about the default output.
    if (input.device == paNoDevice && output.device == paNoDevice)
    {
        const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
        const PaDeviceInfo* info = device != paNoDevice ? Pa_GetDeviceInfo(device) : nullptr;
        if (info == nullptr)
            return rates;
        output.device = device;
        output.channelCount = 2;
        output.sampleFormat = kSampleFormat;
        output.suggestedLatency = info->defaultLowOutputLatency;
    }
    for (uint32_t rate : sampleRates)
    {
        // Checks the rates in sampleRates order, so the result keeps that order.
        const PaError supported = Pa_IsFormatSupported(input.device != paNoDevice ? &input : nullptr,
                                                       output.device != paNoDevice ? &output : nullptr, rate);
        if (supported == paFormatIsSupported)
        {
            rates.push_back(rate);
            Log(std::to_string(rate));
        }
    }
    return rates;
}

void PortAudioDriver::play()
{
    AudioOutput::play();
    // Reads the atomic pointer once, so a concurrent SetExportDriver cannot swap it between the
    // test and the call.
    if (DiskWriterDriver* exportDriver = m_pExportDriver)
        exportDriver->play();
}

void PortAudioDriver::stop()
{
    AudioOutput::stop();
    if (DiskWriterDriver* exportDriver = m_pExportDriver)
        exportDriver->stop();
}

int PortAudioDriver::StartStream()
{
    // A second start on a running stream is a no-op.
    if (m_bRunning)
        return 0;
    if (m_pStream == nullptr)
        return 1;
    // Cleared before starting, so the new callback does not see a stop left from the last run.
    m_bStopRequested = false;
    m_bStopAcknowledged = false;
    if (Pa_StartStream(m_pStream) != paNoError)
        return 1;
    m_bRunning = true;
    return 0;
}

int PortAudioDriver::StopStream()
{
    if (!m_bRunning || m_pStream == nullptr)
        return 0;
    m_bStopRequested = true;
    // Waits for Render to set m_bReady false and acknowledge; if no callback arrives within the
    // bound, stopping goes ahead anyway.
    for (int i = 0; i < kStopPolls && !m_bStopAcknowledged; ++i)
        std::this_thread::sleep_for(kStopPollInterval);
    m_bRunning = false;
    const PaError result = Pa_StopStream(m_pStream);
    // The stream is stopped here, so setting m_bReady again only affects the next start.
    Reset();
    return result != paNoError ? 1 : 0;
}

void PortAudioDriver::locate(unsigned long frame)
{
    AudioOutput::locate(frame);
    if (DiskWriterDriver* exportDriver = m_pExportDriver)
        exportDriver->locate(frame);
}

void PortAudioDriver::setBpm(float bpm)
{
    AudioOutput::setBpm(bpm);
    if (DiskWriterDriver* exportDriver = m_pExportDriver)
        exportDriver->setBpm(bpm);
}

int PortAudioDriver::GetDefaultInputDevice(int hostApi)
{
    // Captures this because the automatic choice asks the virtual GetDefaultOutputDevice whether
    // the input's host API can also play.
    auto usable = [this, hostApi](PaDeviceIndex device) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        if (info == nullptr || info->maxInputChannels <= 0)
            return false;
        // Automatic choice: an input whose host API also plays, so the pair can open.
        return hostApi == -1 ? GetDefaultOutputDevice(info->hostApi) != -1 : info->hostApi == hostApi;
    };
    // Pa_GetDefaultInputDevice gives paNoDevice when there is no default, and the result is then
    // -1.
    return PreferredOrFirst(Pa_GetDefaultInputDevice(), usable);
}

int PortAudioDriver::GetDefaultOutputDevice(int hostApi)
{
    // Any device that plays will do as the automatic choice, with or without input.
    auto usable = [hostApi](PaDeviceIndex device) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        if (info == nullptr || info->maxOutputChannels <= 0)
            return false;
        return hostApi == -1 || info->hostApi == hostApi;
    };
    return PreferredOrFirst(Pa_GetDefaultOutputDevice(), usable);
}

void PortAudioDriver::Reset()
{
    // m_bReady true lets Render run the engine; while it is false, buffers go out silent.
    m_bReady = true;
    m_transport.m_nFramesPerBlock = static_cast<int32_t>(m_nBufferSize);
}

void PortAudioDriver::SetExportDriver(DiskWriterDriver* driver)
{
    // Stored atomically because Render reads the pointer from the audio thread on every block.
    m_pExportDriver = driver;
}

int PortAudioDriver::Callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                              PaStreamCallbackFlags, void* userData)
{
    // The whole callback is the audio thread, the hand-over to an export writer included.
    AudioEngine::AudioThreadScope audioThread;
    try
    {
        // userData is the `this` that OpenAt passed to Pa_OpenStream.
        return static_cast<PortAudioDriver*>(userData)->Render(input, output, frames);
    }
    catch (...)
    {
        // Nothing leaves the audio thread: this buffer goes out silent.
        Silence(static_cast<float* const*>(output), frames);
        return paContinue;
    }
}

int PortAudioDriver::Render(const void* input, void* output, unsigned long frames)
{
    float* const* outputs = static_cast<float* const*>(output);
    const float* const* inputs = static_cast<const float* const*>(input);

    if (m_bStopRequested)
    {
        // Once acknowledged, every later callback goes out silent until Reset.
        m_bReady = false;
        m_bStopAcknowledged = true;
    }
    if (!m_bReady)
    {
        Silence(outputs, frames);
        return paContinue;
    }

    unsigned long done = 0;
    while (done < frames)
    {
        // If the limit were 512, a 1200-frame callback would run blocks of 512, 512 and 176.
        const unsigned block = static_cast<unsigned>(std::min<unsigned long>(frames - done, kMaxBlockFrames));
        // The transport sees each block's own length, not the callback's.
        m_transport.m_nFramesPerBlock = static_cast<int32_t>(block);

        // Passes m_buffers the stream's output together with the offset and length of this block.
        m_buffers.SetOutput(outputs, done, block);

        if (inputs != nullptr && m_nInputChannels > 0)
        {
            // With a mono input, the one channel feeds both the left and right engine inputs.
            const float* right = m_inputParameters.channelCount == 1 ? inputs[0] : inputs[1];
            m_buffers.SetInput(inputs[0] + done, right + done, block);
        }
        else
            m_buffers.SetInput(nullptr, nullptr, block);

        if (m_processCallback != nullptr)
            m_processCallback(block, m_pArg);
        if (DiskWriterDriver* exportDriver = m_pExportDriver)
            exportDriver->RtExportBlock(m_buffers.m_pOut_L, m_buffers.m_pOut_R, block);
        done += block;
    }

    // Runs once per callback, after all the blocks.
    m_buffers.EndOutput(outputs);
    return paContinue;
}
}
