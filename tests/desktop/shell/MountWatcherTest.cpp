/*
 * Checks a watcher that reads a table in the kernel's mountinfo layout, keeps the mount points
 * below one media folder and broadcasts each one that appears or goes as a string message. Most
 * tests write their own table file and pump the toolkit's message loop until the listener has
 * heard enough, because notices are expected on the message thread. The last two tests watch the
 * live kernel table. One test plants symbolic links on a mounted folder, then checks the
 * filesystem stores the file manager lists and that no identity file was written anywhere.
 */
#include "TempHome.h"
#include "desktop/shell/library/AMountWatcher.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AListener.h"
#include "base/messages/AStringMessage.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    // Notes the mount paths announced, in order, with + for appeared and - for gone.
    class Notices : public AListener
    {
    public:
        // Listens for both notices from construction until destruction, so each test makes it
        // before starting the watcher to catch the volumes already present at start.
        Notices()
        {
            ABroadcaster::AddListenerForMessage(kMsgMountAppeared, this);
            ABroadcaster::AddListenerForMessage(kMsgMountDisappeared, this);
        }
        ~Notices() override { ABroadcaster::RemoveListener(this); }
        void ListenerMessage(const MessageInfo& info) override
        {
            AStringMessage path;
            ASSERT_TRUE(info.fEnvelope.GetMessage(path));
            // Notices must be delivered on the toolkit's message thread, not on a thread of the
            // watcher's own.
            EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
            fSeen.push_back((info.fId == kMsgMountAppeared ? "+" : "-") + path.StringMessage());
        }
        std::vector<std::string> fSeen;
    };

    // Builds one table row in kernel mountinfo order: the mount point is the fifth field, and
    // every other field is fixed.
    std::string Line(int id, const std::string& mountPoint)
    {
        return std::to_string(id) + " 1 8:1 / " + mountPoint + " rw,relatime shared:1 - ext4 /dev/sdb1 rw\n";
    }

    // Replaces the table whole, as the kernel's table changes: never half written.
    bool WriteTable(const std::string& path, const std::string& text)
    {
        // The rename swaps in the whole file in one step, so the watcher never reads a table that
        // is only partly written.
        return TestSupport::WriteTextFile(path + ".new", text) && std::rename((path + ".new").c_str(), path.c_str()) == 0;
    }

    void WaitFor(const Notices& notices, size_t count)
    {
        // Pumps the message loop in 10 ms slices, up to 300 of them (about three seconds), and
        // stops as soon as count notices have arrived; callers then assert the count themselves.
        for (int i = 0; i < 300 && notices.fSeen.size() < count; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
}

TEST(MountWatcher, MountPointsBelowTheMediaFolder)
{
    // Only rows 22 and 23 lie strictly below /media/ann/: the folder itself, /media/annie with its
    // shared prefix and the line that cannot be parsed are all dropped, and \040 is the table's
    // escape for a space.
    const std::string table = Line(20, "/") + Line(21, "/media/ann") + Line(22, "/media/ann/Tandor") +
                              Line(23, "/media/ann/My\\040Card") + Line(24, "/media/annie/x") + Line(25, "/home") +
                              "garbage line\n";
    const std::set<std::string> mounts = AMountWatcher::MountsBelow(table, "/media/ann/");
    EXPECT_EQ(std::set<std::string>({"/media/ann/Tandor", "/media/ann/My Card"}), mounts);
    // An empty folder matches nothing rather than every mount.
    EXPECT_TRUE(AMountWatcher::MountsBelow(table, "").empty());
}

TEST(MountWatcher, ReportsVolumesPresentAtStartThenAppearingAndVanishing)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TestSupport::TempFolder folder;
    const std::string media = folder / "media/ann";
    const std::string table = folder / "mountinfo";
    // The first reading after Start is expected to announce the volume already mounted, marked
    // with a plus.
    ASSERT_TRUE(WriteTable(table, Line(20, "/") + Line(30, media + "/Tandor")));

    Notices notices;
    AMountWatcher watcher(table, media);
    ASSERT_TRUE(watcher.Start());
    WaitFor(notices, 1);
    ASSERT_EQ(std::vector<std::string>({"+" + media + "/Tandor"}), notices.fSeen);

    ASSERT_TRUE(WriteTable(table, Line(20, "/") + Line(30, media + "/Tandor") + Line(31, media + "/USB")));
    WaitFor(notices, 2);
    ASSERT_EQ(2u, notices.fSeen.size());
    EXPECT_EQ("+" + media + "/USB", notices.fSeen[1]);

    // Removing a row yields a minus notice for that row, and the USB row that stays is not
    // announced again.
    ASSERT_TRUE(WriteTable(table, Line(20, "/") + Line(31, media + "/USB")));
    WaitFor(notices, 3);
    ASSERT_EQ(3u, notices.fSeen.size());
    EXPECT_EQ("-" + media + "/Tandor", notices.fSeen[2]);

    watcher.Stop();
    // Nothing arrives once the watcher has stopped.
    ASSERT_TRUE(WriteTable(table, Line(20, "/")));
    // Pumps for a fixed 100 ms instead of calling WaitFor, because no notice is expected here to
    // end the wait.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(3u, notices.fSeen.size());
}

