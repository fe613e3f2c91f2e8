/*
 * Tests how the file manager keeps the settings document: where it lives, how settings owners read
 * and write their elements in it, and how it copes with damaged files, stale temporary files,
 * writes from many threads and failed saves. Each test gets fresh temporary folders from
 * StoreFixture and reaches the manager through Manager(), which initializes it unless passed
 * false. Owner and SystemOwner are settings owners with the two signatures the manager accepts, by
 * pointer and by reference, and each keeps one integer. Outline reads the file back from disk, so
 * every check sees what was saved rather than what the manager holds.
 */
#include "firmware/storage/ASettingsDocument.h"

#include "StoreFixture.h"
#include "TempHome.h"
#include "engine/core/facade/CorePluginMode.h"
#include "base/xml/LocalFileMng.h"
#include "base/xml/XmlFile.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "base/files/StorePaths.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cstdio>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
using StoreTest::Touch;
using TestSupport::ReadTextFile;

// A settings owner: keeps one number in the attribute "value" of its element.
struct Owner
{
    // Starts at -1 so a test can tell an owner that was never read from one that got defaults,
    // which set it to 0.
    int value = -1;
    bool defaults = false;
    // What WritePersistentSettings returns; when false, the manager drops the owner's element from
    // the document (see ElementsAreReplacedMovedToTheEndOrDropped).
    bool writeKeeps = true;

    bool ReadPersistentSettings(TiXmlElement* element)
    {
        // Cleared before parsing, so an owner that got defaults earlier shows false after a read.
        defaults = false;
        return element->QueryIntAttribute("value", &value) == TIXML_SUCCESS;
    }
    void UseDefaultSettings()
    {
        defaults = true;
        value = 0;
    }
    bool WritePersistentSettings(TiXmlElement* element)
    {
        element->SetAttribute("value", value);
        return writeKeeps;
    }
};

// The element name comes from a static member defined outside the class, while SystemOwner uses a
// constexpr one, so both forms of kPersistentSettingsNode are tested.
struct KitOwner : Owner
{
    static const char* const kPersistentSettingsNode;
};
const char* const KitOwner::kPersistentSettingsNode = "KitMode";

// An owner that takes its element by reference.
struct SystemOwner
{
    static constexpr const char* kPersistentSettingsNode = "SystemSettings";
    int value = -1;
    bool defaults = false;
    bool writeKeeps = true;

    bool ReadPersistentSettings(TiXmlNode& node)
    {
        defaults = false;
        // ToElement gives null for a node that is not an element, and the read then fails.
        const TiXmlElement* element = node.ToElement();
        return element != nullptr && element->QueryIntAttribute("value", &value) == TIXML_SUCCESS;
    }
    void UseDefaultSettings()
    {
        defaults = true;
        value = 0;
    }
    bool WritePersistentSettings(TiXmlElement& element)
    {
        element.SetAttribute("value", value);
        return writeKeeps;
    }
};

class SettingsDocumentTest : public StoreTest::StoreFixture
{
protected:
    void TearDown() override
    {
        // Notices are answered before the base fixture resets the manager, so none stays on the
        // screen stack into the next test.
        DismissNotices();
        StoreFixture::TearDown();
    }

    // Answers the recovery notices on the LCD (each deletes itself).
    static void DismissNotices()
    {
        // dynamic_cast gives null for any other screen, and for no screen at all, which ends the
        // loop; End takes each notice off the stack.
        while (auto* notice = dynamic_cast<AConfirmationScreen*>(AScreenManager::Installed()->TopScreen()))
            notice->End();
    }

    // Manager(false) gets the path without initializing the manager, so nothing is read or
    // recovered as a side effect.
    std::string SettingsPath() { return Manager(false).SettingsFileLocation(); }

