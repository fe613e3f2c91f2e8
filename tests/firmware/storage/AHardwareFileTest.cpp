/*
 * Tests for AHardwareFile, which names a file by a path relative to a store (an AFilesystem) and
 * resolves, inspects, moves and serialises it. Paths are cleaned on construction and confined to
 * their store; anything that would escape is turned into a reference with the invalid filesystem
 * and an empty path. Name parts, categories, equality and ordering are derived from the relative
 * path and the store. Disk operations are checked against the fixture's user store, its read-only
 * factory store and mounted cards. XML references are checked in both directions.
 */
#include "base/files/AHardwareFile.h"

#include "FifoSupport.h"
#include "StoreFixture.h"
#include "TempHome.h"
#include "base/errors/AFileException.h"
#include "base/files/StorePaths.h"

#include <gtest/gtest.h>

#include <tinyxml.h>
#include <tinyxml2.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using StoreTest::MakeFolder;
using StoreTest::Touch;
using TestSupport::ReadTextFile;

// Fixture over StoreFixture whose helpers bind a relative path to the user store or the factory
// store, so each test can compare the same path in both.
class AHardwareFileTest : public StoreTest::StoreFixture
{
protected:
    AHardwareFile UserFile(const std::string& path) { return AHardwareFile(path, User()); }
    AHardwareFile FactoryFile(const std::string& path) { return AHardwareFile(path, FactoryStore()); }
};

TEST(AHardwareFilePaths, AreNormalisedOnConstruction)
{
    // No fixture is used here: every expectation concerns only the cleaned relative path, not the
    // disk.
    const AFilesystem store("s", "S", AFilesystem::MountInfo("/store", "", true, false), "");
    // Backslashes become slashes, a leading slash is dropped, doubled and trailing slashes
    // collapse, and "." and "x/.." are resolved, so "samples/./x/../kick.wav" becomes
    // "samples/kick.wav".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"samples\\Drums\\kick.wav", "samples/Drums/kick.wav"},
        {"/samples/kick.wav", "samples/kick.wav"},
        {"samples//kick.wav", "samples/kick.wav"},
        {"samples/kick.wav/", "samples/kick.wav"},
        {"samples/./x/../kick.wav", "samples/kick.wav"},
    };
    // Streaming the input names the failing case in the message.
    for (const auto& c : cases)
        EXPECT_EQ(AHardwareFile(c.first, store).GetRelativePath(), c.second) << c.first;
}

TEST_F(AHardwareFileTest, HostilePathsStayInsideTheirStore)
{
    // One 4000-character component tests length handling, and wrapping it around "/../../" tests
    // that collapsing ".." never climbs above the store.
    const std::string longName(4000, 'x');
    // The last entry is built with an explicit length of 20 so the embedded NUL stays in the
    // string instead of cutting it short.
    const std::vector<std::string> hostile = {
        "../x",
        "/etc/passwd",
        "a/../../b",
        "samples/../../../../../../etc/shadow",
        "..\\..\\home",
        "//etc//passwd",
        "./../..",
        longName,
        longName + "/../../" + longName,
        std::string("samples/\0/../../../x", 20),
    };
    // Every accepted path must resolve at or below this root.
    const std::string root = UserPath();
    for (const std::string& path : hostile)
    {
        const AHardwareFile file = UserFile(path);
        // Either outcome is allowed per path: refusal, or a path that stays inside the store.
        if (file.GetFilesystem() == AFilesystem::kInvalidFilesystem)
        {
            // Refused: it names no file, so nothing can be read or written through it.
            EXPECT_TRUE(file.GetRelativePath().empty());
            EXPECT_FALSE(file.Exists());
            EXPECT_THROW(file.GetAbsolutePath(), AFileException);
            continue;
        }
        // The non-creating variant is used so probing hostile paths makes no folders;
        // GetAbsolutePath creates parent folders, as a later test shows.
        const std::string absolute = file.GetAbsolutePathWithoutCreating();
        EXPECT_TRUE(StorePaths::IsSameOrBelow(absolute, root)) << path.substr(0, 40) << " -> " << absolute.substr(0, 80);
        // An accepted relative path keeps no ".." at all, not merely none that escapes.
        EXPECT_EQ(file.GetRelativePath().find(".."), std::string::npos);
    }

    // References read from an object file are confined the same way.
    TiXmlElement reference("Sample");
    reference << UserFile("samples/kick.wav");
    // The FilePath text written by the stream operator is overwritten with an escaping path, so
    // the read below must apply the same confinement as construction.
    reference.FirstChildElement("FilePath")->FirstChild()->SetValue("../../../etc/passwd");
    AHardwareFile read;
    reference >> read;
    EXPECT_EQ(read.GetFilesystem(), AFilesystem::kInvalidFilesystem);
}

