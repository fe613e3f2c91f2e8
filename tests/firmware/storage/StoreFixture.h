/*
 * Gives each store test its own temporary home, program prefix and media folder, and a lazily
 * built file manager. SetUp points the platform's program and volumes folders into the temporary
 * root and makes the factory store folder; TearDown destroys the manager first and then clears
 * those paths. Manager() creates the manager on first use and initializes it unless asked not to.
 * The free helpers write files, build store identity documents and broadcast mount and unmount
 * messages that the manager receives.
 */
#pragma once

// Stores in temporary folders: a temporary HOME (the user store and the settings document live
// there), a program prefix whose share/tandor/data is the factory store, and a media folder
// whose Tandor/card1, card2 and usb are the removable volumes. Nothing touches the real home.

#include "TempHome.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AStringMessage.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace StoreTest
{
    inline void Touch(const std::string& path, const std::string& content = "x")
    {
        // A failed write fails the test; the ASSERT returns only from this helper, so the caller
        // goes on.
        ASSERT_TRUE(TestSupport::WriteTextFile(path, content)) << path;
    }

    inline void MakeFolder(const std::string& path)
    {
        std::filesystem::create_directories(path);
    }

    inline std::string IdentityText(const std::string& id, const std::string& name, const std::string& shortName = "",
                                    const std::string& icon = "")
    {
        // Optional elements are left out when empty. Example: IdentityText("c1", "Card") gives
        // "<FilesystemIdentity><FilesystemId>c1</FilesystemId><FilesystemName>Card</FilesystemName></FilesystemIdentity>".
        std::string text = "<FilesystemIdentity><FilesystemId>" + id + "</FilesystemId><FilesystemName>" + name +
                           "</FilesystemName>";
        if (!shortName.empty())
            text += "<ShortName>" + shortName + "</ShortName>";
        if (!icon.empty())
            text += "<Icon>" + icon + "</Icon>";
        return text + "</FilesystemIdentity>";
    }

    // Makes `folder` a store with that identity.
    inline void WriteIdentity(const std::string& folder, const std::string& id, const std::string& name,
                              const std::string& shortName = "", const std::string& icon = "")
    {
        Touch(folder + "/fsid.xml", IdentityText(id, name, shortName, icon));
    }

    inline void AnnounceMount(const std::string& path)
    {
        // Sends the mount path as a string message, in the form the manager's mount handling
        // receives.
        ABroadcaster::BroadcastMessage(kMsgMountAppeared, AEnvelope(new AStringMessage(path)));
    }

    inline void AnnounceUnmount(const std::string& path)
    {
        ABroadcaster::BroadcastMessage(kMsgMountDisappeared, AEnvelope(new AStringMessage(path)));
    }

    inline std::vector<std::string> Ids(const std::set<AFilesystem>& filesystems)
    {
        std::vector<std::string> ids;
        for (const AFilesystem& filesystem : filesystems)
            ids.push_back(filesystem.GetId());
        return ids;
    }

    inline std::vector<std::string> Paths(const std::vector<AHardwareFile>& files)
    {
        std::vector<std::string> paths;
        for (const AHardwareFile& file : files)
            paths.push_back(file.GetRelativePath());
        return paths;
    }

    class StoreFixture : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Must run before any manager is built, so that it finds its folders under the
            // temporary root.
            Platform::SetProgramFolder(fRoot / "bin");
            Platform::SetVolumesRoot(fRoot / "media/Tandor");
            MakeFolder(fRoot / "bin");
            MakeFolder(Factory());
        }

        void TearDown() override
        {
            // The manager goes first, while the platform paths it may still use are set.
            fManager.reset();
            Platform::SetProgramFolder(std::string());
            Platform::SetVolumesRoot(std::string());
        }

        // The file manager; with `initialize`, its settings document and user store too.
        AHardwareFileManager& Manager(bool initialize = true)
        {
            // Built on first use, and again after a test resets fManager.
            if (!fManager)
                fManager.reset(new AHardwareFileManager());
            // Initialize runs at most once for each manager, however often Manager() is called.
            if (initialize && !fManager->IsInitialized())
                fManager->Initialize();
            return *fManager;
        }

        std::string Factory() const { return fRoot / "share/tandor/data"; }
        std::string FactoryLocation() const { return fRoot / "share/tandor"; }
        std::string Media() const { return fRoot / "media/Tandor"; }
        std::string UserPath() const { return fHome / "Documents/Tandor"; }

        AFilesystem User() { return Manager().FilesystemWithId(AHardwareFileManager::kWritableFilesystemId); }
        AFilesystem FactoryStore() { return Manager().GetApplicationDataFilesystem(); }

        // A card store at media/Tandor/<name>, announced as mounted.
        AFilesystem MountCard(const std::string& name, const std::string& id)
        {
            // An initialized manager must exist before the mount is announced, so that it receives
            // the message.
            Manager();
            const std::string folder = Media() + "/" + name;
            MakeFolder(folder);
            WriteIdentity(folder, id, name);
            AnnounceMount(folder);
            return Manager().FilesystemWithId(id);
        }

        TestSupport::TempHome fHome;
        TestSupport::TempFolder fRoot;
        std::unique_ptr<AHardwareFileManager> fManager;
    };
}
