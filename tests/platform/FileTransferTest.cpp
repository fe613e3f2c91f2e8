/*
 * Tests copying and moving files without ever replacing an existing target, each in a fresh
 * TempFolder. A refused or failed transfer leaves both files as they were and no partial file
 * behind. A move across file systems is tried when a temporary folder can be made under /dev/shm,
 * and the last test points the volumes root elsewhere and back.
 */
#include "platform/FileTransfer.h"
#include "platform/PlatformPaths.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <stdlib.h>
#include <sys/stat.h>

namespace
{
using TestSupport::ReadTextFile;
using TestSupport::TempFolder;
using TestSupport::WriteTextFile;

int EntryCount(const std::string& folder)
{
    int count = 0;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                ++count;
        closedir(dir);
    }
    return count;
}

// stat follows links, so a dangling link counts as missing.
bool Exists(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

TEST(FileTransfer, CopiesNeverReplaceAFile)
{
    TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder / "a.wav", "source"));
    ASSERT_TRUE(WriteTextFile(folder / "b.wav", "other"));
    // The source is read-only, yet the copy must still come out writable by its owner.
    ASSERT_EQ(chmod((folder / "a.wav").c_str(), 0444), 0);
    std::string error;

    EXPECT_FALSE(Platform::CopyFileNoReplace(folder / "a.wav", folder / "b.wav", error));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    EXPECT_EQ(ReadTextFile(folder / "b.wav"), "other");

    ASSERT_TRUE(Platform::CopyFileNoReplace(folder / "a.wav", folder / "c.wav", error)) << error;
    EXPECT_EQ(ReadTextFile(folder / "c.wav"), "source");
    struct stat status {};
    ASSERT_EQ(stat((folder / "c.wav").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);  // the source's permissions, writable by its owner

    EXPECT_FALSE(Platform::CopyFileNoReplace(folder / "missing.wav", folder / "d.wav", error));
    EXPECT_FALSE(Platform::CopyFileNoReplace(folder.Path(), folder / "e.wav", error));
    EXPECT_FALSE(Platform::CopyFileNoReplace(folder / "a.wav", folder / "no/such/folder/f.wav", error));
    // Three entries, a.wav, b.wav and c.wav, show that none of the refused copies left a file.
    EXPECT_EQ(EntryCount(folder.Path()), 3);  // nothing left behind
}

TEST(FileTransfer, MovesKeepTheSourceWhenTheyCannotFinish)
{
    TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder / "a.wav", "source"));
    ASSERT_TRUE(WriteTextFile(folder / "b.wav", "other"));
    std::string error;

    EXPECT_FALSE(Platform::MoveFileNoReplace(folder / "a.wav", folder / "b.wav", error));
    EXPECT_EQ(ReadTextFile(folder / "a.wav"), "source");
    EXPECT_EQ(ReadTextFile(folder / "b.wav"), "other");

    EXPECT_FALSE(Platform::MoveFileNoReplace(folder / "a.wav", folder / "no/such/c.wav", error));
    EXPECT_EQ(ReadTextFile(folder / "a.wav"), "source");

    ASSERT_TRUE(Platform::MoveFileNoReplace(folder / "a.wav", folder / "c.wav", error)) << error;
    EXPECT_FALSE(Exists(folder / "a.wav"));
    EXPECT_EQ(ReadTextFile(folder / "c.wav"), "source");
    // The source is gone after the move, so moving it again fails.
    EXPECT_FALSE(Platform::MoveFileNoReplace(folder / "a.wav", folder / "d.wav", error));

    // Another file system, when the machine has one at hand: copy, then delete.
    char pattern[] = "/dev/shm/tandor-test-XXXXXX";
    // mkdtemp replaces the six X characters in place. Where /dev/shm is not usable, this part is
    // skipped.
    if (mkdtemp(pattern) != nullptr)
    {
        const std::string other = std::string(pattern) + "/c.wav";
        const bool moved = Platform::MoveFileNoReplace(folder / "c.wav", other, error);
        EXPECT_TRUE(moved) << error;
        // Checked against moved, so the source must remain exactly when the move failed.
        EXPECT_EQ(Exists(folder / "c.wav"), !moved);
        EXPECT_EQ(ReadTextFile(other), moved ? "source" : "");
        std::filesystem::remove_all(pattern);
    }
}

TEST(PlatformPaths, VolumesRootCanBeMovedForTests)
{
    const std::string normal = Platform::VolumesRoot();
    Platform::SetVolumesRoot("/tmp/media/Tandor");
    EXPECT_EQ(Platform::VolumeFolder(Platform::Volume::kCard2), "/tmp/media/Tandor/card2");
    // An empty string puts the default root back.
    Platform::SetVolumesRoot(std::string());
    EXPECT_EQ(Platform::VolumesRoot(), normal);
}
}