TEST(AHardwareFileNames, PartsExtensionsAndOrder)
{
    const AFilesystem store("s", "S", AFilesystem::MountInfo("/store", "", true, false), "");
    const AHardwareFile file("samples/Drums/a.b.wav", store);
    EXPECT_EQ(file.GetFileName(), "a.b.wav");
    EXPECT_EQ(file.GetRelativeDirectory(), "samples/Drums");
    EXPECT_EQ(file.GetBaseFolderName(), "samples");
    // The extension is what follows the last dot and the base name is what precedes it, so
    // "a.b.wav" gives "wav" and "a.b".
    EXPECT_EQ(file.GetFileExtension(), "wav");
    EXPECT_EQ(file.GetFileBaseName(), "a.b");
    // A name that is only a leading dot and a word has neither an extension nor a base name.
    EXPECT_EQ(AHardwareFile(".fsid", store).GetFileExtension(), "");
    EXPECT_EQ(AHardwareFile(".fsid", store).GetFileBaseName(), "");
    EXPECT_EQ(AHardwareFile("noext", store).GetFileExtension(), "");
    // A trailing dot yields an empty extension, not an error.
    EXPECT_EQ(AHardwareFile("dot.", store).GetFileExtension(), "");
    // A file at the store root has no base folder.
    EXPECT_EQ(AHardwareFile("readme.txt", store).GetBaseFolderName(), "");
    // The bus name is the folder directly under "effects"; a file directly in "effects" or outside
    // it has none.
    EXPECT_EQ(AHardwareFile("effects/reverb/Hall.tnep", store).EffectBusName(), "reverb");
    EXPECT_EQ(AHardwareFile("effects/Hall.tnep", store).EffectBusName(), "");
    EXPECT_EQ(AHardwareFile("patterns/a.tnpt", store).EffectBusName(), "");

    const AFilesystem other("t", "T", AFilesystem::MountInfo("/other", "", true, false), "");
    // Equality ignores case in the path but not the store.
    EXPECT_EQ(AHardwareFile("Samples/Kick.WAV", store), AHardwareFile("samples/kick.wav", store));
    EXPECT_NE(AHardwareFile("samples/kick.wav", other), AHardwareFile("samples/kick.wav", store));
    EXPECT_TRUE(AHardwareFile("patterns/b.tnpt", store) < AHardwareFile("songs/C.tnsn", store));
    // The folders differ, yet neither file orders before the other, so this order treats the pair
    // as equivalent.
    EXPECT_FALSE(AHardwareFile("patterns/a.tnpt", store) < AHardwareFile("songs/A.tnsn", store));
    EXPECT_FALSE(AHardwareFile("songs/A.tnsn", store) < AHardwareFile("patterns/a.tnpt", store));

    std::ostringstream out;
    out << AHardwareFile("songs/A.tnsn", store);
    // The output is a leading space, the class name, the relative path and the store's second
    // constructor argument.
    EXPECT_EQ(out.str(), " AHardwareFile: songs/A.tnsn S");

    AHardwareFile renamed("samples/kick.wav", store);
    renamed.SetFileExtension("aif");
    EXPECT_EQ(renamed.GetRelativePath(), "samples/kick.aif");
    // AppendFileExtension adds a further extension instead of replacing the existing one.
    renamed.AppendFileExtension("bak");
    EXPECT_EQ(renamed.GetRelativePath(), "samples/kick.aif.bak");
    AHardwareFile prefixed("samples/kick.wav", store);
    // The category is prefixed to the file name with a dot, not made into a folder.
    prefixed.PrependCategory("DRUMS");
    EXPECT_EQ(prefixed.GetRelativePath(), "samples/DRUMS.kick.wav");
    AHardwareFile suffixed("samples/kick.wav", store);
    suffixed.AppendToBaseName("_copy");
    EXPECT_EQ(suffixed.GetRelativePath(), "samples/kick_copy.wav");
    // Appending the same suffix again changes nothing, so the suffix is not doubled.
    suffixed.AppendToBaseName("_copy");
    EXPECT_EQ(suffixed.GetRelativePath(), "samples/kick_copy.wav");
}

