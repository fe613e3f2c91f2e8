// The system settings' user data folder: kept in the settings node, and applied by moving the
// file manager's user store there.

#include "EngineFixture.h"
#include "TempHome.h"

#include "engine/core/facade/CorePluginMode.h"

#include "firmware/core/firmware/AFirmware.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
    // Takes what is queued; the types in order.
    std::vector<FirmwareEventType> TakeQueued()
    {
        // Each call empties the firmware's event queue and returns the types in the order they
        // were taken, so a test can check what a step queued and start the next step with nothing
        // pending.
        std::vector<FirmwareEventType> types;
        // The starting type and null data are never read: each successful TakeQueuedEvent refills
        // this one event before its type is recorded.
        AFirmwareEvent event(Redraw, nullptr, 0, nullptr, kNoModifiers);
        while (AFirmware::getInstance()->TakeQueuedEvent(event))
        {
            types.push_back(event.Type());
            // Data is released for each event inside the loop, because the same event object is
            // refilled on the next take.
            AFirmwareEvent::DeallocateData(event);
        }
        return types;
    }

    // A file manager in a home of its own, the firmware's while the test runs.
    // Applying asks the engine for its devices: it runs on the host-driven driver.
    class ASystemSettingsDataFolder : public EngineTest::HostDrivenEngine
    {
    protected:
        void SetUp() override
        {
            // Plug-in mode is switched off before the base SetUp, so the engine is built with it
            // already off.
            Core::DisablePluginMode();
            EngineTest::HostDrivenEngine::SetUp();
            // With no event thread running, events stay in the queue, where TakeQueued can collect
            // them and the tests can compare them.
            ASSERT_FALSE(AFirmware::getInstance()->EventThreadRunning());
            fManager = std::make_unique<AHardwareFileManager>();
            // From here the firmware uses this manager, so Apply and SetUserDataPath act on
            // fManager and the tests can read its path and mount.
            AHardwareFileManager::Install(fManager.get());
            // Anything queued while the fixture was being set up is dropped, so each test's first
            // TakeQueued sees only its own events.
            TakeQueued();
        }
        void TearDown() override
        {
            // The manager is uninstalled before it is destroyed, so the firmware never holds a
            // pointer to a deleted manager.
            AHardwareFileManager::Install(nullptr);
            fManager.reset();
            TakeQueued();
            EngineTest::HostDrivenEngine::TearDown();
        }

        // Declared before fManager, so the home is created first and outlives the manager; the
        // default folder fHome / "Documents/Tandor" lies inside it.
        TestSupport::TempHome fHome;
        std::unique_ptr<AHardwareFileManager> fManager;
    };
}

TEST_F(ASystemSettingsDataFolder, DefaultsToDocumentsTandorAndIsKeptInTheNode)
{
    ASystemSettings settings;
    EXPECT_EQ(fHome / "Documents/Tandor", settings.UserDataPath());

    TiXmlElement node(ASystemSettings::kPersistentSettingsNode);
    TiXmlElement path("DataFolderPath");
    path.InsertEndChild(TiXmlText(fHome / "Music/Beats"));
    node.InsertEndChild(path);
    // The folder is kept as the text of a DataFolderPath child; reading replaces the default with
    // it.
    ASSERT_TRUE(settings.ReadPersistentSettings(node));
    EXPECT_EQ(fHome / "Music/Beats", settings.UserDataPath());

    TiXmlElement written(ASystemSettings::kPersistentSettingsNode);
    ASSERT_TRUE(settings.WritePersistentSettings(written));
    ASSERT_NE(nullptr, written.FirstChildElement("DataFolderPath"));
    EXPECT_EQ(fHome / "Music/Beats", std::string(written.FirstChildElement("DataFolderPath")->GetText()));

    // A node without the key, or with it empty, gives the default.
    TiXmlElement empty(ASystemSettings::kPersistentSettingsNode);
    // The child is present but holds no text, which reads the same as a missing key.
    empty.InsertEndChild(TiXmlElement("DataFolderPath"));
    settings.ReadPersistentSettings(empty);
    EXPECT_EQ(fHome / "Documents/Tandor", settings.UserDataPath());
    settings.SetUserDataPath(fHome / "elsewhere");
    // UseDefaultSettings also resets the folder, so the path set just above is replaced by the
    // default.
    settings.UseDefaultSettings();
    EXPECT_EQ(fHome / "Documents/Tandor", settings.UserDataPath());
}

