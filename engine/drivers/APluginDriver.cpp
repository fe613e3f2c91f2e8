/*
 * A driver with no device of its own: the host calls Process with its buffers. Process splits them
 * into blocks of at most kMaxBlockFrames, points m_buffers at each slice and runs the processing
 * callback once per block. Transport calls go to AudioOutput and then to the export driver, if one
 * is set. Starting and stopping the stream only flips m_bRunning.
 */
#include "engine/drivers/APluginDriver.h"

#include "engine/drivers/DiskWriterDriver.h"
#include "engine/prefs/Preferences.h"

#include <algorithm>

namespace D2Urod
{
APluginDriver::APluginDriver(audioProcessCallback processCallback, void* arg)
    : m_processCallback(processCallback)
    , m_pArg(arg)
{
    set_class_name("APluginDriver");
    // Buffer size and sample rate start from the preferences; Reset then copies the buffer size
    // into the transport.
    Preferences* preferences = Preferences::getInstance();
    m_nBufferSize = static_cast<unsigned>(preferences->m_nBufferSize.load());
    m_nSampleRate = static_cast<unsigned>(preferences->m_nSampleRate.load());
    Reset();
}

APluginDriver::~APluginDriver() = default;

int APluginDriver::init(unsigned)
{
    Reset();
    return 0;
}

// There are no ports to connect, so this always succeeds.
int APluginDriver::connect(std::string, std::string)
{
    return 0;
}

void APluginDriver::disconnect()
{
    StopStream();
    Reset();
}

int APluginDriver::setSampleRate(unsigned rate)
{
    m_nSampleRate = rate;
    return 0;
}

int APluginDriver::setBufferSize(unsigned frames)
{
    m_nBufferSize = frames;
    // Keeps the transport's frames per block equal to the block the callback is about to process.
    m_transport.m_nFramesPerBlock = static_cast<int32_t>(frames);
    return 0;
}

void APluginDriver::play()
{
    AudioOutput::play();
    // The pointer is read once, so the test and the call use the same driver.
    if (DiskWriterDriver* exportDriver = m_pExportDriver)
        exportDriver->play();
}

void APluginDriver::stop()
{
    AudioOutput::stop();
    if (DiskWriterDriver* exportDriver = m_pExportDriver)
        exportDriver->stop();
}

int APluginDriver::StartStream()
{
    m_bRunning = true;
    return 0;
}

int APluginDriver::StopStream()
{
    m_bRunning = false;
    return 0;
}

void APluginDriver::locate(unsigned long frame)
{
    AudioOutput::locate(frame);
    if (DiskWriterDriver* exportDriver = m_pExportDriver)
        exportDriver->locate(frame);
}

void APluginDriver::setBpm(float bpm)
{
    AudioOutput::setBpm(bpm);
    if (DiskWriterDriver* exportDriver = m_pExportDriver)
        exportDriver->setBpm(bpm);
}

void APluginDriver::Reset()
{
    m_bReady = true;
    m_transport.m_nFramesPerBlock = static_cast<int32_t>(m_nBufferSize.load());
}

void APluginDriver::SetExportDriver(DiskWriterDriver* driver)
{
    m_pExportDriver = driver;
}

void APluginDriver::Process(const void* input, void* output, unsigned long frames)
{
    float* const* outputs = static_cast<float* const*>(output);
    const float* const* inputs = static_cast<const float* const*>(input);
    // Zero frames returns before any block is set up, leaving the buffer size as it was.
    if (frames == 0)
        return;

    unsigned long done = 0;
    do
    {
        // With frames equal to two and a half times kMaxBlockFrames, this gives two full blocks
        // and then a half block; done is the offset into the host buffers.
        const unsigned block = static_cast<unsigned>(std::min<unsigned long>(frames - done, kMaxBlockFrames));
        setBufferSize(block);
        // Returning here skips EndOutput for the blocks already done.
        if (!m_bReady)
            return;

        m_buffers.SetOutput(outputs, done, block);

        // The input is taken as two channels, each advanced by done to reach the current slice.
        if (inputs != nullptr)
            m_buffers.SetInput(inputs[0] + done, inputs[1] + done, block);
        else
            m_buffers.SetInput(nullptr, nullptr, block);

        if (m_processCallback != nullptr)
            m_processCallback(block, m_pArg);
        done += block;
    } while (done < frames);

    // Runs once, after every block has been processed.
    m_buffers.EndOutput(outputs);
}
}