// Reading a file's name parts changes nothing in it: threads that read one file together (the
// firmware thread and a song's playback, say) see the same answers and race on nothing (the
// thread sanitizer sees to the second).
TEST(AHardwareFileNames, ThreadsReadOneFileTogether)
{
    const AFilesystem store("s", "S", AFilesystem::MountInfo("/store", "", true, false), "");
    const AHardwareFile file("patterns/Grooves/Studio Backbeat Extended.tnpt", store);
    // Mismatches from both threads are summed; the counter is atomic so counting is not itself a
    // race.
    std::atomic<int> wrong{0};
    auto read = [&file, &wrong] {
        for (int i = 0; i < 2000; ++i)
        {
            wrong += file.GetFileName() != "Studio Backbeat Extended.tnpt";
            wrong += file.GetFileBaseName() != "Studio Backbeat Extended";
            wrong += file.GetRelativeDirectory() != "patterns/Grooves";
            wrong += file.GetBaseFolderName() != "patterns";
            // The category comes from the subfolder "Grooves", upper-cased.
            wrong += file.GetCategory() != "GROOVES";
        }
    };
    // Both threads share one const object, not copies.
    std::thread first(read);
    std::thread second(read);
    first.join();
    second.join();
    EXPECT_EQ(0, wrong.load());
}

