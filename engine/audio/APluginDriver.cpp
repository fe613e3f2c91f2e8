/*
 * Audio driver with no device of its own: the host calls Process with its channel buffers. Process
 * cuts them into blocks of at most kMaxBlockFrames and points the output and input pointers at the
 * host data, at zeroed scratch or at input copies. It then calls the process callback once per
 * block. Transport calls update the shared TransportInfo and are passed on to the export driver
 * when one is set.
 */
#include "engine/audio/APluginDriver.h"

#include "engine/audio/DiskWriterDriver.h"
#include "engine/prefs/Preferences.h"

#include <algorithm>
#include <cstring>

namespace D2Urod
{
// The four arrays are zero-filled and sized kMaxBlockFrames, since Process never hands the
// callback a larger block.
APluginDriver::APluginDriver(audioProcessCallback processCallback, void* arg)
    : m_processCallback(processCallback)
    , m_pArg(arg)
    , m_pScratch_L(new float[kMaxBlockFrames]())
    , m_pScratch_R(new float[kMaxBlockFrames]())
    , m_pInCopy_L(new float[kMaxBlockFrames]())
    , m_pInCopy_R(new float[kMaxBlockFrames]())
{
    set_class_name("APluginDriver");
    Preferences* preferences = Preferences::getInstance();
    m_nBufferSize = static_cast<unsigned>(preferences->m_nBufferSize.load());
    m_nSampleRate = static_cast<unsigned>(preferences->m_nSampleRate.load());
    // Reset marks the driver ready and copies the preferred buffer size into the transport's
    // frames per block.
    Reset();
}

APluginDriver::~APluginDriver()
{
    delete[] m_pScratch_L;
    delete[] m_pScratch_R;
    delete[] m_pInCopy_L;
    delete[] m_pInCopy_R;
}

int APluginDriver::init(unsigned)
{
    Reset();
    return 0;
}

int APluginDriver::connect(std::string, std::string)
{
    return 0;
}

// StopStream only clears m_bRunning; Reset then leaves the driver ready again.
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
    // Keeps the transport's block length equal to the frames the next callback will get.
    m_transport.m_nFramesPerBlock = static_cast<int32_t>(frames);
    return 0;
}

void APluginDriver::play()
{
    m_transport.m_status = TransportInfo::kRolling;
    // The export driver pointer is read once into a local, so the check and the call use the same
    // pointer.
    if (DiskWriterDriver* exportDriver = m_pExportDriver)
        exportDriver->play();
}

void APluginDriver::stop()
{
    m_transport.m_status = TransportInfo::kStopped;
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
    m_transport.m_nFrames = static_cast<uint32_t>(frame);
    // A jump resets the tempo-change reference to frame 0, tick 0.
    m_transport.m_nTempoChangeFrame = 0;
    m_transport.m_nTempoChangeTick = 0;
    if (DiskWriterDriver* exportDriver = m_pExportDriver)
        exportDriver->locate(frame);
}

void APluginDriver::setBpm(float bpm)
{
    m_transport.m_nBPM = bpm;
    if (DiskWriterDriver* exportDriver = m_pExportDriver)
        exportDriver->setBpm(bpm);
}

void APluginDriver::Reset()
{
    m_bReady = true;
    m_transport.m_nFramesPerBlock = static_cast<int32_t>(m_nBufferSize);
}

void APluginDriver::SetExportDriver(DiskWriterDriver* driver)
{
    m_pExportDriver = driver;
}

void APluginDriver::Process(const void* input, void* output, unsigned long frames)
{
    float* const* outputs = static_cast<float* const*>(output);
    const float* const* inputs = static_cast<const float* const*>(input);
    if (frames == 0)
        return;

    unsigned long done = 0;
    do
    {
        // With a limit of 512, for example, 1000 frames run as a block of 512 and then one of 488.
        const unsigned block = static_cast<unsigned>(std::min<unsigned long>(frames - done, kMaxBlockFrames));
        setBufferSize(block);
        // A driver that is not ready stops midway, and blocks already run keep their output.
        if (!m_bReady)
            return;

        if (outputs != nullptr)
        {
            // Two host channels are assumed; offsetting by done makes each block write its own
            // slice in place.
            m_pOut_L = outputs[0] + done;
            m_pOut_R = outputs[1] + done;
        }
        else
        {
            // Without host output the callback writes into scratch zeroed for each block, and the
            // result is discarded.
            std::fill(m_pScratch_L, m_pScratch_L + block, 0.0f);
            std::fill(m_pScratch_R, m_pScratch_R + block, 0.0f);
            m_pOut_L = m_pScratch_L;
            m_pOut_R = m_pScratch_R;
        }

        if (inputs != nullptr)
        {
            // Input is copied so the callback gets block-sized buffers of its own.
            std::memcpy(m_pInCopy_L, inputs[0] + done, block * sizeof(float));
            std::memcpy(m_pInCopy_R, inputs[1] + done, block * sizeof(float));
            m_pIn_L = m_pInCopy_L;
            m_pIn_R = m_pInCopy_R;
        }
        else
        {
            m_pIn_L = nullptr;
            m_pIn_R = nullptr;
        }

        if (m_processCallback != nullptr)
            m_processCallback(block, m_pArg);
        done += block;
    } while (done < frames);

    // Only the scratch pointers are cleared; host output pointers stay at the last block.
    if (outputs == nullptr)
    {
        m_pOut_L = nullptr;
        m_pOut_R = nullptr;
    }
}
}
