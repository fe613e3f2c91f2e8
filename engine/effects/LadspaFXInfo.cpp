/*
 * Classifies a descriptor's ports. It counts each kind and notes audio inputs declared after the
 * first audio output. From those counts it tells which inputs only modulate the effect and whether
 * the plug-in fits a one- or two-channel bus.
 */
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
    // The counts are reset first, so counting a second descriptor does not add to the first.
    m_nICPorts = m_nOCPorts = m_nIAPorts = m_nOAPorts = m_nLateIAPorts = 0;
    for (unsigned long i = 0; i < descriptor.PortCount; ++i)
    {
        const LADSPA_PortDescriptor port = descriptor.PortDescriptors[i];
        if (LADSPA_IS_PORT_INPUT(port) && LADSPA_IS_PORT_CONTROL(port))
            ++m_nICPorts;
        else if (LADSPA_IS_PORT_INPUT(port) && LADSPA_IS_PORT_AUDIO(port))
        {
            ++m_nIAPorts;
            if (m_nOAPorts > 0)
                ++m_nLateIAPorts;
        }
        else if (LADSPA_IS_PORT_OUTPUT(port) && LADSPA_IS_PORT_CONTROL(port))
            ++m_nOCPorts;
        else if (LADSPA_IS_PORT_OUTPUT(port) && LADSPA_IS_PORT_AUDIO(port))
            ++m_nOAPorts;
    }
}

int LadspaFXInfo::modulationInputs() const
{
    const bool channels = m_nOAPorts == 1 || m_nOAPorts == 2;
    // Example: 3 audio inputs, 2 outputs, 1 input after the outputs gives 3 − 1 = 2, matching the
    // outputs, so 1 modulation input. If that extra input came before the outputs, 3 ≠ 2 and the
    // result is 0.
    if (channels && m_nIAPorts > m_nOAPorts && m_nIAPorts - m_nLateIAPorts == m_nOAPorts)
        return m_nIAPorts - m_nOAPorts;
    return 0;
}

bool LadspaFXInfo::isUsable() const
{
    // Example: 2 audio inputs and 1 output with no late input is not usable; neither is a plug-in
    // with no audio ports.
    return (m_nIAPorts == 2 && m_nOAPorts == 2) || (m_nIAPorts == 1 && m_nOAPorts == 1) || modulationInputs() > 0;
}
}