    // The document's root and its children, as a text.
    std::string Outline()
    {
        TiXmlDocument document;
        std::string error;
        if (!XmlFile::Load(SettingsPath(), document, error))
            return "unreadable: " + error;
        // Example: "<R><KitMode value="3"/><X/></R>" gives "R KitMode=3 X=?". A file that fails to
        // load gives "unreadable: " and the error, which the threads test looks for.
        std::string outline = document.RootElement()->Value();
        for (const TiXmlElement* child = document.RootElement()->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            outline += std::string(" ") + child->Value() + "=" + (child->Attribute("value") ? child->Attribute("value") : "?");
        return outline;
    }

    // Starts the program again on the same files.
    void Restart()
    {
        // Destroying the manager and building a new one makes the next read come from disk, not
        // from the document held in memory.
        fManager.reset();
        Manager();
    }
};

TEST_F(SettingsDocumentTest, LivesInThePreferencesFolderWithThePluginPrefix)
{
    const std::string expected = fHome / std::string(".config/tandor/") +
                                 (Core::IsPluginMode() ? "plugIn." : "") + "TandorSettings.xml";
    EXPECT_EQ(SettingsPath(), expected);
}

TEST_F(SettingsDocumentTest, FirstStartGivesDefaultsAndTheFirstWriteMakesTheFile)
{
    KitOwner kit;
    Manager(false).ReadPersistentSettings(&kit);
    // Manager(false) leaves the manager uninitialized, so there is no document to read and the
    // owner gets defaults.
    EXPECT_TRUE(kit.defaults);  // no document before Initialize

    Manager().ReadPersistentSettings(&kit);
    EXPECT_TRUE(kit.defaults);
    // Neither initializing nor reading creates the file; only the write below does.
    EXPECT_FALSE(StorePaths::PathExists(SettingsPath()));
    EXPECT_TRUE(Manager().SettingsRecoveryNote().empty());

    kit.value = 7;
    Manager().WritePersistentSettings(&kit);
    // A new document gets the root SimTandorSettings.
    EXPECT_EQ(Outline(), "SimTandorSettings KitMode=7");

    Restart();
    KitOwner again;
    Manager().ReadPersistentSettings(&again);
    EXPECT_FALSE(again.defaults);
    EXPECT_EQ(again.value, 7);
}

TEST_F(SettingsDocumentTest, ElementsAreReplacedMovedToTheEndOrDropped)
{
    // An unexpected root name and two KitMode elements; the read takes the first.
    Touch(SettingsPath(), "<OldRoot><KitMode value=\"1\"/><SystemSettings value=\"2\"/><KitMode value=\"3\"/></OldRoot>");
    KitOwner kit;
    Manager().ReadPersistentSettings(&kit);
    EXPECT_EQ(kit.value, 1);  // the first of two

    kit.value = 4;
    Manager().WritePersistentSettings(&kit);
    // The write removes only the first KitMode and appends the new one at the end. Trace:
    // KitMode=1 SystemSettings=2 KitMode=3 becomes SystemSettings=2 KitMode=3 KitMode=4, and the
    // root keeps its name.
    EXPECT_EQ(Outline(), "OldRoot SystemSettings=2 KitMode=3 KitMode=4");

    SystemOwner system;
    system.writeKeeps = false;
    Manager().WritePersistentSettings(&system);
    // With writeKeeps false, SystemSettings is removed, so the read below finds no element and
    // gives defaults.
    EXPECT_EQ(Outline(), "OldRoot KitMode=3 KitMode=4");
    Manager().ReadPersistentSettings(&system);
    EXPECT_TRUE(system.defaults);

    // After ShutDown reads give defaults and a write brings the document back.
    AHardwareFileManager& manager = Manager();
    // After ShutDown the read gives defaults although the file still holds KitMode; the write
    // initializes again, replacing KitMode=3 with KitMode=9 at the end.
    manager.ShutDown();
    manager.ReadPersistentSettings(&kit);
    EXPECT_TRUE(kit.defaults);
    kit.value = 9;
    manager.WritePersistentSettings(&kit);
    EXPECT_TRUE(manager.IsInitialized());
    EXPECT_EQ(Outline(), "OldRoot KitMode=4 KitMode=9");
}

// `depth` elements of that name, one inside the other.
std::string Nested(const std::string& name, int depth)
{
    // Example: Nested("Mode", 2) gives "<Mode><Mode></Mode></Mode>".
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<" + name + ">";
    for (int i = 0; i < depth; ++i)
        text += "</" + name + ">";
    return text;
}

TEST_F(SettingsDocumentTest, ADamagedFileIsKeptAsideAndTheUserIsTold)
{
    // For each text, the read must give defaults, the file must move to ".bad" unchanged, and a
    // notice must show the recovery note.
    const std::vector<std::string> damaged = {
        "<SimTandorSettings><KitMode value=\"3\"",                 // cut off while written
        "<SimTandorSettings><KitMode value=\"3\"/></SimTandorSett",  // cut off at the end
        "",                                                         // empty
        "not xml at all",
        std::string("<SimTandorSettings><KitMode>") + '\xC9',       // ends inside a UTF-8 sequence
        "<?xml version=\"1.0\"?>",                                  // no root element
        // Nested deeper than any settings the program writes: one would overflow the parser's
        // stack, the other would come back many times its size, indented level by level.
        "<SimTandorSettings>" + Nested("Mode", 40000) + "</SimTandorSettings>",
        "<SimTandorSettings><KitMode value=\"3\"/>" + Nested("Mode", 2000) + "</SimTandorSettings>",
    };
    for (const std::string& content : damaged)
    {
        SCOPED_TRACE(content.substr(0, 60));
        fManager.reset();
        DismissNotices();
        // The earlier case's backup is removed so this one is saved as ".bad" again rather than a
        // numbered name.
        std::remove((SettingsPath() + ".bad").c_str());
        Touch(SettingsPath(), content);

        AHardwareFileManager& manager = Manager();
        KitOwner kit;
        manager.ReadPersistentSettings(&kit);
        EXPECT_TRUE(kit.defaults);
        EXPECT_FALSE(manager.SettingsRecoveryNote().empty());
        // Byte for byte, the empty case included.
        EXPECT_TRUE(ReadTextFile(SettingsPath() + ".bad") == content);
        // The damaged file is moved aside, not copied: nothing is left at the settings path.
        EXPECT_FALSE(StorePaths::PathExists(SettingsPath()));

        // The notice is on the LCD.
        const auto* notice = dynamic_cast<AConfirmationScreen*>(AScreenManager::Installed()->TopScreen());
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->Message(), manager.SettingsRecoveryNote());

        kit.value = 5;
        manager.WritePersistentSettings(&kit);
        EXPECT_EQ(Outline(), "SimTandorSettings KitMode=5");
        // The first good write after recovery leaves the backup as it was.
        EXPECT_TRUE(ReadTextFile(SettingsPath() + ".bad") == content);
    }
}