TEST_F(AHardwareFileTest, CategoriesFollowFoldersNamesAndStores)
{
    struct Case
    {
        std::string path;
        std::string user;
        std::string factory;
    };
    // A subfolder names the category ("Bass" gives "BASS"), as does a dotted prefix in the name
    // ("perc.shaker" gives "PERC"). A file directly in "samples" is "USER" in the user store and
    // "<NONE>" in the factory store. A root file has none, and "Samples" with a capital is not
    // treated like "samples".
    const std::vector<Case> cases = {
        {"drumkits/Acoustic.tndk", "DRUMKITS", "DRUMKITS"},
        {"instruments/Piano.tndk", "INSTRUMENTS", "INSTRUMENTS"},
        {"samples/kick.wav", "USER", "<NONE>"},
        {"samples/Bass/sub.wav", "BASS", "BASS"},
        {"samples/perc.shaker.wav", "PERC", "PERC"},
        {"effects/reverb/Hall.tnep", "USER", "<NONE>"},
        {"temp/undo.wav", "TEMP", "TEMP"},
        {"readme.txt", "", ""},
        {"samples/DRUMS.kick.take.wav", "DRUMS", "DRUMS"},
        {"Samples/kick.wav", "SAMPLES", "SAMPLES"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(UserFile(c.path).GetCategory(), c.user) << c.path;
        EXPECT_EQ(FactoryFile(c.path).GetCategory(), c.factory) << c.path;
    }
    // With two dots in the base name the whole base is returned, although the category is still
    // "DRUMS"; with one dot the prefix is stripped.
    EXPECT_EQ(UserFile("samples/DRUMS.kick.take.wav").GetNameWithoutCategory(), "DRUMS.kick.take");
    EXPECT_EQ(UserFile("samples/DRUMS.kick.wav").GetNameWithoutCategory(), "kick");
    EXPECT_EQ(UserFile("samples/kick.wav").GetNameWithoutCategory(), "kick");
    // The dot that counts here lies in the folder name, not the file name.
    EXPECT_TRUE(UserFile("my.folder/kick.wav").HasCategoryInName());
    EXPECT_FALSE(UserFile("samples/kick.wav").HasCategoryInName());

    // A pack beside the factory data counts as factory, a folder named like it does not.
    MakeFolder(FactoryLocation() + "/pack");
    // A store inside the factory location that has its own identity counts as factory, so a
    // top-level sample gets "<NONE>".
    StoreTest::WriteIdentity(FactoryLocation() + "/pack", "pack-id", "Pack");
    const AFilesystem pack("pack-id", "Pack", AFilesystem::MountInfo(FactoryLocation() + "/pack", "", true, false), "");
    EXPECT_EQ(AHardwareFile("samples/kick.wav", pack).GetCategory(), "<NONE>");
    // A location that only extends the factory path's characters ("...2") is not inside it and
    // counts as user.
    const AFilesystem lookalike("l", "L", AFilesystem::MountInfo(FactoryLocation() + "2", "", true, false), "");
    EXPECT_EQ(AHardwareFile("samples/kick.wav", lookalike).GetCategory(), "USER");
}

TEST_F(AHardwareFileTest, SetCategoryMovesTheFileOnDisk)
{
    struct Case
    {
        std::string from;
        std::string category;
        bool moved;
        std::string to;
    };
    const std::vector<Case> cases = {
        {"samples/kick.wav", "DRUMS", true, "samples/DRUMS/kick.wav"},
        {"samples/DRUMS/kick2.wav", "BASS", true, "samples/BASS/kick2.wav"},
        {"samples/DRUMS.kick3.wav", "BASS", true, "samples/BASS/kick3.wav"},
        {"samples/DRUMS.kick4.wav", "<none>", true, "samples/kick4.wav"},
        {"samples/DRUMS/kick5.wav", "drums", false, "samples/DRUMS/kick5.wav"},
        {"samples/DRUMS/kick6.wav", "<none>", true, "samples/DRUMS/kick6.wav"},
    };
    for (const Case& c : cases)
    {
        // Each file holds its own original path as content, so reading the destination proves the
        // right file arrived.
        Touch(UserPath() + "/" + c.from, c.from);
        AHardwareFile file = UserFile(c.from);
        EXPECT_EQ(file.SetCategory(c.category), c.moved) << c.from;
        EXPECT_EQ(file.GetRelativePath(), c.to) << c.from;
        EXPECT_EQ(ReadTextFile(UserPath() + "/" + c.to), c.from) << c.from;
        // The old location is checked only when the path actually changed.
        if (c.from != c.to)
        {
            EXPECT_FALSE(StorePaths::PathExists(UserPath() + "/" + c.from)) << c.from;
        }
    }

    // A file of the factory store is never moved.
    Touch(Factory() + "/samples/f.wav");
    AHardwareFile factory = FactoryFile("samples/f.wav");
    // Moving a factory file throws and leaves it in place.
    EXPECT_THROW(factory.SetCategory("DRUMS"), AFileException);
    EXPECT_TRUE(StorePaths::IsRegularFile(Factory() + "/samples/f.wav"));
    // A request that would change nothing returns false instead of throwing, even in the factory
    // store.
    EXPECT_FALSE(factory.SetCategory("<NONE>"));
}

TEST_F(AHardwareFileTest, ProbingCreatesNothingWritingMakesFoldersOutsideTheFactory)
{
    const AHardwareFile missing = UserFile("patterns/New/a.tnpt");
    EXPECT_FALSE(missing.Exists());
    // A missing file reports a unique name and a size of -1, and probing it creates no folder.
    EXPECT_TRUE(Manager().NameIsUnique(missing));
    EXPECT_EQ(missing.SizeInBytes(), -1);
    EXPECT_FALSE(StorePaths::PathExists(UserPath() + "/patterns/New"));

    // GetAbsolutePath creates the missing parent folders in the user store.
    missing.GetAbsolutePath();
    EXPECT_TRUE(StorePaths::IsFolder(UserPath() + "/patterns/New"));

    const AHardwareFile factory = FactoryFile("patterns/New/a.tnpt");
    EXPECT_FALSE(factory.Exists());
    // In the factory store the same call returns the path but creates nothing.
    EXPECT_EQ(factory.GetAbsolutePath(), Factory() + "/patterns/New/a.tnpt");
    EXPECT_FALSE(StorePaths::PathExists(Factory() + "/patterns"));

    // A folder is not a file.
    MakeFolder(UserPath() + "/samples/folder.wav");
    EXPECT_FALSE(UserFile("samples/folder.wav").Exists());
    EXPECT_FALSE(UserFile("").Exists());
}

TEST_F(AHardwareFileTest, CopyNeverOverwritesAndMoveKeepsTheSourceOnFailure)
{
    Touch(UserPath() + "/samples/a.wav", "first");
    Touch(UserPath() + "/samples/b.wav", "second");
    const AHardwareFile a = UserFile("samples/a.wav");
    const AHardwareFile b = UserFile("samples/b.wav");

    // Copying onto an existing file throws and leaves the destination's content as it was.
    EXPECT_THROW(a.CopyOnDisk(b), AFileException);
    EXPECT_EQ(ReadTextFile(UserPath() + "/samples/b.wav"), "second");

    // Copying into a missing folder creates it.
    a.CopyOnDisk(UserFile("samples/deeper/c.wav"));
    EXPECT_EQ(ReadTextFile(UserPath() + "/samples/deeper/c.wav"), "first");
    // Copying a file onto itself is accepted and keeps its content.
    a.CopyOnDisk(a);
    EXPECT_EQ(ReadTextFile(UserPath() + "/samples/a.wav"), "first");

    AHardwareFile moving = UserFile("samples/a.wav");
    // A failed move leaves the object's path and both files unchanged.
    EXPECT_THROW(moving.MoveOnDisk(b), AFileException);
    EXPECT_EQ(moving.GetRelativePath(), "samples/a.wav");
    EXPECT_EQ(ReadTextFile(UserPath() + "/samples/a.wav"), "first");
    EXPECT_EQ(ReadTextFile(UserPath() + "/samples/b.wav"), "second");

    // A successful move updates the object's path, here across folders.
    moving.MoveOnDisk(UserFile("songs/moved.wav"));
    EXPECT_EQ(moving.GetRelativePath(), "songs/moved.wav");
    EXPECT_EQ(ReadTextFile(UserPath() + "/songs/moved.wav"), "first");
    EXPECT_FALSE(StorePaths::PathExists(UserPath() + "/samples/a.wav"));

    // A copy of a read-only factory file is writable; nothing is written into the factory.
    Touch(Factory() + "/samples/f.wav", "factory");
    // The source is made read-only so the test can show the copy still gets owner write
    // permission.
    ASSERT_EQ(::chmod((Factory() + "/samples/f.wav").c_str(), 0444), 0);
    FactoryFile("samples/f.wav").CopyOnDisk(UserFile("samples/f.wav"));
    struct stat status {};
    ASSERT_EQ(::stat((UserPath() + "/samples/f.wav").c_str(), &status), 0);
    EXPECT_TRUE((status.st_mode & S_IWUSR) != 0);
    // Copying into the factory store and deleting from it both throw, and the factory is left as
    // it was.
    EXPECT_THROW(b.CopyOnDisk(FactoryFile("samples/b.wav")), AFileException);
    EXPECT_FALSE(StorePaths::PathExists(Factory() + "/samples/b.wav"));
    EXPECT_THROW(FactoryFile("samples/f.wav").DeleteOnDisk(), AFileException);
    EXPECT_TRUE(StorePaths::PathExists(Factory() + "/samples/f.wav"));

    b.DeleteOnDisk();
    EXPECT_FALSE(StorePaths::PathExists(UserPath() + "/samples/b.wav"));
    b.DeleteOnDisk();  // a missing file is no error
}

TEST_F(AHardwareFileTest, CopyAcrossStoresAndOntoAMissingStore)
{
    const AFilesystem card = MountCard("card1", "card-one");
    Touch(UserPath() + "/samples/a.wav", "content");
    AHardwareFile file = UserFile("samples/a.wav");
    // A move across stores also switches the object's filesystem to the destination.
    file.MoveOnDisk(AHardwareFile("samples/a.wav", card));
    EXPECT_EQ(file.GetFilesystem(), card);
    EXPECT_EQ(ReadTextFile(Media() + "/card1/samples/a.wav"), "content");

    // After the unmount is announced the store is unavailable: the file is neither present nor
    // existing, resolving it throws, and copying onto it throws.
    StoreTest::AnnounceUnmount(Media() + "/card1");
    EXPECT_FALSE(file.IsPresent());
    EXPECT_FALSE(file.Exists());
    EXPECT_THROW(file.GetAbsolutePath(), AFileException);
    EXPECT_THROW(UserFile("samples/x.wav").CopyOnDisk(file), AFileException);
    file.DeleteOnDisk();  // not registered: nothing happens, nothing is thrown
    // The data on the card itself is untouched.
    EXPECT_TRUE(StorePaths::PathExists(Media() + "/card1/samples/a.wav"));
}

TEST_F(AHardwareFileTest, NamesDifferingOnlyInCaseAreTwoFiles)
{
    Touch(UserPath() + "/samples/Kick.wav", "upper");
    Touch(UserPath() + "/samples/kick.wav", "lower");
    const AHardwareFile upper = UserFile("samples/Kick.wav");
    const AHardwareFile lower = UserFile("samples/kick.wav");
    EXPECT_EQ(upper, lower);  // the same name to the device
    // On disk the two spellings stay distinct files, and each resolves to its own exact name.
    EXPECT_EQ(ReadTextFile(upper.GetAbsolutePath()), "upper");
    EXPECT_EQ(ReadTextFile(lower.GetAbsolutePath()), "lower");

    // A rename that only changes the case renames on disk.
    Touch(UserPath() + "/samples/snare.wav", "snare");
    AHardwareFile snare = UserFile("samples/snare.wav");
    // A move that only changes case renames on disk even though source and destination compare
    // equal.
    snare.MoveOnDisk(UserFile("samples/Snare.wav"));
    EXPECT_EQ(snare.GetRelativePath(), "samples/Snare.wav");
    EXPECT_EQ(ReadTextFile(UserPath() + "/samples/Snare.wav"), "snare");
    EXPECT_FALSE(StorePaths::PathExists(UserPath() + "/samples/snare.wav"));
}

TEST_F(AHardwareFileTest, XmlReferencesRoundTrip)
{
    const AFilesystem card = MountCard("card1", "card-one");
    const AHardwareFile file("samples/Bass/sub.wav", card);

    TiXmlElement node("Sample");
    node << file;
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    node.Accept(&printer);
    // The store is written as its id and its name inside Filesystem, followed by FilePath.
    EXPECT_EQ(std::string(printer.CStr()),
              "<Sample><Filesystem><FilesystemId>card-one</FilesystemId><FilesystemName>card1</FilesystemName>"
              "</Filesystem><FilePath>samples/Bass/sub.wav</FilePath></Sample>");

    AHardwareFile read;
    // Reading resolves the store by id to the registered card, mount location included.
    node >> read;
    EXPECT_EQ(read, file);
    EXPECT_EQ(read.GetFilesystem().GetMountInfo(), Media() + "/card1");

    tinyxml2::XMLDocument document;
    // The same text parsed with tinyxml2 reads back through that library's element type to an
    // equal file.
    ASSERT_EQ(document.Parse(printer.CStr()), tinyxml2::XML_SUCCESS);
    AHardwareFile read2;
    *document.RootElement() >> read2;
    EXPECT_EQ(read2, file);

    // An unknown store reads as the factory store with the stored path.
    TiXmlElement unknown("Sample");
    // A store that is not registered falls back to the application data store and keeps the stored
    // path.
    unknown << AHardwareFile("songs/x.tnsn", AFilesystem("gone", "Gone", AFilesystem::MountInfo(), ""));
    AHardwareFile fallback;
    unknown >> fallback;
    EXPECT_EQ(fallback.GetFilesystem().GetId(), AHardwareFileManager::kApplicationDataFilesystemId);
    EXPECT_EQ(fallback.GetRelativePath(), "songs/x.tnsn");

    // By name: the registered store of that name, else the factory store.
    EXPECT_EQ(AHardwareFile("a.wav", std::string("card1")).GetFilesystem(), card);
    EXPECT_EQ(AHardwareFile("a.wav", std::string("nobody")).GetFilesystem().GetId(),
              AHardwareFileManager::kApplicationDataFilesystemId);
}

TEST_F(AHardwareFileTest, MissingFilesAndXmlDocuments)
{
    const AHardwareFile missing = UserFile("songs/missing.tnsn");
    testing::internal::CaptureStdout();
    // ThrowIfMissing prints the stream form plus " Is Missing" to stdout before throwing.
    EXPECT_THROW(missing.ThrowIfMissing(), AFileException);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " AHardwareFile: songs/missing.tnsn User Is Missing\n");

    Touch(UserPath() + "/songs/good.tnsn", "<SongData><Name>x</Name></SongData>");
    Touch(UserPath() + "/songs/bad.tnsn", "<SongData><Name>x</Na");
    TiXmlDocument good;
    UserFile("songs/good.tnsn").FileAsXmlDocument(good);
    ASSERT_NE(good.RootElement(), nullptr);
    EXPECT_STREQ(good.RootElement()->Value(), "SongData");
    TiXmlDocument bad;
    // Malformed XML leaves the document without a root, and no exception is expected here.
    UserFile("songs/bad.tnsn").FileAsXmlDocument(bad);
    EXPECT_EQ(bad.RootElement(), nullptr);
    // 35 is the byte length of the good file's text.
    EXPECT_EQ(UserFile("songs/good.tnsn").SizeInBytes(), 35);
}