// The folder exists beforehand, so Apply can move the store without an error and without queuing
// any event.
TEST_F(ASystemSettingsDataFolder, ApplyingMovesTheUserStoreToTheSavedFolderQuietly)
{
    ASSERT_TRUE(std::filesystem::create_directories(fHome / "Music/Beats"));
    ASystemSettings settings;
    TiXmlElement node(ASystemSettings::kPersistentSettingsNode);
    TiXmlElement path("DataFolderPath");
    path.InsertEndChild(TiXmlText(fHome / "Music/Beats"));
    node.InsertEndChild(path);
    settings.ReadPersistentSettings(node);

    settings.Apply();
    EXPECT_EQ(fHome / "Music/Beats", fManager->UserDataPath());
    // The user filesystem is remounted on the new folder, and the store's patterns subfolder is
    // created there.
    EXPECT_EQ(fHome / "Music/Beats", fManager->GetUserFilesystem().GetMountInfo());
    EXPECT_TRUE(std::filesystem::is_directory(fHome / "Music/Beats/patterns"));
    EXPECT_TRUE(settings.GetInitializationErrors().empty());
    EXPECT_TRUE(TakeQueued().empty()); // no UserDataPathChange at start-up
}

TEST_F(ASystemSettingsDataFolder, ChoosingAFolderMovesTheStoreAndTellsTheModes)
{
    ASystemSettings settings;
    // Setting a folder moves the store at once, returns true, and queues exactly one
    // UserDataPathChange for the modes.
    EXPECT_TRUE(settings.SetUserDataPath(fHome / "Studio"));
    EXPECT_EQ(fHome / "Studio", settings.UserDataPath());
    EXPECT_EQ(fHome / "Studio", fManager->UserDataPath());
    EXPECT_EQ(std::vector<FirmwareEventType>({UserDataPathChange}), TakeQueued());
}

TEST_F(ASystemSettingsDataFolder, AFolderThatCannotHoldTheStoreIsReportedNotThrown)
{
    // A plain file where the folder should be.
    ASSERT_TRUE(TestSupport::WriteTextFile(fHome / "taken", "not a folder"));
    ASystemSettings settings;
    TiXmlElement node(ASystemSettings::kPersistentSettingsNode);
    TiXmlElement path("DataFolderPath");
    path.InsertEndChild(TiXmlText(fHome / "taken"));
    node.InsertEndChild(path);
    settings.ReadPersistentSettings(node);

    // The failure becomes one error text that names the folder; Apply does not throw.
    EXPECT_NO_THROW(settings.Apply());
    ASSERT_EQ(1u, settings.GetInitializationErrors().size());
    EXPECT_NE(std::string::npos, settings.GetInitializationErrors()[0].find(fHome / "taken"));

    // Setting the path directly returns false, yet the test still expects one UserDataPathChange
    // to be queued.
    EXPECT_FALSE(settings.SetUserDataPath(fHome / "taken"));
    EXPECT_EQ(std::vector<FirmwareEventType>({UserDataPathChange}), TakeQueued());
}

TEST_F(ASystemSettingsDataFolder, ASavedFolderThatIsMissingGivesTheDefaultForThisRunAndIsKept)
{
    // The cases are an absolute folder that does not exist, a relative path, and an empty text;
    // each one leaves the store in the default folder.
    const std::string cases[] = {fHome / "Unplugged/Drive", "relative/folder", ""};
    for (const std::string& saved : cases)
    {
        // Every case starts from fresh settings, while fManager is shared, so each Apply has to
        // set the default folder again rather than keep one from the case before.
        ASystemSettings settings;
        TiXmlElement node(ASystemSettings::kPersistentSettingsNode);
        TiXmlElement path("DataFolderPath");
        path.InsertEndChild(TiXmlText(saved));
        node.InsertEndChild(path);
        settings.ReadPersistentSettings(node);

        settings.Apply();
        EXPECT_EQ(fHome / "Documents/Tandor", fManager->UserDataPath()) << saved;
        const std::vector<std::string> errors = settings.GetInitializationErrors();
        if (saved.empty())
        {
            EXPECT_TRUE(errors.empty()); // no key: the default itself
            continue;
        }
        ASSERT_EQ(1u, errors.size()) << saved;
        EXPECT_NE(std::string::npos, errors[0].find(saved));
        EXPECT_FALSE(std::filesystem::exists(saved)); // nothing is created there
        // The saved folder stays for the next start.
        TiXmlElement written(ASystemSettings::kPersistentSettingsNode);
        settings.WritePersistentSettings(written);
        EXPECT_EQ(saved, std::string(written.FirstChildElement("DataFolderPath")->GetText()));
    }
}
