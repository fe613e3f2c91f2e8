#pragma once

#include "engine/core/engine/Object.h"

#include <ladspa.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class ADynamicLibrary;

namespace D2Urod
{
    class BusCrossfade;
    class Effects;
    class LadspaControlPort;

    // One running instance of a LADSPA plug-in with its two private audio buffers.
    //
    // The audio thread calls processFX only (under the engine lock); it never allocates,
    // waits, prints or throws. Everything else runs on the thread that builds the buses.
    class LadspaFX : public Object
    {
    public:
        // Frames each private buffer holds: the longest block an instance can process.
        static constexpr unsigned kBufferFrames = 8192;

        // A new instance of the descriptor labelled `label` in the library, made at the
        // sample rate, its control ports built and connected, not activated and not enabled.
        // Null when the library cannot be opened or offers no such label.
        static LadspaFX* load(const std::string& libraryPath, const std::string& label, long sampleRate);

        ~LadspaFX() override;

        LadspaFX(const LadspaFX&) = delete;
        LadspaFX& operator=(const LadspaFX&) = delete;

        // Records the four buffers and connects the audio ports: the first audio input to
        // inL, the second to inR, the first audio output to outL, the second to outR.
        void connectAudioPorts(float* inL, float* inR, float* outL, float* outR);
        // Runs the plug-in once over the connected buffers (run adding when in use).
        void processFX(unsigned nFrames);
        // Activate and deactivate pair up: each calls the plug-in only when the state changes.
        void activate();
        void deactivate();
        bool isActive() const { return m_bActive; }

        void setEnabled(bool enabled) { m_bEnabled = enabled; }
        bool isEnabled() const { return m_bEnabled; }
        // Kept within 0.0 to 2.0.
        void setVolume(float volume);
        float getVolume() const { return m_fVolume; }

        bool HasRunAdding() const { return m_bRunAddingAvailable; }
        // Run adding in use when the plug-in offers it.
        void UseRunAdding() { m_bRunAddingInUse = m_bRunAddingAvailable; }
        bool IsUsingRunAdding() const { return m_bRunAddingInUse; }
        void SetRunAddingGain(float gain);

        LADSPA_Handle getLadspaHandle() const { return m_handle; }
        const LADSPA_Descriptor* getLadspaDescriptor() const { return m_pDescriptor; }

        void setPluginName(const std::string& name) { m_sName = name; }
        const std::string& getPluginName() const { return m_sName; }
        const std::string& getPluginLabel() const { return m_sLabel; }
        const std::string& getLibraryPath() const { return m_sLibraryPath; }
        // The rate the plug-in runs at.
        long getSampleRate() const { return m_nSampleRate; }

        int getInputControlCount() const { return m_nICPorts; }
        int getOutputControlCount() const { return m_nOCPorts; }
        int getInputAudioCount() const { return m_nIAPorts; }
        int getOutputAudioCount() const { return m_nOAPorts; }

        // Audio inputs held silent because they only modulate the effect (see LadspaFXInfo).
        int getModulationInputCount() const { return m_nModulationInputs; }

        // Connects the plug-in's control port `portIndex` to `value` (a port of this or
        // another instance). Kept, so that a new plug-in handle is connected the same way.
        void connectControlPort(unsigned long portIndex, LADSPA_Data* value);

        // For a control input the plug-in cannot follow while it runs (TAP Reflector's
        // fragment length: a shorter one can trap its run in an endless loop). The plug-in
        // then reads a copy of the value, taken before each run; when the value has changed
        // the plug-in is restarted (deactivated and activated) first, which clears its state.
        // Call before the instance is installed on a bus.
        void restartOnChange(unsigned long portIndex);
        bool restartsOnChange(unsigned long portIndex) const;

        // One per input (output) control port, in descriptor order; owned.
        std::vector<LadspaControlPort*> inputControlPorts;
        std::vector<LadspaControlPort*> outputControlPorts;

        // The private buffers: the send inputs of buses 0 to 2.
        float* m_pBuffer_L;
        float* m_pBuffer_R;

    private:
        friend class BusCrossfade;
        friend class Effects;

        LadspaFX(const std::string& libraryPath, const std::string& label);

        // Builds and connects the control ports for the chosen descriptor.
        void buildControlPorts();
        // Bounds of a control input at the given rate, from the descriptor's hints.
        void applyBounds(LadspaControlPort* port, long sampleRate) const;
        void connectAudio(LADSPA_Handle handle) const;
        // Runs the plug-in itself (audio thread).
        void runPlugin(unsigned nFrames);
        // Takes the values of the ports that restart the plug-in; restarts it when one
        // changed (audio thread).
        void takeRestartValues();
        // Where the plug-in itself reads the control port: the connected value, or the copy
        // of a port that restarts it.
        LADSPA_Data* pluginSide(unsigned long portIndex);
        // Retired instances run on their own buffers with run.
        void useRunOnly() { m_bRunAddingInUse = false; }

        // Moving to another sample rate: a second handle is made beside the running one,
        // its audio ports connected and exchanged under the engine lock, and the old one
        // released afterwards.
        LADSPA_Handle instantiateAt(long sampleRate);
        LADSPA_Handle exchangeHandle(LADSPA_Handle handle, long sampleRate);
        void releaseHandle(LADSPA_Handle handle, bool active);

        std::string m_sLibraryPath;
        std::string m_sLabel;
        std::string m_sName;
        std::unique_ptr<ADynamicLibrary> m_pLibrary;
        const LADSPA_Descriptor* m_pDescriptor = nullptr;
        LADSPA_Handle m_handle = nullptr;
        long m_nSampleRate = 0;

        std::atomic<bool> m_bEnabled{false};
        std::atomic<float> m_fVolume{1.0f};
        bool m_bActive = false;
        bool m_bRunAddingAvailable = false;
        bool m_bRunAddingInUse = false;

        int m_nICPorts = 0;
        int m_nOCPorts = 0;
        int m_nIAPorts = 0;
        int m_nOAPorts = 0;
        int m_nModulationInputs = 0;
        // The silence modulation inputs read; only for plug-ins that have them.
        std::unique_ptr<float[]> m_pSilence;

        // Where each control port of the plug-in is connected, by port index.
        std::vector<LADSPA_Data*> m_controlConnections;
        // The ports that restart the plug-in when changed, and the copies it reads of them
        // (by port index).
        std::vector<unsigned long> m_restartPorts;
        std::vector<LADSPA_Data> m_restartValues;

        float* m_pInL = nullptr;
        float* m_pInR = nullptr;
        float* m_pOutL = nullptr;
        float* m_pOutR = nullptr;

        // Set (under the engine lock) while this instance fades in over its predecessor.
        BusCrossfade* m_pFade = nullptr;
    };
}
