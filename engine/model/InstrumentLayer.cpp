/*
 * An instrument layer takes its trim range from its sample when it is built. Copying gives the
 * layer its own Sample object. Setting a new sample also updates the layer's file.
 */
#include "engine/model/InstrumentLayer.h"

#include "engine/samples/Sample.h"

namespace D2Urod
{
InstrumentLayer::InstrumentLayer(const boost::shared_ptr<Sample>& sample)
    : m_pSample(sample)
{
    if (m_pSample)
    {
        // Frame numbers are narrowed to int; without a sample the trim range stays 0 to 0.
        m_nStartFrame = static_cast<int>(m_pSample->get_start_frame());
        m_nEndFrame = static_cast<int>(m_pSample->get_end_frame());
    }
}

InstrumentLayer::InstrumentLayer(const InstrumentLayer& other)
    : Object()
    , m_fStartVelocity(other.m_fStartVelocity.load())
    , m_fEndVelocity(other.m_fEndVelocity.load())
    , m_fPitch(other.m_fPitch.load())
    , m_fGain(other.m_fGain.load())
    , m_nStartFrame(other.m_nStartFrame.load())
    , m_nEndFrame(other.m_nEndFrame.load())
    , m_fPanL(other.m_fPanL.load())
    , m_fPanR(other.m_fPanR.load())
    , m_lowPassFilter(other.m_lowPassFilter)
    , m_bFilterActive(other.m_bFilterActive.load())
    , m_file(other.m_file)
{
    // The file was already copied in the initializer list, so it matches the copied Sample.
    if (other.m_pSample)
        m_pSample.reset(new Sample(*other.m_pSample));
}

InstrumentLayer::~InstrumentLayer() = default;

void InstrumentLayer::set_sample(const boost::shared_ptr<Sample>& sample)
{
    m_pSample = sample;
    // An empty pointer clears the sample but leaves m_file as it was.
    if (m_pSample)
        m_file = m_pSample->GetFile();
}
}
