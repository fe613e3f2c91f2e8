#include "engine/effects/LadspaFXInfo.h"

namespace D2Urod
{
LadspaFXInfo::LadspaFXInfo(const std::string& name)
    : m_sName(name)
{
}

LadspaFXInfo::~LadspaFXInfo() = default;

void LadspaFXInfo::countPorts(const LADSPA_Descriptor& descriptor)
{
    m_nICPorts = m_nOCPorts = m_nIAPorts = m_nOAPorts = 0;
    for (unsigned long i = 0; i < descriptor.PortCount; ++i)
    {
        const LADSPA_PortDescriptor port = descriptor.PortDescriptors[i];
        if (LADSPA_IS_PORT_INPUT(port) && LADSPA_IS_PORT_CONTROL(port))
            ++m_nICPorts;
        else if (LADSPA_IS_PORT_INPUT(port) && LADSPA_IS_PORT_AUDIO(port))
            ++m_nIAPorts;
        else if (LADSPA_IS_PORT_OUTPUT(port) && LADSPA_IS_PORT_CONTROL(port))
            ++m_nOCPorts;
        else if (LADSPA_IS_PORT_OUTPUT(port) && LADSPA_IS_PORT_AUDIO(port))
            ++m_nOAPorts;
    }
}

bool LadspaFXInfo::isUsable() const
{
    return (m_nIAPorts == 2 && m_nOAPorts == 2) || (m_nIAPorts == 1 && m_nOAPorts == 1);
}
}
