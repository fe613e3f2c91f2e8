#pragma once

#include "engine/core/Object.h"

namespace D2Urod
{
    // One running instance of a LADSPA plug-in with its two private audio buffers.
    // So far only what the engine's process cycle and the sampler's sends use; loading,
    // control ports and the plug-in calls come with the effect hosting.
    class LadspaFX : public Object
    {
    public:
        // Frames each private buffer holds: the longest block an instance can process.
        static constexpr unsigned kBufferFrames = 8192;

        ~LadspaFX() override;

        LadspaFX(const LadspaFX&) = delete;
        LadspaFX& operator=(const LadspaFX&) = delete;

        // Records the four buffers the plug-in reads and writes; null ones stay unconnected.
        void connectAudioPorts(float* inL, float* inR, float* outL, float* outR);
        // Runs the plug-in over the connected buffers.
        void processFX(unsigned nFrames);
        void activate();
        void deactivate();

        void setEnabled(bool enabled) { m_bEnabled = enabled; }
        bool isEnabled() const { return m_bEnabled; }
        // Kept within 0.0 to 2.0.
        void setVolume(float volume);
        float getVolume() const { return m_fVolume; }

        bool HasRunAdding() const { return m_bRunAddingAvailable; }
        // Run adding in use when the plug-in offers it.
        void UseRunAdding() { m_bRunAddingInUse = m_bRunAddingAvailable; }
        bool IsUsingRunAdding() const { return m_bRunAddingInUse; }

        // The private buffers: the send inputs of buses 0 to 2.
        float* m_pBuffer_L;
        float* m_pBuffer_R;

    protected:
        LadspaFX();

    private:
        bool m_bEnabled = false;
        bool m_bRunAddingAvailable = false;
        bool m_bRunAddingInUse = false;
        float m_fVolume = 1.0f;
        float* m_pInL = nullptr;
        float* m_pInR = nullptr;
        float* m_pOutL = nullptr;
        float* m_pOutR = nullptr;
    };
}
