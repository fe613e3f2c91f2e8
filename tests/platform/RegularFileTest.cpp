/*
 * Tests reading files confined to a store. A path is opened only if it names a regular file whose
 * real path, after links, lies inside the store root; an empty root allows any regular file. Reads
 * are capped by size, descriptors come back blocking and close-on-exec, and errors read as words.
 * The FIFO cases run through EndsWithoutWaitingOn, so a read that blocked on the pipe would fail
 * the test instead of hanging it.
 */
#include "platform/FileTransfer.h"
#include "platform/RegularFile.h"

#include "FifoSupport.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <unistd.h>

namespace
{
using TestSupport::TempFolder;
using TestSupport::WriteTextFile;

// What may be opened of a store: regular files whose real path stays inside it.
TEST(RegularFile, OnlyRegularFilesInsideTheirStoreAreOpened)
{
    TempFolder root;
    const std::string store = root / "store";
    ASSERT_TRUE(WriteTextFile(store + "/samples/a.wav", "inside"));
    ASSERT_TRUE(WriteTextFile(root / "secret", "outside"));
    std::filesystem::create_directories(store + "/kits");
    ASSERT_EQ(::symlink((root / "secret").c_str(), (store + "/samples/s.wav").c_str()), 0);
    // A relative link resolved within the same folder, so it stays in the store.
    ASSERT_EQ(::symlink("a.wav", (store + "/samples/alias.wav").c_str()), 0);
    ASSERT_EQ(::symlink(root.Path().c_str(), (store + "/up").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (store + "/samples/dangling.wav").c_str()), 0);
    ASSERT_TRUE(TestSupport::MakeFifo(store + "/samples/p.wav"));
    // The store reached through a link of its own stays the same store.
    ASSERT_EQ(::symlink(store.c_str(), (root / "storelink").c_str()), 0);

    struct Case
    {
        std::string path;
        std::string root;
        // No case expects an empty file, so an empty string can mark refusal.
        std::string content; // empty: refused
    };
    // A store reached through its own link, as path or as root, is still the same store. A root
    // that does not exist refuses everything.
    const Case cases[] = {
        {store + "/samples/a.wav", store, "inside"},
        {store + "/samples/alias.wav", store, "inside"},
        {store + "/samples/s.wav", store, ""},            // a link to a file outside
        {store + "/up/secret", store, ""},                // through a folder link outside
        {store + "/samples/s.wav", "", "outside"},        // no store: links are fine
        {store + "/samples/dangling.wav", store, ""},
        {store + "/samples/p.wav", store, ""},            // a FIFO: refused, not waited on
        {store + "/samples/p.wav", "", ""},
        {store + "/kits", store, ""},                     // a folder
        {store + "/samples/none.wav", store, ""},
        {root / "storelink/samples/a.wav", store, "inside"},
        {store + "/samples/a.wav", root / "storelink", "inside"},
        {store + "/samples/a.wav", root / "nowhere", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + " in " + c.root);
        std::string data;
        std::string error;
        bool read = false;
        // Every case runs under the guard, not only the FIFO ones, and the guard watches the FIFO
        // at p.wav.
        ASSERT_TRUE(TestSupport::EndsWithoutWaitingOn(store + "/samples/p.wav", [&] {
            read = Platform::ReadRegularFile(c.path, c.root, 1024, data, error);
        }));
        EXPECT_EQ(read, !c.content.empty()) << error;
        EXPECT_EQ(data, c.content);
        if (!read)
        {
            // A refusal must name the path it refused.
            EXPECT_NE(error.find(c.path), std::string::npos) << error;
        }
    }
    EXPECT_TRUE(Platform::ResolvesInside(store + "/samples/alias.wav", store));
    EXPECT_FALSE(Platform::ResolvesInside(store + "/samples/s.wav", store));
}

TEST(RegularFile, ReadsAreCappedAndDescriptorsBlockAgain)
{
    TempFolder root;
    ASSERT_TRUE(WriteTextFile(root / "big", std::string(5000, 'x')));
    std::string data;
    std::string error;
    // A cap one byte below the size refuses the read and leaves data empty; a cap equal to the
    // size accepts it.
    EXPECT_FALSE(Platform::ReadRegularFile(root / "big", root.Path(), 4999, data, error));
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(Platform::ReadRegularFile(root / "big", root.Path(), 5000, data, error)) << error;
    EXPECT_EQ(data.size(), 5000u);

    const int fd = Platform::OpenRegularFile(root / "big", root.Path(), error);
    ASSERT_GE(fd, 0) << error;
    // The descriptor must not be left non-blocking, and it must carry FD_CLOEXEC.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
}

TEST(RegularFile, FailedSavesSayWhyInWords)
{
    EXPECT_EQ(Platform::ErrorText(ENOSPC), "No space left on the device");
    EXPECT_EQ(Platform::ErrorText(EROFS), "The device is read-only");
    EXPECT_FALSE(Platform::ErrorText(ENOENT).empty());
}

TEST(FileTransfer, AFifoIsNeverCopiedNorWaitedOn)
{
    TempFolder root;
    ASSERT_TRUE(TestSupport::MakeFifo(root / "p.wav"));
    std::string error;
    bool copied = true;
    ASSERT_TRUE(TestSupport::EndsWithoutWaitingOn(root / "p.wav", [&] {
        copied = Platform::CopyFileNoReplace(root / "p.wav", root / "copy.wav", error);
    }));
    EXPECT_FALSE(copied);
    EXPECT_FALSE(std::filesystem::exists(root / "copy.wav"));
}

TEST(FileTransfer, RenameWithoutReplacingKeepsBothFilesOnAClash)
{
    TempFolder root;
    ASSERT_TRUE(WriteTextFile(root / "a", "a"));
    ASSERT_TRUE(WriteTextFile(root / "b", "b"));
    // Returns an errno value: EEXIST on a clash, with both files untouched, and 0 on success.
    EXPECT_EQ(Platform::RenameNoReplace(root / "a", root / "b"), EEXIST);
    EXPECT_EQ(TestSupport::ReadTextFile(root / "a"), "a");
    EXPECT_EQ(TestSupport::ReadTextFile(root / "b"), "b");
    EXPECT_EQ(Platform::RenameNoReplace(root / "a", root / "c"), 0);
    EXPECT_FALSE(std::filesystem::exists(root / "a"));
    EXPECT_EQ(TestSupport::ReadTextFile(root / "c"), "a");
}
}
