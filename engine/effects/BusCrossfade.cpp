/*
 * Crossfades an effect bus from an outgoing pair of plug-in instances to an incoming pair over
 * kFadeSeconds of audio. The incoming left instance's Process call runs the outgoing instances on
 * the unfaded input, scales the incoming input by a rising gain and runs the left plug-in. With a
 * separate right instance, mixing and advancing wait for that instance's own call. The outgoing
 * output is then added to the incoming output at one minus the gain, and the shared position moves
 * on until the fade is done.
 */
#include "engine/effects/BusCrossfade.h"

#include "engine/effects/LadspaFX.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace D2Urod
{
namespace
{
    // A null source is written as silence, so the outgoing instance does not run on old buffer
    // contents.
    void CopyBlock(float* to, const float* from, unsigned frames)
    {
        if (to == nullptr)
            return;
        if (from != nullptr)
            std::memcpy(to, from, frames * sizeof(float));
        else
            std::memset(to, 0, frames * sizeof(float));
    }
}

BusCrossfade::BusCrossfade(LadspaFX* incomingLeft, LadspaFX* incomingRight, LadspaFX* outgoingLeft,
                           LadspaFX* outgoingRight)
    : m_pIncoming{incomingLeft, incomingRight}
    , m_pOutgoing{outgoingLeft, outgoingRight}
    , m_nSampleRate(incomingLeft->getSampleRate() > 0 ? incomingLeft->getSampleRate() : 44100)
    , m_nFrames(std::max(1u, static_cast<unsigned>(static_cast<float>(m_nSampleRate) * kFadeSeconds)))
{
}

float BusCrossfade::Gain(unsigned frame) const
{
    if (frame >= m_nFrames)
        return 1.0f;
    const double phase = static_cast<double>(frame) / static_cast<double>(m_nFrames);
    // Raised cosine from 0 to 1: with 100 fade frames, frame 0 gives 0, frame 50 gives 0.5 and
    // frame 100 onward gives 1.
    return static_cast<float>(0.5 - 0.5 * std::cos(M_PI * phase));
}

bool BusCrossfade::Process(LadspaFX& caller, unsigned frames)
{
    if (m_bDone.load(std::memory_order_relaxed))
        return false;
    LadspaFX* left = m_pIncoming[0];
    LadspaFX* right = m_pIncoming[1];
    if (&caller == left)
    {
        float* inL = left->m_pInL;
        // With one stereo instance the right channel is its second input; with two mono instances
        // it is the right instance's input.
        float* inR = right != nullptr ? right->m_pInL : left->m_pInR;

        // The outgoing instances hear the bus input as it stands.
        LadspaFX* outgoingLeft = m_pOutgoing[0];
        LadspaFX* outgoingRight = m_pOutgoing[1];
        if (outgoingLeft != nullptr)
        {
            // Outgoing buffers serve as both input and output, so they are filled before runPlugin
            // and read back in MixOutgoing.
            CopyBlock(outgoingLeft->m_pBuffer_L, inL, frames);
            if (outgoingRight != nullptr)
                CopyBlock(outgoingRight->m_pBuffer_L, inR, frames);
            else
                CopyBlock(outgoingLeft->m_pBuffer_R, inR, frames);
            outgoingLeft->runPlugin(frames);
            if (outgoingRight != nullptr)
                outgoingRight->runPlugin(frames);
        }

        // The incoming ones hear it fading in.
        const unsigned start = m_nPosition.load(std::memory_order_relaxed);
        for (unsigned i = 0; i < frames; ++i)
        {
            const float gain = Gain(start + i);
            if (inL != nullptr)
                inL[i] *= gain;
            if (inR != nullptr)
                inR[i] *= gain;
        }
        left->runPlugin(frames);
        if (right != nullptr)
        {
            // The right instance's input is already faded here; its plug-in runs, and the block is
            // mixed and counted, on its own call.
            m_bAwaitingRight = true;
            return true;
        }
        MixOutgoing(frames);
        Advance(frames);
        return true;
    }
    // A right call with no left call before it in this block is refused, so a block is never mixed
    // or counted twice.
    if (&caller == right && m_bAwaitingRight)
    {
        m_bAwaitingRight = false;
        right->runPlugin(frames);
        MixOutgoing(frames);
        Advance(frames);
        return true;
    }
    // False once the fade is done, or for a caller that is neither incoming instance.
    return false;
}

void BusCrossfade::MixOutgoing(unsigned frames)
{
    LadspaFX* outgoingLeft = m_pOutgoing[0];
    if (outgoingLeft == nullptr)
        return;
    LadspaFX* outgoingRight = m_pOutgoing[1];
    LadspaFX* left = m_pIncoming[0];
    LadspaFX* right = m_pIncoming[1];
    float* outL = left->m_pOutL;
    float* outR = right != nullptr ? right->m_pOutL : left->m_pOutR;
    const float* fadingL = outgoingLeft->m_pBuffer_L;
    const float* fadingR = outgoingRight != nullptr ? outgoingRight->m_pBuffer_L : outgoingLeft->m_pBuffer_R;
    const unsigned start = m_nPosition.load(std::memory_order_relaxed);
    for (unsigned i = 0; i < frames; ++i)
    {
        // The gains add up to 1, so at the midpoint both buses are mixed at 0.5.
        const float rest = 1.0f - Gain(start + i);
        if (outL != nullptr)
            outL[i] += rest * fadingL[i];
        if (outR != nullptr)
            outR[i] += rest * fadingR[i];
    }
}

void BusCrossfade::Advance(unsigned frames)
{
    const unsigned position = m_nPosition.load(std::memory_order_relaxed) + frames;
    m_nPosition.store(position, std::memory_order_release);
    // Once the position reaches the fade length, later Process calls return false at once.
    if (position >= m_nFrames)
        m_bDone.store(true, std::memory_order_release);
}
}
