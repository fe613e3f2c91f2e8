#include "engine/effects/LadspaFX.h"

#include <algorithm>

namespace D2Urod
{
LadspaFX::LadspaFX()
    : m_pBuffer_L(new float[kBufferFrames]())
    , m_pBuffer_R(new float[kBufferFrames]())
{
}

LadspaFX::~LadspaFX()
{
    delete[] m_pBuffer_L;
    delete[] m_pBuffer_R;
}

void LadspaFX::connectAudioPorts(float* inL, float* inR, float* outL, float* outR)
{
    m_pInL = inL;
    m_pInR = inR;
    m_pOutL = outL;
    m_pOutR = outR;
}

void LadspaFX::processFX(unsigned)
{
}

void LadspaFX::activate()
{
}

void LadspaFX::deactivate()
{
}

void LadspaFX::setVolume(float volume)
{
    m_fVolume = std::clamp(volume, 0.0f, 2.0f);
}
}
