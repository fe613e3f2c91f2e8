#pragma once

#include "engine/core/engine/Object.h"

#include <ladspa.h>

#include <string>

namespace D2Urod
{
    // One usable descriptor (one or two audio channels) found in a plug-in library.
    class LadspaFXInfo : public Object
    {
    public:
        explicit LadspaFXInfo(const std::string& name);
        LadspaFXInfo(const LadspaFXInfo&) = default;
        LadspaFXInfo& operator=(const LadspaFXInfo&) = default;
        ~LadspaFXInfo() override;

        // Sets the four port counts from the descriptor: input control, input audio, output
        // control, output audio; a port of no such kind is not counted.
        void countPorts(const LADSPA_Descriptor& descriptor);
        // Audio inputs beyond the channels that only modulate the effect (a filter's
        // frequency or resonance input, declared after the audio outputs); they are held
        // silent. 0 for a plug-in of any other form.
        int modulationInputs() const;
        // One or two audio channels, as many outputs as inputs besides modulation inputs.
        bool isUsable() const;

        std::string m_sFilename;   // folder + "/" + file name
        std::string m_sID;         // unique ID in decimal
        std::string m_sLabel;
        std::string m_sName;
        std::string m_sMaker;
        std::string m_sCopyright;
        int m_nICPorts = 0;        // control inputs
        int m_nOCPorts = 0;        // control outputs
        int m_nIAPorts = 0;        // audio inputs
        int m_nOAPorts = 0;        // audio outputs
        int m_nLateIAPorts = 0;    // audio inputs declared after the first audio output
    };
}
