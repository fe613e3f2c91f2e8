/*
 * Drives ADirectory against real folders made under a temporary folder. Make appends its argument
 * to the base path as plain text, with no separator added. MakeDirectory creates one level with
 * mode 0775 under the umask. A failure returns false and prints the errno and path to standard
 * error. Exists also holds for plain files. The listing is the folder's raw entries, re-read on
 * every FileListBegin. The app, user and preferences folders come from the environment that
 * TempHome provides.
 */
#include "base/files/ADirectory.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
    // The entries are sorted because the listing comes back in whatever order the folder yields
    // them.
    std::vector<std::string> Names(ADirectory& directory)
    {
        std::vector<std::string> names;
        for (auto it = directory.FileListBegin(); it != directory.FileListEnd(); ++it)
            names.push_back(it->Name());
        std::sort(names.begin(), names.end());
        return names;
    }
}

TEST(ADirectoryTest, MakeCreatesExactlyTheConcatenatedPath)
{
    TestSupport::TempFolder temp;
    const std::string store = temp / "store";

    ADirectory directory(store);
    EXPECT_FALSE(directory.Exists());
    // An empty argument makes the base path itself.
    EXPECT_TRUE(directory.Make(""));
    EXPECT_TRUE(directory.Exists());
    EXPECT_TRUE(fs::is_directory(store));

    // "/drumkits" becomes store/drumkits, while "drumkits" without the slash becomes the sibling
    // "storedrumkits".
    EXPECT_TRUE(directory.Make("/drumkits"));
    EXPECT_TRUE(fs::is_directory(store + "/drumkits"));
    EXPECT_TRUE(directory.Make("drumkits"));
    EXPECT_TRUE(fs::is_directory(temp / "storedrumkits"));
}

TEST(ADirectoryTest, FolderModeIs0775UnderTheMask)
{
    TestSupport::TempFolder temp;
    // The umask is cleared so the mode seen is exactly the one requested. It is restored before
    // any assertion can end the test and leave it cleared.
    const mode_t old = umask(0);
    const bool made = ADirectory::MakeDirectory(temp / "open");
    umask(old);
    ASSERT_TRUE(made);
    struct stat status {};
    ASSERT_EQ(stat((temp / "open").c_str(), &status), 0);
    // The 07777 mask keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(status.st_mode & 07777, 0775u);
}

TEST(ADirectoryTest, FailuresReturnFalseAndReportOnStandardError)
{
    TestSupport::TempFolder temp;
    ADirectory directory(temp / "twice");
    ASSERT_TRUE(directory.Make(""));

    // A second Make of an existing folder fails with EEXIST. The message is compared only as a
    // prefix, because the system's wording follows the colon.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(directory.Make(""));
    const std::string exists = testing::internal::GetCapturedStderr();
    const std::string expected = "ADirectory: Error (" + std::to_string(EEXIST) + ") Failed to create " + (temp / "twice") + ": ";
    EXPECT_EQ(exists.substr(0, expected.size()), expected);

    testing::internal::CaptureStderr();
    // Creation is not recursive: a missing parent fails with ENOENT, and the parent is not created
    // either.
    EXPECT_FALSE(ADirectory::MakeDirectory(temp / "no/parent"));
    const std::string missing = testing::internal::GetCapturedStderr();
    EXPECT_NE(missing.find("(" + std::to_string(ENOENT) + ")"), std::string::npos) << missing;
    EXPECT_FALSE(fs::exists(temp / "no"));
}

TEST(ADirectoryTest, ExistsForReadableFoldersAndFiles)
{
    TestSupport::TempFolder temp;
    ASSERT_TRUE(TestSupport::WriteTextFile(temp / "file.txt", "x"));
    EXPECT_TRUE(ADirectory(temp.Path()).Exists());
    EXPECT_TRUE(ADirectory(temp / "file.txt").Exists());
    EXPECT_FALSE(ADirectory(temp / "missing").Exists());
    // The empty path does not exist, and neither does a missing name. A plain file counts as
    // existing.
    EXPECT_FALSE(ADirectory("").Exists());
}

TEST(ADirectoryTest, ListingIncludesDotsHiddenEntriesAndLinksUnfiltered)
{
    TestSupport::TempFolder temp;
    ADirectory directory(temp.Path());
    // A freshly made folder already lists "." and "..".
    EXPECT_EQ(Names(directory), (std::vector<std::string>{".", ".."}));

    ASSERT_TRUE(TestSupport::WriteTextFile(temp / "a.wav", "x"));
    ASSERT_TRUE(TestSupport::WriteTextFile(temp / ".hidden", "x"));
    ASSERT_TRUE(TestSupport::WriteTextFile(temp / "sub/inner.wav", "x"));
    ASSERT_EQ(symlink("/nonexistent-target", (temp / "dangling").c_str()), 0);

    // Even with a "*.wav" filter set, all six entries come back. This includes the hidden file,
    // the subfolder and a symbolic link whose target does not exist.
    directory.SetFilter("*.wav");
    // The folder is re-read on every FileListBegin; nothing below it is listed.
    EXPECT_EQ(Names(directory), (std::vector<std::string>{".", "..", ".hidden", "a.wav", "dangling", "sub"}));
    EXPECT_EQ(directory.FileList().size(), 6u);
}

TEST(ADirectoryTest, MissingFolderListsNothing)
{
    TestSupport::TempFolder temp;
    ADirectory never(temp / "missing");
    // FileListBegin re-reads the folder, so it is asked first.
    const auto neverBegin = never.FileListBegin();
    EXPECT_TRUE(never.FileListEnd() == neverBegin);
    EXPECT_TRUE(never.FileList().empty());

    // A folder that held entries and then went away lists nothing on the next read.
    ADirectory gone(temp / "gone");
    ASSERT_TRUE(gone.Make(""));
    // A new empty folder lists just "." and "..", which makes two entries.
    EXPECT_EQ(gone.FileList().size(), 2u);
    fs::remove(temp / "gone");
    const auto goneBegin = gone.FileListBegin();
    EXPECT_TRUE(gone.FileListEnd() == goneBegin);
}

// Both the app folder and the user folder resolve to the home folder. Preferences go under
// .config/tandor unless XDG_CONFIG_HOME is set. The variable is unset afterwards so later tests
// see the default.
TEST(ADirectoryTest, HomeAndPreferencesFollowTheEnvironment)
{
    TestSupport::TempHome home;
    EXPECT_EQ(ADirectory::AppDirectory(), home.Path());
    EXPECT_EQ(ADirectory::UserDirectory(), home.Path());
    EXPECT_EQ(ADirectory::PreferencesDirectory(), home.Path() + "/.config/tandor");

    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    EXPECT_EQ(ADirectory::PreferencesDirectory(), home.Path() + "/config/tandor");
    unsetenv("XDG_CONFIG_HOME");
}

// AFileInfo has value semantics, so reassigning the copy leaves the original's name unchanged.
TEST(ADirectoryTest, FileInfoKeepsTheName)
{
    const AFileInfo info("Kick 01.wav");
    AFileInfo copy = info;
    EXPECT_EQ(copy.Name(), "Kick 01.wav");
    copy = AFileInfo("other");
    EXPECT_EQ(copy.Name(), "other");
    EXPECT_EQ(info.Name(), "Kick 01.wav");
}
