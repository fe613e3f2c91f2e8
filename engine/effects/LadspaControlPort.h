#pragma once

#include "engine/core/engine/Object.h"

#include <ladspa.h>

#include <string>

namespace D2Urod
{
    // One control port of a plug-in instance. The plug-in is connected to fControlValue, so
    // it reads (input port) or writes (output port) that value directly.
    class LadspaControlPort : public Object
    {
    public:
        // Units of a tempo-synced value.
        static constexpr int kSyncMilliseconds = 0;
        static constexpr int kSyncHertz = 1;

        // A control value as read or written while another thread may do the other (the
        // firmware sets values that the audio thread copies before a plug-in's run).
        static LADSPA_Data Load(const LADSPA_Data* value)
        {
            LADSPA_Data result;
            __atomic_load(value, &result, __ATOMIC_RELAXED);
            return result;
        }
        static void Store(LADSPA_Data* target, LADSPA_Data value) { __atomic_store(target, &value, __ATOMIC_RELAXED); }

        LadspaControlPort() = default;
        ~LadspaControlPort() override;

        LadspaControlPort(const LadspaControlPort&) = delete;
        LadspaControlPort& operator=(const LadspaControlPort&) = delete;

        std::string sName;             // descriptor name, or the display name a bus gives it
        bool isToggle = false;
        bool m_bIsInteger = false;
        bool m_bExposed = false;       // offered to the firmware as an effect property
        bool m_bInverted = false;      // the firmware sees the value negated
        unsigned long m_nPortIndex = 0;
        LADSPA_Data m_fBias = 0.0f;    // firmware value = plug-in value - bias
        LADSPA_Data fControlValue = 0.0f;
        LADSPA_Data fLowerBound = 0.0f;
        LADSPA_Data fUpperBound = 0.0f;
        bool m_bTempoSyncable = false;
        int m_nSyncUnit = kSyncMilliseconds;  // kSyncHertz, anything else milliseconds
    };
}
