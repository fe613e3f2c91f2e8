/*
 * Renders the engine offline with no device. init allocates two zeroed channel buffers, connect
 * marks the transport rolling, and play calls the process function on the calling thread until it
 * returns non-zero.
 */
#include "engine/drivers/FakeDriver.h"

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
    // Frees any earlier buffers so that a second init replaces them; delete[] on null does
    // nothing.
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
    AudioOutput::play();
    if (m_processCallback == nullptr)
        return;
    while (m_processCallback(m_nBufferSize, m_pArg) == 0)
    {
    }
}
}
