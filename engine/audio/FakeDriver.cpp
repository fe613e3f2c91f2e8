/*
 * Output driver with no device behind it. init allocates two zeroed float buffers of the block
 * size. connect and play mark the transport rolling, and play then calls the process callback on
 * the caller's thread, one block after another, until it returns nonzero.
 */
#include "engine/audio/FakeDriver.h"

namespace D2Urod
{
FakeDriver::FakeDriver(audioProcessCallback processCallback, void* arg)
    : m_processCallback(processCallback)
    , m_pArg(arg)
{
    set_class_name("FakeDriver");
}

FakeDriver::~FakeDriver() = default;

int FakeDriver::init(unsigned bufferSize)
{
    // Buffers from an earlier init are freed first, so init may run again with a new size.
    delete[] m_pOut_L;
    delete[] m_pOut_R;
    m_nBufferSize = bufferSize;
    m_pOut_L = new float[bufferSize]();
    m_pOut_R = new float[bufferSize]();
    m_transport.m_nFramesPerBlock = static_cast<int32_t>(bufferSize);
    return 0;
}

int FakeDriver::connect()
{
    m_transport.m_status = TransportInfo::kRolling;
    return 0;
}

void FakeDriver::disconnect()
{
    delete[] m_pOut_L;
    delete[] m_pOut_R;
    m_pOut_L = nullptr;
    m_pOut_R = nullptr;
}

void FakeDriver::play()
{
    m_transport.m_status = TransportInfo::kRolling;
    if (m_processCallback == nullptr)
        return;
    // Blocks the calling thread. AGlobals::ProcessLocked returns 1 for this driver when the song
    // runs out, which ends the loop.
    while (m_processCallback(m_nBufferSize, m_pArg) == 0)
    {
    }
}

void FakeDriver::stop()
{
    m_transport.m_status = TransportInfo::kStopped;
}

void FakeDriver::locate(unsigned long frame)
{
    m_transport.m_nFrames = static_cast<uint32_t>(frame);
    m_transport.m_nTempoChangeFrame = 0;
    m_transport.m_nTempoChangeTick = 0;
}

void FakeDriver::setBpm(float bpm)
{
    m_transport.m_nBPM = bpm;
}
}
