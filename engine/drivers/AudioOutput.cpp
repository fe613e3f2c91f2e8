/*
 * Default behaviour shared by the drivers: device queries answer with "no device", no device in
 * use and 44100 Hz only, rate, size and named-connect calls report success without acting, and the
 * transport calls only edit the m_transport record, which the process cycle reads.
 */
#include "engine/drivers/AudioOutput.h"

namespace D2Urod
{
AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput() = default;

int AudioOutput::connect(std::string, std::string)
{
    return 0;
}

int AudioOutput::setSampleRate(unsigned)
{
    return 0;
}

int AudioOutput::setBufferSize(unsigned)
{
    return 0;
}

float* AudioOutput::getHpOut_L()
{
    return nullptr;
}

float* AudioOutput::getHpOut_R()
{
    return nullptr;
}

std::vector<std::string> AudioOutput::GetInputDeviceList() const
{
    return {"no device"};
}

std::vector<std::string> AudioOutput::GetOutputDeviceList() const
{
    return {"no device"};
}

std::string AudioOutput::GetInputDeviceInUse() const
{
    return std::string();
}

std::string AudioOutput::GetOutputDeviceInUse() const
{
    return std::string();
}

std::vector<uint32_t> AudioOutput::GetSupportedSampleRates() const
{
    return {44100};
}

void AudioOutput::play()
{
    m_transport.m_status = TransportInfo::kRolling;
}

void AudioOutput::stop()
{
    m_transport.m_status = TransportInfo::kStopped;
}

void AudioOutput::locate(unsigned long frame)
{
    // The frame is narrowed to 32 bits, so a position beyond that range wraps modulo 2^32; the
    // tempo anchor frame and tick are both reset to 0.
    m_transport.m_nFrames = static_cast<uint32_t>(frame);
    m_transport.m_nTempoChangeFrame = 0;
    m_transport.m_nTempoChangeTick = 0;
}

void AudioOutput::setBpm(float bpm)
{
    m_transport.m_nBPM = bpm;
}

bool AudioOutput::Stopped() const
{
    return m_transport.Stopped();
}
}