// A store's files are what lies inside it: links out of it are not its files, FIFOs are not
// files at all, and neither is ever opened (a FIFO would hold the reader forever).
TEST_F(AHardwareFileTest, LinksOutOfTheStoreAndFifosAreNeverOpened)
{
    Touch(UserPath() + "/songs/real.tnsn", "<SongData/>");
    Touch(fHome / "shadow", "<SongData><Name>secret</Name></SongData>");
    // One link points to a file outside the store, one relative link stays inside it, and one
    // links to an outside folder so a path can pass through it.
    ASSERT_EQ(::symlink((fHome / "shadow").c_str(), (UserPath() + "/songs/s.tnsn").c_str()), 0);
    ASSERT_EQ(::symlink("real.tnsn", (UserPath() + "/songs/alias.tnsn").c_str()), 0);
    ASSERT_EQ(::symlink(fHome.Path().c_str(), (UserPath() + "/songs/home").c_str()), 0);
    ASSERT_TRUE(TestSupport::MakeFifo(UserPath() + "/songs/p.tnsn"));
    struct Case
    {
        const char* path;
        bool readable;
    };
    // Only the real file and the in-store alias may be read; the outside link, the path through
    // the linked folder, the FIFO and a missing name may not.
    const Case cases[] = {{"songs/real.tnsn", true},  {"songs/alias.tnsn", true},  {"songs/s.tnsn", false},
                          {"songs/home/shadow", false}, {"songs/p.tnsn", false}, {"songs/none.tnsn", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const AHardwareFile file = UserFile(c.path);
        bool exists = false;
        bool read = false;
        std::string data;
        std::string error;
        TiXmlDocument document;
        // Stdout is captured so messages from refused reads do not clutter the output.
        testing::internal::CaptureStdout();
        // The probes run through EndsWithoutWaitingOn with the FIFO's path, and the assertion
        // requires it to report true.
        ASSERT_TRUE(TestSupport::EndsWithoutWaitingOn(UserPath() + "/songs/p.tnsn", [&] {
            exists = file.Exists();
            read = file.ReadContents(data, 4096, error);
            // Refused files may throw from FileAsXmlDocument; only whether a root was parsed is
            // checked.
            try
            {
                file.FileAsXmlDocument(document);
            }
            catch (const AFileException&)
            {
            }
        }));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(exists, c.readable);
        EXPECT_EQ(read, c.readable) << error;
        EXPECT_EQ(document.RootElement() != nullptr, c.readable);
        // No case may leak the outside file's content, whatever its result.
        EXPECT_EQ(data.find("secret"), std::string::npos);
    }
}
}
