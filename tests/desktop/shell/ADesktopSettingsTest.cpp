/*
 * Checks that the desktop settings keep their skin pack and mode, ignored versions and update
 * switch through a write to an XML node and a read back into a fresh object. Also checks that
 * reading an empty, unknown or non-boolean value gives the defaults, Factory, Black, no ignored
 * versions and updates on, and that a null node is accepted.
 */
#include "desktop/shell/ADesktopSettings.h"
#include "base/xml/XmlFile.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <string>

TEST(ADesktopSettings, SkinSkippedVersionsAndTheUpdateSwitchSurviveTheDocument)
{
    ADesktopSettings settings;
    std::string pack, mode;
    settings.PlazmMode(pack, mode);
    EXPECT_EQ("Factory", pack);
    EXPECT_EQ("Black", mode);
    EXPECT_TRUE(settings.CheckForUpdates());

    settings.SetPlazmMode("User", "Silver");
    settings.AddVersionToIgnore("1.2.4b1");
    settings.SetCheckForUpdates(false);
    // Writes into a node carrying the class's own node name, then reads that same node into a
    // second object.
    TiXmlElement node(ADesktopSettings::kPersistentSettingsNode);
    ASSERT_TRUE(settings.WritePersistentSettings(&node));

    ADesktopSettings read;
    ASSERT_TRUE(read.ReadPersistentSettings(&node));
    read.PlazmMode(pack, mode);
    EXPECT_EQ("User", pack);
    EXPECT_EQ("Silver", mode);
    EXPECT_TRUE(read.ShouldIgnoreVersion("1.2.4b1"));
    EXPECT_FALSE(read.ShouldIgnoreVersion("1.2.5b1"));
    EXPECT_FALSE(read.CheckForUpdates());
}

TEST(ADesktopSettings, AMissingOrStrangeNodeGivesTheDefaults)
{
    // An empty pack, an empty and an unknown entry among the ignored versions, and an update
    // switch that is not a boolean.
    const std::string text = "<DesktopSettings><PlazmPack/><IgnoredVersions><Version/><Other>x</Other>"
                             "</IgnoredVersions><CheckForUpdates>maybe</CheckForUpdates></DesktopSettings>";
    TiXmlDocument document;
    std::string error;
    ASSERT_TRUE(XmlFile::Parse(text.data(), text.size(), document, error)) << error;
    ADesktopSettings settings;
    // Set before reading, so the defaults seen afterwards come from the read and not from
    // construction.
    settings.SetPlazmMode("User", "Silver");
    ASSERT_TRUE(settings.ReadPersistentSettings(document.RootElement()));
    std::string pack, mode;
    settings.PlazmMode(pack, mode);
    EXPECT_EQ("Factory", pack); // an empty value keeps the default
    EXPECT_EQ("Black", mode);
    EXPECT_FALSE(settings.ShouldIgnoreVersion(""));
    EXPECT_TRUE(settings.CheckForUpdates());
    // A null node is accepted and the read reports success.
    EXPECT_TRUE(settings.ReadPersistentSettings(nullptr));
}