// A second damaged file must not overwrite the first one's backup.
TEST_F(SettingsDocumentTest, EveryDamagedFileKeepsItsOwnBackup)
{
    // Each ends in an unclosed "<", so none of them parses.
    const std::string damaged[] = {"first <", "second <", "third <"};
    const std::string backups[] = {".bad", ".bad-2", ".bad-3"};
    for (const std::string& content : damaged)
    {
        fManager.reset();
        DismissNotices();
        Touch(SettingsPath(), content);
        // Initializing alone reads the document and moves a damaged one aside; no owner is needed.
        Manager();
    }
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ReadTextFile(SettingsPath() + backups[i]), damaged[i]) << backups[i];
    // The note names the newest backup, "TandorSettings.xml.bad-3".
    EXPECT_NE(Manager().SettingsRecoveryNote().find("TandorSettings.xml.bad-3"), std::string::npos)
        << Manager().SettingsRecoveryNote();
}

// A kill during a save leaves "TandorSettings.xml.saving-XXXXXX"; the next start removes those
// that have not changed for a while. A young one may be the save another running copy of the
// program is writing: it stays.
TEST_F(SettingsDocumentTest, StaleTemporaryFilesAreRemovedAtStartUp)
{
    Touch(SettingsPath(), "<SimTandorSettings><KitMode value=\"4\"/></SimTandorSettings>");
    const std::string stale[] = {SettingsPath() + ".saving-a1B2c3", SettingsPath() + ".saving-Zz9Yy8"};
    Touch(stale[0], "<SimTandorSettings><KitMo");
    Touch(stale[1], "");
    // Older than Platform::kStaleTemporaryAge by 60 seconds, so both files count as stale;
    // utimensat sets their access and modification times to it.
    const time_t old = std::time(nullptr) - Platform::kStaleTemporaryAge - 60;
    for (const std::string& path : stale)
    {
        const struct timespec times[2] = {{old, 0}, {old, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // Has a fresh modification time, so it is younger than the age and must stay.
    const std::string inFlight = SettingsPath() + ".saving-Qq7Rr6";
    Touch(inFlight, "<SimTandorSettings><KitMode value=\"5\"/>");
    // Only ".saving-" names are removed; this one stays.
    Touch(SettingsPath() + ".keep", "mine");
    KitOwner kit;
    Manager().ReadPersistentSettings(&kit);
    EXPECT_EQ(kit.value, 4);
    for (const std::string& path : stale)
        EXPECT_FALSE(StorePaths::PathExists(path)) << path;
    EXPECT_EQ(ReadTextFile(inFlight), "<SimTandorSettings><KitMode value=\"5\"/>");
    EXPECT_EQ(ReadTextFile(SettingsPath() + ".keep"), "mine");
}

// Shutting down wrote the whole document three times; now a write happens only for a change.
TEST_F(SettingsDocumentTest, TheFileIsWrittenOnlyWhenSomethingChanged)
{
    // Gives 0 when the file is missing; an unchanged inode shows the file was not replaced by a
    // save.
    const auto inode = [this] {
        struct stat status {};
        return ::stat(SettingsPath().c_str(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    KitOwner kit;
    kit.value = 3;
    SystemOwner system;
    system.value = 9;
    Manager().WritePersistentSettings(&kit);
    Manager().WritePersistentSettings(&system);
    const ino_t written = inode();
    ASSERT_NE(written, ino_t(0));

    // Writing the same values again and shutting down must not replace the file.
    Manager().WritePersistentSettings(&kit);     // the same values again, as at shutdown
    Manager().WritePersistentSettings(&system);
    Manager().ShutDown();
    EXPECT_EQ(inode(), written);
    EXPECT_EQ(Outline(), "SimTandorSettings KitMode=3 SystemSettings=9");

    // Initializes the manager again after ShutDown.
    Manager();
    kit.value = 4;
    Manager().WritePersistentSettings(&kit);
    EXPECT_NE(inode(), written);
    // The changed KitMode is written, and like every replaced element it moves to the end.
    EXPECT_EQ(Outline(), "SimTandorSettings SystemSettings=9 KitMode=4");
}

// Four threads of 50 steps each: even ones write KitMode, odd ones read and then write
// SystemSettings, so reads and writes of both elements overlap.
TEST_F(SettingsDocumentTest, WritesFromManyThreadsNeverMeetHalfWay)
{
    AHardwareFileManager& manager = Manager();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&manager, t] {
            for (int i = 0; i < 50; ++i)
            {
                if (t % 2 == 0)
                {
                    KitOwner kit;
                    kit.value = t * 1000 + i;
                    manager.WritePersistentSettings(&kit);
                }
                else
                {
                    SystemOwner system;
                    manager.ReadPersistentSettings(&system);
                    system.value = t * 1000 + i;
                    manager.WritePersistentSettings(&system);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const std::string outline = Outline();
    EXPECT_EQ(outline.find("unreadable"), std::string::npos) << outline;
    KitOwner kit;
    SystemOwner system;
    manager.ReadPersistentSettings(&kit);
    manager.ReadPersistentSettings(&system);
    // Each thread's last value is t * 1000 + 49: 49 or 2049 for KitMode and 1049 or 3049 for
    // SystemSettings, depending on which thread wrote last.
    EXPECT_TRUE(kit.value == 49 || kit.value == 2049) << kit.value;
    EXPECT_TRUE(system.value == 1049 || system.value == 3049) << system.value;

    // No temporary file is left beside the document.
    int entries = 0;
    // Only the settings document may be left: no ".saving-" file remains.
    for (const auto& entry : std::filesystem::directory_iterator(fHome / ".config/tandor"))
    {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(SettingsDocumentTest, AFailedSaveIsReported)
{
    KitOwner kit;
    kit.value = 1;
    EXPECT_TRUE(Manager().WritePersistentSettings(&kit));
    // The settings file's place is taken by a folder: it cannot be written.
    std::remove(SettingsPath().c_str());
    StoreTest::MakeFolder(SettingsPath() + "/blocked");
    kit.value = 2;
    EXPECT_FALSE(Manager().WritePersistentSettings(&kit));
    // The failed save leaves the folder as it was.
    EXPECT_TRUE(StorePaths::IsFolder(SettingsPath() + "/blocked"));
}

TEST_F(SettingsDocumentTest, TheSystemSettingsKeepTheirElement)
{
    ASystemSettings settings;
    settings.UseDefaultSettings();
    const float volume = 0.25f;
    // Set without the event the firmware would queue for the engine.
    TiXmlElement element(ASystemSettings::kPersistentSettingsNode);
    D2Urod::LocalFileMng::writeXmlString(&element, "MasterVolume", "0.25");
    ASSERT_TRUE(settings.ReadPersistentSettings(element));
    EXPECT_TRUE(Manager().WritePersistentSettings(&settings));

    // Restarting makes the value below come from the saved file.
    Restart();
    ASystemSettings read;
    Manager().ReadPersistentSettings(&read);
    EXPECT_FLOAT_EQ(read.MasterVolume(), volume);
}

TEST(ASystemSettings, AMasterVolumeOutOfRangeIsBroughtIntoRange)
{
    struct Case
    {
        const char* text;
        float volume;
    };
    // Too high is clamped to kMaxMasterVolume and negative to 0; NaN, either infinity and 1e40,
    // which is beyond float range, all give 1.0.
    const Case cases[] = {{"0.25", 0.25f},
                          {"068", ASystemSettings::kMaxMasterVolume},
                          {"-0.5", 0.0f},
                          {"nan", 1.0f},
                          {"inf", 1.0f},
                          {"-inf", 1.0f},
                          {"1e40", 1.0f}};
    for (const Case& c : cases)
    {
        TiXmlElement element(ASystemSettings::kPersistentSettingsNode);
        D2Urod::LocalFileMng::writeXmlString(&element, "MasterVolume", c.text);
        ASystemSettings settings;
        ASSERT_TRUE(settings.ReadPersistentSettings(element));
        EXPECT_FLOAT_EQ(settings.MasterVolume(), c.volume) << c.text;
    }
}

TEST(ASettingsDocument, ParsesFromMemory)
{
    TiXmlDocument document;
    std::string error;
    const std::string good = "<SimTandorSettings><AFirmware/></SimTandorSettings>";
    // Parse reads a buffer of the given length and fills error when it fails.
    EXPECT_TRUE(ASettingsDocument::Parse(good.data(), good.size(), document, error));
    const std::string bad = "<SimTandorSettings><AFirmware>";
    EXPECT_FALSE(ASettingsDocument::Parse(bad.data(), bad.size(), document, error));
    EXPECT_FALSE(error.empty());
}
}
