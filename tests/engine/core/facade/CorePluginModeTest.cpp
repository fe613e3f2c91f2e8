/*
 * Checks, each in a fresh child process, that leaving plug-in mode is one-way and sets the audio
 * driver preference to Auto, and that without leaving it the driver read from the user preferences
 * file stays. Each case first builds a PortAudioPreferences, so the temporary home, the install
 * folder and the preferences file exist before Core or Preferences are asked anything.
 * ExpectOrExit turns a failed check into exit code 1, which the parent's ExitedWithCode(0)
 * rejects.
 */
#include "TempHome.h"

#include "engine/core/facade/CorePluginMode.h"
#include "engine/prefs/Preferences.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

// Plug-in mode is process-wide and is left once for good, so each case runs in a fresh
// copy of the test program.
namespace
{
    void ExpectOrExit(bool condition, const char* what)
    {
        if (!condition)
        {
            std::cerr << "failed: " << what << std::endl;
            std::exit(1);
        }
    }

    // A fresh home and install whose user preferences choose the PortAudio driver.
    struct PortAudioPreferences
    {
        // Members are built before this body runs, so the temporary home and install folder
        // already exist when the program folder and the preferences path are used.
        PortAudioPreferences()
        {
            Platform::SetProgramFolder(install / "bin");
            TestSupport::WriteTextFile(Platform::EngineUserPreferencesPath(),
                                       "<vozozuzu_preferences><audio_engine><audio_driver>PortAudio</audio_driver>"
                                       "</audio_engine></vozozuzu_preferences>");
        }

        TestSupport::TempHome home;
        TestSupport::TempFolder install;
    };
}

TEST(CorePluginModeDeathTest, LeavingPluginModeChoosesAutoForGood)
{
    // The threadsafe style makes the child run the test program again from its start instead of
    // forking this process, so the child never inherits plug-in mode state from another case.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PortAudioPreferences preferences;
            ExpectOrExit(Core::IsPluginMode(), "starts in plug-in mode");
            Core::DisablePluginMode();
            ExpectOrExit(!Core::IsPluginMode(), "left after the first call");
            ExpectOrExit(D2Urod::Preferences::getInstance()->m_sAudioDriver == "Auto", "driver Auto");
            Core::DisablePluginMode();
            ExpectOrExit(!Core::IsPluginMode(), "a second call changes nothing");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CorePluginModeDeathTest, WithoutLeavingTheFilesChoiceStays)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PortAudioPreferences preferences;
            ExpectOrExit(Core::IsPluginMode(), "plug-in mode");
            ExpectOrExit(D2Urod::Preferences::getInstance()->m_sAudioDriver == "PortAudio", "driver from the file");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