// A stick whose identity file is a link to a private file: announced from a mount table
// snapshot, it is read in place, nothing is copied onto it, and no store is made of the link.
TEST(MountWatcher, AStickOfLinksIsNeitherWrittenNorFollowedOut)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TestSupport::TempHome home;
    Platform::SetProgramFolder(home / "bin");
    const std::string secret = home / ".ssh/id_rsa";
    ASSERT_TRUE(TestSupport::WriteTextFile(
        secret, "<FilesystemIdentity><FilesystemId>stolen</FilesystemId></FilesystemIdentity>"));
    const std::string media = home / "media/ann";
    const std::string stick = media + "/STICK";
    std::filesystem::create_directories(stick + "/x");
    // The identity file on the stick is a link to a file outside it, and folder y is a link to a
    // folder elsewhere that holds a valid identity file; neither identity may become a store.
    ASSERT_EQ(::symlink(secret.c_str(), (stick + "/x/.fsid.xml").c_str()), 0);
    ASSERT_TRUE(TestSupport::WriteTextFile(
        home / "elsewhere/fsid.xml", "<FilesystemIdentity><FilesystemId>elsewhere</FilesystemId></FilesystemIdentity>"));
    ASSERT_EQ(::symlink((home / "elsewhere").c_str(), (stick + "/y").c_str()), 0);
    const std::string table = home / "mountinfo";
    ASSERT_TRUE(WriteTable(table, Line(20, "/") + Line(30, stick)));

    {
        AHardwareFileManager manager;
        Notices notices;
        AMountWatcher watcher(table, media);
        ASSERT_TRUE(watcher.Start());
        WaitFor(notices, 1);
        ASSERT_EQ(std::vector<std::string>({"+" + stick}), notices.fSeen);
        watcher.Stop();
        std::set<AFilesystem> stores;
        manager.GetAllFilesystems(stores);
        for (const AFilesystem& store : stores)
        {
            EXPECT_NE(store.GetId(), "stolen") << store.GetMountInfo();
            EXPECT_NE(store.GetId(), "elsewhere") << store.GetMountInfo();
        }
    }
    // No identity file may have been created on the stick or beside the file its link points at.
    EXPECT_FALSE(std::filesystem::exists(stick + "/x/fsid.xml"));
    EXPECT_FALSE(std::filesystem::exists(home / ".ssh/fsid.xml"));
    // Resets the process-wide program folder so later tests do not see this temporary home.
    Platform::SetProgramFolder("");
}

TEST(MountWatcher, WithoutAMountTableItDoesNotStart)
{
    // Start fails when the table cannot be opened, and the watcher is left not running.
    AMountWatcher watcher("/nonexistent/mountinfo", "/media/nobody");
    EXPECT_FALSE(watcher.Start());
    EXPECT_FALSE(watcher.IsRunning());
}

TEST(MountWatcher, WatchesTheSystemTable)
{
    juce::ScopedJuceInitialiser_GUI juce;
    AMountWatcher watcher;
    EXPECT_TRUE(watcher.Start());
    watcher.Stop();
}

// The kernel's table wakes the watcher when it changes; while nothing is mounted or
// unmounted it is read once, at the start, and stopping still ends the thread at once.
TEST(MountWatcher, TheSystemTableIsReadAgainOnlyWhenItChanges)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TestSupport::TempFolder folder;
    AMountWatcher watcher("/proc/self/mountinfo", folder / "media/nobody");
    ASSERT_TRUE(watcher.Start());
    for (int i = 0; i < 300 && watcher.Scans() == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    // Exactly one reading is expected after start, because the watcher waits to be woken rather
    // than polling the table.
    ASSERT_EQ(1u, watcher.Scans());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1000);
    // A mount elsewhere on the machine in that second would be one more reading.
    EXPECT_LE(watcher.Scans(), 2u);
    watcher.Stop();
    EXPECT_FALSE(watcher.IsRunning());
}
