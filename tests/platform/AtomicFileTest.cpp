#include "platform/AtomicFile.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

namespace
{
using TestSupport::ReadTextFile;
using TestSupport::TempFolder;
using TestSupport::WriteTextFile;

// Names in a folder, to see that no temporary file is left behind.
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

TEST(AtomicFile, ReplacesTheTargetOnlyWhenAllIsWritten)
{
    TempFolder folder;
    const std::string path = folder / "settings.xml";
    ASSERT_TRUE(WriteTextFile(path, "old"));
    std::string error;

    ASSERT_TRUE(Platform::WriteFileAtomically(path, "new content", 11, error)) << error;
    EXPECT_EQ(ReadTextFile(path), "new content");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    // A writer that fails leaves the old file and no temporary file.
    EXPECT_FALSE(Platform::WriteFileAtomically(path, [](int fd) { Platform::WriteAll(fd, "half", 4); return false; }, error));
    EXPECT_EQ(ReadTextFile(path), "new content");
    EXPECT_EQ(EntryCount(folder.Path()), 1);
}

TEST(AtomicFile, ReportsFoldersItCannotWriteInto)
{
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(Platform::WriteFileAtomically(folder / "missing/file.xml", "x", 1, error));
    EXPECT_NE(error.find("missing/file.xml"), std::string::npos);
    EXPECT_FALSE(Platform::WriteFileAtomically("", "x", 1, error));
}
}
