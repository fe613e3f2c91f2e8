#include "platform/AtomicFile.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using TestSupport::ReadTextFile;
using TestSupport::TempFolder;
using TestSupport::WriteTextFile;

// Names in a folder, to see that no temporary file is left behind.
int EntryCount(const std::string& folder)
{
    // Counts every entry but "." and ".."; a folder that cannot be opened counts as 0.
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

TEST(AtomicFile, ReplacesTheTargetOnlyWhenAllIsWritten)
{
    // A fixed umask makes the new file's mode predictable; the old one is put back at the end.
    const mode_t oldMask = ::umask(022);
    TempFolder folder;
    const std::string path = folder / "settings.xml";
    ASSERT_TRUE(WriteTextFile(path, "old"));
    std::string error;

    ASSERT_TRUE(Platform::WriteFileAtomically(path, "new content", 11, error)) << error;
    EXPECT_EQ(ReadTextFile(path), "new content");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Only the permission bits are compared; the file-type bits are masked off.
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    // A writer that fails leaves the old file and no temporary file.
    EXPECT_FALSE(Platform::WriteFileAtomically(path, [](int fd) { Platform::WriteAll(fd, "half", 4); return false; }, error));
    EXPECT_EQ(ReadTextFile(path), "new content");
    // One entry means only settings.xml is left, so the failed writer's temporary, with its four
    // bytes, is gone.
    EXPECT_EQ(EntryCount(folder.Path()), 1);
    ::umask(oldMask);
}

// A save keeps the permissions of the file it replaces; a new file gets what the umask allows.
TEST(AtomicFile, SavesKeepTheModeOrFollowTheUmask)
{
    struct Case
    {
        mode_t umask;
        int existing; // -1: no file there before
        mode_t expected;
    };
    // New files get 0666 with the umask's bits cleared, e.g. 077 gives 0600 and 002 gives 0664. An
    // existing file keeps its mode whatever the umask, e.g. 0664 under 077.
    const Case cases[] = {{022, -1, 0644}, {077, -1, 0600}, {027, -1, 0640}, {002, -1, 0664},
                          {022, 0600, 0600}, {077, 0664, 0664}, {022, 0640, 0640}};
    for (const Case& c : cases)
    {
        // std::to_string prints decimal, so a umask of 022 appears as 18 in the trace.
        SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.existing));
        TempFolder folder;
        const std::string path = folder / "kit.tndk";
        if (c.existing >= 0)
        {
            ASSERT_TRUE(WriteTextFile(path, "old"));
            // chmod after writing sets the mode exactly, whatever umask is in force.
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        const mode_t oldMask = ::umask(c.umask);
        std::string error;
        const bool saved = Platform::WriteFileAtomically(path, "new", 3, error);
        EXPECT_EQ(Platform::NewFileMode(), 0666u & ~static_cast<unsigned>(c.umask));
        ::umask(oldMask);
        // Asserted only after the umask is restored, so a failed save cannot leave the process
        // with the test's umask.
        ASSERT_TRUE(saved) << error;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.expected);
    }
}

TEST(AtomicFile, AFailedSaveSaysWhy)
{
    TempFolder folder;
    std::string error;
    // The writer fails with errno set to ENOSPC. The error must carry that reason in words, and
    // neither the target nor a temporary may remain.
    EXPECT_FALSE(Platform::WriteFileAtomically(folder / "full.xml", [](int) { errno = ENOSPC; return false; }, error));
    EXPECT_NE(error.find("No space left on the device"), std::string::npos) << error;
    EXPECT_EQ(EntryCount(folder.Path()), 0);
}

