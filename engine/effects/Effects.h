#pragma once

#include "engine/core/Object.h"

#include <string>

namespace D2Urod
{
    class AGlobals;
    class LadspaFX;

    // The five effect buses: 0 reverb, 1 delay and 2 the extra effect are send buses,
    // 3 equaliser and 4 compressor process the master output in place. Each bus holds a
    // first instance and, for a one-channel plug-in, a second carrying the right channel.
    // So far the buses are built empty; the plug-ins come with the effect hosting.
    class Effects : public Object
    {
    public:
        static constexpr int kBusCount = 5;

        // The one instance, created on first use.
        static Effects* getInstance();
        static void deleteInstance();

        ~Effects() override;

        // The engine state used when buses are rebuilt.
        void SetGlobals(AGlobals* globals) { m_pGlobals = globals; }

        void setupReverb();
        void setupEcho();
        void setupEQ();
        void setupCompressor();
        void setupFreak(const std::string& pluginName);

        // The instance of bus 0 to 4, instance 0 (main) or 1 (right channel of a
        // one-channel plug-in); null when absent.
        LadspaFX* getLadspaFX(int bus, int instance) const;

        // Name of the plug-in the extra-effect bus starts with.
        static const char* kChorusName;

    private:
        Effects() = default;

        AGlobals* m_pGlobals = nullptr;
        LadspaFX* m_pFX[kBusCount][2] = {};
    };
}
