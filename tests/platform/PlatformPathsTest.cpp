/*
 * Tests where the platform layer places its folders and files. Preferences go under HOME or
 * XDG_CONFIG_HOME, factory data and plug-ins beside the program folder, and volumes under the
 * user's media folder. It also tests search-path splitting, the version string's form and
 * disk-space queries. Several tests change environment variables or program-wide settings.
 */
#include "platform/PlatformPaths.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace
{
using TestSupport::TempHome;

TEST(PlatformPaths, FoldersFollowHomeAndXdg)
{
    TempHome home;
    EXPECT_EQ(Platform::HomeFolder(), home.Path());
    EXPECT_EQ(Platform::PreferencesFolder(), home.Path() + "/.config/tandor");
    EXPECT_EQ(Platform::SettingsDocumentPath(), home.Path() + "/.config/tandor/TandorSettings.xml");
    // The prefix is put before the document's file name, not before the folder.
    EXPECT_EQ(Platform::SettingsDocumentPath("plugIn."), home.Path() + "/.config/tandor/plugIn.TandorSettings.xml");
    EXPECT_EQ(Platform::EngineUserPreferencesPath(), home.Path() + "/.config/tandor/vozozuzu.conf");
    EXPECT_EQ(Platform::DefaultUserStoreFolder(), home.Path() + "/Documents/Tandor");

    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(Platform::PreferencesFolder(), "/somewhere/config/tandor");
    // A relative XDG_CONFIG_HOME is ignored, and the folder falls back to .config under the home
    // folder.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(Platform::PreferencesFolder(), home.Path() + "/.config/tandor");
}

TEST(PlatformPaths, FactoryDataAndPluginsSitBesideTheProgram)
{
    // Factory data and plug-ins are found from the folder above the program folder, under share
    // and lib.
    Platform::SetProgramFolder("/opt/tandor/bin");
    EXPECT_EQ(Platform::FactoryDataFolder(), "/opt/tandor/share/tandor/data");
    EXPECT_EQ(Platform::EngineDefaultPreferencesPath(), "/opt/tandor/share/tandor/data/vozozuzu.conf");
    ASSERT_FALSE(Platform::DefaultLadspaFolders().empty());
    EXPECT_EQ(Platform::DefaultLadspaFolders().front(), "/opt/tandor/lib/tandor/ladspa");
    // An empty string goes back to the real program folder.
    Platform::SetProgramFolder("");
    EXPECT_NE(Platform::ProgramFolder(), "/opt/tandor/bin");
}

TEST(PlatformPaths, VolumesLiveUnderTheUsersMediaFolder)
{
    const std::string root = "/media/" + Platform::UserName() + "/Tandor";
    EXPECT_EQ(Platform::VolumesRoot(), root);
    EXPECT_EQ(Platform::VolumeFolder(Platform::Volume::kCard1), root + "/card1");
    EXPECT_EQ(Platform::VolumeFolder(Platform::Volume::kCard2), root + "/card2");
    EXPECT_EQ(Platform::VolumeFolder(Platform::Volume::kUsb), root + "/usb");
}

TEST(PlatformPaths, SearchPathSkipsEmptyEntries)
{
    struct Case { const char* path; std::vector<std::string> folders; };
    // Empty entries, from leading, trailing or doubled colons, are dropped, and the rest keep
    // their order.
    const Case cases[] = {
        {"", {}},
        {":", {}},
        {"/a", {"/a"}},
        {"/a::/b:", {"/a", "/b"}},
        {":/a", {"/a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::SplitSearchPath(c.path), c.folders) << c.path;

    setenv("LADSPA_PATH", "/x::/y", 1);
    EXPECT_EQ(Platform::LadspaPathFolders(), (std::vector<std::string>{"/x", "/y"}));
    unsetenv("LADSPA_PATH");
    // With LADSPA_PATH unset there are no folders at all.
    EXPECT_TRUE(Platform::LadspaPathFolders().empty());
}

TEST(PlatformPaths, VersionHasTheReleaseForm)
{
    // Three dot-separated numbers, then 'b' and a number, e.g. 1.2.3b4.
    EXPECT_TRUE(std::regex_match(Platform::VersionString(), std::regex(R"(\d+\.\d+\.\d+b\d+)")));
}

TEST(PlatformPaths, DiskSpace)
{
    TempHome home;
    const auto space = Platform::DiskSpaceAt(home.Path());
    EXPECT_TRUE(space.ok);
    EXPECT_GT(space.total, 0u);
    EXPECT_LE(space.available, space.total);
    // A missing folder and an empty path both report ok as false.
    EXPECT_FALSE(Platform::DiskSpaceAt(home.Path() + "/missing/folder").ok);
    EXPECT_FALSE(Platform::DiskSpaceAt("").ok);
}
}