// Saves cut short by a kill leave "<file>.saving-XXXXXX" behind; only those go.
TEST(AtomicFile, StaleTemporaryFilesOfOurOwnAreRemoved)
{
    TempFolder folder;
    const std::string path = folder / "TandorSettings.xml";
    const char* const stale[] = {"TandorSettings.xml.saving-a1B2c3", "TandorSettings.xml.saving-ZZZZZZ"};
    const char* const kept[] = {"TandorSettings.xml", "TandorSettings.xml.bad", "TandorSettings.xml.saving-abc",
                                "TandorSettings.xml.saving-abcdefg", "Other.xml.saving-a1B2c3",
                                "TandorSettings.xml.saving-ab.d_f"};
    for (const char* name : stale)
        ASSERT_TRUE(WriteTextFile(folder / name, "half"));
    for (const char* name : kept)
        ASSERT_TRUE(WriteTextFile(folder / name, "keep"));
    ::mkdir((folder / "TandorSettings.xml.saving-FOLDER").c_str(), 0755);

    // With an age of 0 every matching file qualifies. The two six-character names go, while wrong
    // lengths, a '.' or '_', another file's name and a folder stay.
    EXPECT_EQ(Platform::RemoveStaleTemporaries(path, 0), 2);
    for (const char* name : stale)
        EXPECT_NE(::access((folder / name).c_str(), F_OK), 0) << name;
    for (const char* name : kept)
        EXPECT_EQ(::access((folder / name).c_str(), F_OK), 0) << name;
    EXPECT_EQ(::access((folder / "TandorSettings.xml.saving-FOLDER").c_str(), F_OK), 0);
    // A path in a missing folder removes nothing and returns 0.
    EXPECT_EQ(Platform::RemoveStaleTemporaries(folder / "missing/x.xml", 0), 0);
}

// A cleaner running while a save is under way (another thread listing the folder) never takes
// the save's own temporary file; a left-over one goes once it is old enough.
TEST(AtomicFile, CleanersLeaveTheTemporaryOfASaveUnderWay)
{
    TempFolder folder;
    const std::string path = folder / "Groove.tnpt";
    std::string error;
    std::string seen;
    const bool saved = Platform::WriteFileAtomically(
        path,
        [&](int fd) {
            // Runs inside the save, so the listing finds the save's own temporary and records its
            // path.
            if (DIR* dir = opendir(folder.Path().c_str()))
            {
                while (dirent* entry = readdir(dir))
                    if (std::string(entry->d_name).find(".saving-") != std::string::npos)
                        seen = folder / entry->d_name;
                closedir(dir);
            }
            EXPECT_EQ(Platform::RemoveStaleTemporaries(path, 0), 0);
            EXPECT_FALSE(Platform::RemoveStaleTemporary(seen, 0));
            return Platform::WriteAll(fd, "new", 3);
        },
        error);
    EXPECT_TRUE(saved) << error;
    EXPECT_EQ(ReadTextFile(path), "new");
    EXPECT_EQ(EntryCount(folder.Path()), 1);

    std::string target;
    EXPECT_TRUE(Platform::IsSavingTemporary("songs/My song.tnsn.saving-Q3x9Zk", target));
    EXPECT_EQ(target, "songs/My song.tnsn");
    // Refused here: five or seven characters after the suffix, no file name before it, an
    // underscore, and a suffix that is not in the last path component.
    for (const char* name : {"x.tnsn.saving-Q3x9Z", "x.tnsn.saving-Q3x9Zk1", ".saving-Q3x9Zk", "x.tnsn.saving-Q3x9_k",
                             "a.saving-Q3x9Zk/b.tnsn"})
        EXPECT_FALSE(Platform::IsSavingTemporary(name, target)) << name;

    const std::string left = path + ".saving-Ab12Cd";
    ASSERT_TRUE(WriteTextFile(left, "half"));
    EXPECT_FALSE(Platform::RemoveStaleTemporary(left, Platform::kStaleTemporaryAge));  // just written: maybe another program's save
    // Both access and modification times are set 120 seconds back, old enough for the cleaner at
    // kStaleTemporaryAge to take the file.
    const struct timespec old[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, left.c_str(), old, 0), 0);
    EXPECT_TRUE(Platform::RemoveStaleTemporary(left, Platform::kStaleTemporaryAge));
    EXPECT_NE(::access(left.c_str(), F_OK), 0);
    EXPECT_FALSE(Platform::RemoveStaleTemporary(path, 0));  // not a temporary file
    EXPECT_EQ(ReadTextFile(path), "new");
}

TEST(AtomicFile, ReportsFoldersItCannotWriteInto)
{
    TempFolder folder;
    std::string error;
    // The parent folder does not exist, and the error must name the path.
    EXPECT_FALSE(Platform::WriteFileAtomically(folder / "missing/file.xml", "x", 1, error));
    EXPECT_NE(error.find("missing/file.xml"), std::string::npos);
    EXPECT_FALSE(Platform::WriteFileAtomically("", "x", 1, error));
}
}
