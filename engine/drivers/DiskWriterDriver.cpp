#include "engine/drivers/DiskWriterDriver.h"

#include "engine/prefs/Preferences.h"

#include <utility>

namespace D2Urod
{
DiskWriterDriver::DiskWriterDriver(audioProcessCallback processCallback, void* arg, unsigned sampleRate,
                                   std::string fileName, int frameLimit, int channelMode, int bitDepth)
    : m_bRealtime(processCallback == nullptr ? 1 : 0)
    , m_nSampleRate(sampleRate)
    , m_sFileName(std::move(fileName))
    , m_processCallback(processCallback)
    , m_pArg(arg)
    , m_nFrameLimit(frameLimit)
    , m_nChannelMode(channelMode)
    , m_nBitDepth(bitDepth)
{
    set_class_name("DiskWriterDriver");
    m_transport.m_nFramesPerBlock = Preferences::getInstance()->m_nBufferSize.load();
}

DiskWriterDriver::~DiskWriterDriver() = default;

int DiskWriterDriver::init(unsigned bufferSize)
{
    m_nBufferSize = bufferSize;
    return 0;
}

int DiskWriterDriver::connect()
{
    return 0;
}

void DiskWriterDriver::disconnect()
{
}

void DiskWriterDriver::RtExportBlock(float*, float*, unsigned)
{
}
}
