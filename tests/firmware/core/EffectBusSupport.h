#pragma once

// The effect buses as the program has them: an engine on the host-driven driver (no audio
// device) whose buses hold the plug-ins installed here and the one the build stages, in a home
// of its own. The effect manager keeps each bus's on/off state.

#include "TempHome.h"

#include "engine/core/engine/Vozozuzu.h"
#include "engine/effects/AEffectManager.h"
#include "engine/effects/Effects.h"
#include "engine/prefs/Preferences.h"
#include "platform/PlatformPaths.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace ModeTest
{
    class EffectBuses
    {
    public:
        EffectBuses()
        {
            if (const char* path = std::getenv("LADSPA_PATH"))
                fOldLadspaPath = path;
            unsetenv("LADSPA_PATH");
            // An engine an earlier test left behind holds the buses it was built with.
            D2Urod::Vozozuzu::delete_instance();
            Forget();
            Platform::SetProgramFolder(TANDOR_TEST_STAGE_DIR "/bin");
            D2Urod::Preferences* preferences = D2Urod::Preferences::getInstance();
            preferences->m_sAudioDriver = "APluginDriver";
            preferences->m_bUseMetronome = false;
            D2Urod::Vozozuzu::get_instance();
        }
        ~EffectBuses()
        {
            D2Urod::Vozozuzu::delete_instance();
            Forget();
            Platform::SetProgramFolder("");
            if (fOldLadspaPath)
                setenv("LADSPA_PATH", fOldLadspaPath->c_str(), 1);
        }
        EffectBuses(const EffectBuses&) = delete;
        EffectBuses& operator=(const EffectBuses&) = delete;

        static EffectsApi::AEffectManager& Manager() { return *EffectsApi::AEffectManager::GetInstance(); }

    private:
        static void Forget()
        {
            EffectsApi::AEffectManager::DeleteInstance();
            D2Urod::Effects::deleteInstance();
            delete D2Urod::Preferences::getInstance();
        }

        TestSupport::TempHome fHome;
        std::optional<std::string> fOldLadspaPath;
    };
}
