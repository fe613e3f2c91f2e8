/*
 * Tests AHardwareFileManager, which registers stores and maps paths onto them. Factory data and
 * its packs are registered at construction, the user store is made by Initialize or
 * SetUserDataPath, and volumes are added and dropped as mount messages arrive. Identity files are
 * read without writing into factory data or volumes, damaged ones are kept or refused and reported
 * once on the LCD, and scans stay inside their store. Tests use the fixture's Manager(), resetting
 * fManager to start it again, and StoreMessages to see what was broadcast. Path conversion, unique
 * names, well-known files and the clean-up of interrupted saves are covered too.
 */
#include "firmware/storage/AHardwareFileManager.h"

#include "FifoSupport.h"
#include "MessageCounter.h"
#include "StoreFixture.h"
#include "TempHome.h"
#include "base/errors/AFileException.h"
#include "base/files/AFilesystemMessage.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"
#include "base/files/StorePaths.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/screens/AScreenManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using StoreTest::AnnounceMount;
using StoreTest::AnnounceUnmount;
using StoreTest::Ids;
using StoreTest::MakeFolder;
using StoreTest::Touch;
using StoreTest::WriteIdentity;
using TestSupport::ReadTextFile;

// Records the stores announced by kMsgFilesystemListChanged, and whether each was registered
// when its message came.
class StoreMessages : public AListener
{
public:
    // Subscribes to both messages here and unsubscribes in the destructor, so no broadcast reaches
    // a destroyed recorder; the manager must outlive it.
    explicit StoreMessages(AHardwareFileManager& manager) : fManager(manager)
    {
        ABroadcaster::AddListenerForMessage(kMsgFilesystemListChanged, this);
        ABroadcaster::AddListenerForMessage(kMsgFileListChanged, this);
    }
    ~StoreMessages() override { ABroadcaster::RemoveListener(this); }

    // A list change adds its path to fPaths. A store message is recorded as "+id" or "-id" by
    // asking the manager whether the store is mounted at that moment, so the sign reflects the
    // manager's state rather than the message.
    void ListenerMessage(const MessageInfo& info) override
    {
        // The lock guards fEvents, which Events() copies under the same lock.
        std::lock_guard<std::mutex> lock(fLock);
        if (info.fId == kMsgFileListChanged)
        {
            AStringMessage path;
            // An ASSERT in a void function only returns from it, leaving this message unrecorded.
            ASSERT_TRUE(info.fEnvelope.GetMessage(path));
            fPaths.push_back(path.StringMessage());
            return;
        }
        AFilesystemMessage message;
        ASSERT_TRUE(info.fEnvelope.GetMessage(message));
        EXPECT_TRUE(message.Mounted());
        fEvents.push_back((fManager.FilesystemIsMounted(message.Filesystem()) ? "+" : "-") +
                          message.Filesystem().GetId());
    }

    // Returns a copy, so the caller can read it while the listener is still registered.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(fLock);
        return fEvents;
    }

    // Paths carried by kMsgFileListChanged, in arrival order.
    std::vector<std::string> fPaths;

private:
    AHardwareFileManager& fManager;
    std::mutex fLock;
    std::vector<std::string> fEvents;
};

class AHardwareFileManagerTest : public StoreTest::StoreFixture
{
};

// At construction the factory location is scanned for pack folders. Folders with an identity
// become stores, hidden folders and plain files do not, and the application data store is added.
TEST_F(AHardwareFileManagerTest, StartsWithTheFactoryStoreAndItsPacks)
{
    MakeFolder(FactoryLocation() + "/pack");
    WriteIdentity(FactoryLocation() + "/pack", "0-pack", "Pack", "PK", "icon.png");
    // A hidden folder with a valid identity is still passed over.
    MakeFolder(FactoryLocation() + "/.hidden");
    WriteIdentity(FactoryLocation() + "/.hidden", "1-hidden", "Hidden");
    Touch(FactoryLocation() + "/plain.txt");
    // A pack holding only the older identity file is read in place: factory data is never written.
    MakeFolder(FactoryLocation() + "/old");
    // The older, dot-named identity file, with no fsid.xml beside it.
    Touch(FactoryLocation() + "/old/.fsid.xml", StoreTest::IdentityText("2-old", "Old"));

    // false leaves Initialize uncalled, so only construction's work is seen.
    AHardwareFileManager& manager = Manager(false);
    EXPECT_FALSE(manager.IsInitialized());
    // Registered identifiers in set order; the application data store is listed with the packs.
    EXPECT_EQ(Ids(manager.GetFilesystems()),
              (std::vector<std::string>{"0-pack", "2-old", AHardwareFileManager::kApplicationDataFilesystemId}));
    EXPECT_FALSE(StorePaths::PathExists(FactoryLocation() + "/old/fsid.xml"));
    const AFilesystem pack = manager.FilesystemWithId("0-pack");
    EXPECT_EQ(pack.GetMountInfo(), FactoryLocation() + "/pack");
    EXPECT_EQ(pack.GetShortName(), "PK");
    EXPECT_TRUE(AHardwareFileManager::IsFactoryFilesystem(pack));
    // The application data store is mounted at Factory(), a folder apart from FactoryLocation(),
    // where the packs live.
    EXPECT_EQ(manager.GetApplicationDataFilesystem().GetMountInfo(), Factory());
    EXPECT_EQ(AHardwareFileManager::Current(), &manager);

    // Before Initialize the settings give defaults and there is no user store yet.
    EXPECT_FALSE(manager.FilesystemIsMounted(manager.GetUserFilesystem()));
    // Shutting down a manager that was never initialized leaves it uninitialized.
    manager.ShutDown();
    EXPECT_FALSE(manager.IsInitialized());
}

// Initialize is idempotent and announces the user store once.
TEST_F(AHardwareFileManagerTest, InitializeSetsUpTheUserStoreOnce)
{
    AHardwareFileManager& manager = Manager(false);
    StoreMessages messages(manager);
    // A second call sets nothing up again.
    manager.Initialize();
    manager.Initialize();
    EXPECT_TRUE(manager.IsInitialized());
    // The system settings name the same folder again at start-up: nothing is set up twice,
    // the identity file is not written again.
    struct stat before {};
    // The identity file's inode is taken before and after; the test expects it unchanged, so the
    // file was not replaced.
    ASSERT_EQ(::stat((UserPath() + "/fsid.xml").c_str(), &before), 0);
    // The trailing slash must not make the same folder look new.
    manager.SetUserDataPath(UserPath() + "/");
    struct stat after {};
    ASSERT_EQ(::stat((UserPath() + "/fsid.xml").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    // One "+" event only, for the user store.
    EXPECT_EQ(messages.Events(), (std::vector<std::string>{std::string("+") + AHardwareFileManager::kWritableFilesystemId}));

    const AFilesystem user = User();
    EXPECT_EQ(user.GetMountInfo(), UserPath());
    EXPECT_EQ(user.GetName(), "User");
    // Each standard folder is made in the user store.
    for (const char* folder : {"drumkits", "instruments", "temp", "effects", "patterns", "songs", "samples"})
        EXPECT_TRUE(StorePaths::IsFolder(UserPath() + "/" + folder)) << folder;
    EXPECT_EQ(manager.ReadFilesystemId(UserPath(), "").GetId(), AHardwareFileManager::kWritableFilesystemId);
    EXPECT_EQ(manager.UserDataPath(), UserPath());
    EXPECT_EQ(AHardwareFileManager::DefaultUserDataPath(), UserPath());
    // The temp path, unlike the others, ends with a slash.
    EXPECT_EQ(manager.UserTempPath(), UserPath() + "/temp/");
}

TEST_F(AHardwareFileManagerTest, UserStoreMovesAndRefusesAForeignFolder)
{
    AHardwareFileManager& manager = Manager();
    const std::string moved = fHome / "Music/Elsewhere/Tandor";
    // A folder not yet there is made and set up as the user store.
    manager.SetUserDataPath(moved);
    EXPECT_EQ(User().GetMountInfo(), moved);
    EXPECT_TRUE(StorePaths::IsFolder(moved + "/samples"));

    const std::string foreign = fHome / "Foreign";
    MakeFolder(foreign);
    // A folder whose identity names another store.
    WriteIdentity(foreign, "someone-else", "Other");
    try
    {
        manager.SetUserDataPath(foreign);
        FAIL() << "a folder of another store became the user store";
    }
    catch (const AFileException& e)
    {
        // The message names the user store that was looked for.
        EXPECT_THAT(e.what(), testing::EndsWith(std::string("Missing pack: User (") +
                                                AHardwareFileManager::kWritableFilesystemId + ")"));
    }
    // After the refusal there is no user store, though UserDataPath keeps the refused folder and
    // nothing was created in it.
    EXPECT_FALSE(manager.FilesystemIsMounted(manager.GetUserFilesystem()));
    EXPECT_EQ(manager.UserDataPath(), foreign);
    EXPECT_FALSE(StorePaths::PathExists(foreign + "/samples"));

    // The factory data can never become the user store.
    EXPECT_THROW(manager.SetUserDataPath(Factory()), AFileException);
    EXPECT_FALSE(StorePaths::PathExists(Factory() + "/samples"));
}

TEST_F(AHardwareFileManagerTest, IdentityFilesAreReadInPlaceAndParsedFromMemory)
{
    AHardwareFileManager& manager = Manager();
    const std::string card = Media() + "/card1";
    MakeFolder(card);
    const std::string identity = StoreTest::IdentityText("old-card", "Card", "SD1");
    // Only the older, dot-named identity file is on this card.
    Touch(card + "/.fsid.xml", identity);
    const AFilesystem read = manager.ReadFilesystemId(card, "dev");
    EXPECT_EQ(read.GetId(), "old-card");
    EXPECT_EQ(read.GetShortName(), "SD1");
    EXPECT_EQ(read.GetMountInfo(), card);
    EXPECT_FALSE(StorePaths::PathExists(card + "/fsid.xml")) << "a volume is never written when it is read";

    struct Case
    {
        std::string text;
        std::string id;
    };
    // A well-formed identity without FilesystemId gives the empty identifier; another root
    // element, unfinished XML or empty text gives the invalid one.
    const std::vector<Case> cases = {
        {StoreTest::IdentityText("a", "A"), "a"},
        {"<FilesystemIdentity><FilesystemName>No id</FilesystemName></FilesystemIdentity>", ""},
        {"<Other><FilesystemId>x</FilesystemId></Other>", AFilesystem::kInvalidFilesystemId},
        {"<FilesystemIdentity><FilesystemId>half", AFilesystem::kInvalidFilesystemId},
        {"", AFilesystem::kInvalidFilesystemId},
        {std::string("<FilesystemIdentity><FilesystemId>") + '\xC9', AFilesystem::kInvalidFilesystemId},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AHardwareFileManager::ParseFilesystemId(c.text.data(), c.text.size()).GetId(), c.id) << c.text;

    // Written identities read back the same.
    const std::string store = fHome / "Written";
    MakeFolder(store);
    AFilesystem written("w-id", "Written", AFilesystem::MountInfo(), "icon.png");
    written.SetShortName("WR");
    // A written identity carries short name and icon and reads back whole.
    ASSERT_TRUE(manager.WriteFilesystemId(written, store));
    const AFilesystem back = manager.ReadFilesystemId(store, "");
    EXPECT_EQ(back.GetId(), "w-id");
    EXPECT_EQ(back.GetShortName(), "WR");
    EXPECT_EQ(back.GetLocationImagePath(), "icon.png");
    // Writing into factory data is refused and leaves no file there.
    EXPECT_FALSE(manager.WriteFilesystemId(written, Factory()));
    EXPECT_FALSE(StorePaths::PathExists(Factory() + "/fsid.xml"));
}

// The notes on the LCD, top first; each is answered (and deletes itself).
std::vector<std::string> TakeNotes()
{
    // Each answered note leaves the stack, so the loop stops at the first top screen that is not a
    // confirmation, or at none.
    std::vector<std::string> notes;
    while (auto* notice = dynamic_cast<AConfirmationScreen*>(AScreenManager::Installed()->TopScreen()))
    {
        // The message is copied before End(), which deletes the screen.
        notes.push_back(notice->Message());
        notice->End();
    }
    return notes;
}

// The user store's identity file damaged: kept beside it as "fsid.xml.bad" and said once,
// and the identity written again. One that still names another store leaves the folder
// alone, as an intact one does.
TEST_F(AHardwareFileManagerTest, ADamagedUserStoreIdentityIsKeptAsBadAndSaidOnce)
{
    const std::string user = AHardwareFileManager::kWritableFilesystemId;
    struct Case
    {
        const char* what;
        std::string text;
        bool used;  // the folder becomes the user store
    };
    // Text that still names the user store, or names no store at all, lets the folder become the
    // user store; only text naming another store keeps it out.
    const Case cases[] = {
        {"cut short, its identifier legible",
         "<FilesystemIdentity><FilesystemId>" + user + "</FilesystemId><FilesystemName>Us", true},
        {"garbage", std::string("\x01\x7F<<not xml"), true},
        {"empty", "", true},
        {"another document", "<Other><FilesystemId>" + user + "</FilesystemId></Other>", true},
        {"cut short, naming another store", "<FilesystemIdentity><FilesystemId>someone-else</FilesystemId><Fi",
         false},
    };
    const std::string identity = UserPath() + "/fsid.xml";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Dropping the manager and clearing old notes makes each case start afresh.
        fManager.reset();
        TakeNotes();
        // The whole user folder goes, so only this case's identity file is there.
        std::filesystem::remove_all(UserPath());
        Touch(identity, c.text);

        // Building the manager reads the identity; a damaged one is expected to give exactly one
        // note.
        AHardwareFileManager& manager = Manager();
        const std::vector<std::string> notes = TakeNotes();
        EXPECT_EQ(manager.FilesystemIsMounted(manager.GetUserFilesystem()), c.used);
        // A foreign identifier leaves the file as it was, with no .bad copy.
        if (!c.used)
        {
            EXPECT_EQ(ReadTextFile(identity), c.text);
            EXPECT_FALSE(StorePaths::PathExists(identity + ".bad"));
            continue;
        }
        // The damaged text is kept byte for byte in fsid.xml.bad.
        EXPECT_TRUE(ReadTextFile(identity + ".bad") == c.text);
        AHardwareFileManager::IdentityRead read;
        // The identity was written again and now reads without damage.
        EXPECT_EQ(manager.ReadFilesystemId(UserPath(), "", &read).GetId(), user);
        EXPECT_FALSE(read.fDamaged);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_THAT(notes[0], testing::StartsWith("The identity file of the store User could not be read ("));
        EXPECT_THAT(notes[0], testing::EndsWith("It was kept as fsid.xml.bad and is written again."));

        // The next start finds the identity whole: not a word.
        fManager.reset();
        Manager();
        EXPECT_TRUE(TakeNotes().empty());
        EXPECT_TRUE(ReadTextFile(identity + ".bad") == c.text);
        EXPECT_FALSE(StorePaths::PathExists(identity + ".bad-2"));
    }
}

// A volume whose identity file is damaged is read in place, never written. An identifier
// still legible in its text keeps the store, so references into it resolve; either way it is
// said once.
TEST_F(AHardwareFileManagerTest, AVolumeWithADamagedIdentityKeepsTheIdentityItStillNames)
{
    AHardwareFileManager& manager = Manager();
    // Notes from start-up are cleared, so only the mounts' notes are counted.
    TakeNotes();
    const std::string one = Media() + "/card1";
    const std::string two = Media() + "/card2";
    // Cut short after the identifier and name; the spaces round the identifier are trimmed when it
    // is scanned.
    const std::string legible = "<FilesystemIdentity><FilesystemId> card-one </FilesystemId>"
                                "<FilesystemName>Card One</FilesystemName><ShortName>C1</Sho";
    // Cut inside the identifier, so nothing legible remains.
    const std::string illegible = "<FilesystemIdentity><FilesystemId>card-two";
    Touch(one + "/fsid.xml", legible);
    Touch(one + "/drumkits/Mine.tndk", "kit");
    Touch(two + "/fsid.xml", illegible);
    // Two rounds: the notes come on the first mount only, not when the same volumes return.
    for (int mount = 0; mount < 2; ++mount)
    {
        AnnounceMount(one);
        AnnounceMount(two);
        const std::vector<std::string> notes = TakeNotes();
        if (mount == 0)
        {
            EXPECT_THAT(notes, testing::UnorderedElementsAre(
                                   testing::AllOf(testing::StartsWith("The identity file in card1 could not be read ("),
                                                  testing::EndsWith("The store keeps the identity it still names.")),
                                   testing::AllOf(testing::StartsWith("The identity file in card2 could not be read ("),
                                                  testing::EndsWith("The folder is not used as a store."))));
        }
        else
        {
            EXPECT_TRUE(notes.empty()) << notes.size();
        }
        // card-one is registered under the trimmed identifier with its legible name, while card2
        // is no store.
        const AFilesystem card = manager.FilesystemWithId("card-one");
        EXPECT_EQ(card.GetMountInfo(), one);
        EXPECT_EQ(card.GetName(), "Card One");
        EXPECT_THAT(Ids(manager.GetFilesystems()), testing::Not(testing::Contains("card-two")));

        // A kit reference into the store, as a pattern keeps one, finds its file.
        TiXmlElement reference("Kit");
        // The reference carries only the store's identifier; reading it back finds the registered
        // store and its mount path.
        reference << AHardwareFile("drumkits/Mine.tndk", AFilesystem("card-one", "Card One", AFilesystem::MountInfo(), ""));
        AHardwareFile kit;
        reference >> kit;
        EXPECT_EQ(kit.GetAbsolutePath(), one + "/drumkits/Mine.tndk");
        EXPECT_TRUE(kit.Exists());

        // Both are unmounted so the next round mounts them anew.
        AnnounceUnmount(one);
        AnnounceUnmount(two);
    }
    // Neither volume was written: both identity texts are unchanged and no .bad copies exist.
    EXPECT_EQ(ReadTextFile(one + "/fsid.xml"), legible);
    EXPECT_EQ(ReadTextFile(two + "/fsid.xml"), illegible);
    EXPECT_FALSE(StorePaths::PathExists(one + "/fsid.xml.bad"));
    EXPECT_FALSE(StorePaths::PathExists(two + "/fsid.xml.bad"));
}

// The scan of damaged identity text: the identifier and name between their tags, trimmed,
// of bounded length and plain characters; anything else is not legible.
TEST(AHardwareFileManagerScan, ReadsOnlyAPlainIdentifierBetweenItsTags)
{
    // An identifier of exactly kMaxScannedLength characters is accepted, and one more character
    // makes it refused.
    const std::string longId(AHardwareFileManager::kMaxScannedLength, 'x');
    // Surrounding white space is trimmed; inner spaces, entities, tags, blank or unterminated text
    // and a wrong tag all give the invalid identifier. A name whose closing tag is cut off gives
    // an empty name.
    const struct
    {
        std::string text;
        std::string id;
        std::string name;
    } cases[] = {
        {"<FilesystemId>abc</FilesystemId><FilesystemName>A B</FilesystemName", "abc", ""},
        {"garbage<FilesystemId>\n abc-1\t</FilesystemId>\x01<FilesystemName> A B </FilesystemName>", "abc-1", "A B"},
        {"<FilesystemId>" + longId + "</FilesystemId>", longId, ""},
        {"<FilesystemId>" + longId + "y</FilesystemId>", AFilesystem::kInvalidFilesystemId, ""},
        {"<FilesystemId>a b</FilesystemId>", AFilesystem::kInvalidFilesystemId, ""},
        {"<FilesystemId>a&amp;b</FilesystemId>", AFilesystem::kInvalidFilesystemId, ""},
        {"<FilesystemId>a<b/></FilesystemId>", AFilesystem::kInvalidFilesystemId, ""},
        {std::string("<FilesystemId>a\xC9</FilesystemId>"), AFilesystem::kInvalidFilesystemId, ""},
        {"<FilesystemId>  </FilesystemId>", AFilesystem::kInvalidFilesystemId, ""},
        {"<FilesystemId>abc", AFilesystem::kInvalidFilesystemId, ""},
        {"<FilesystemIdentity>abc</FilesystemIdentity>", AFilesystem::kInvalidFilesystemId, ""},
        {"", AFilesystem::kInvalidFilesystemId, ""},
        // The identifier that stands for no store gives none, and no name either.
        {std::string("<FilesystemId>") + AFilesystem::kInvalidFilesystemId +
             "</FilesystemId><FilesystemName>User</FilesystemName>",
         AFilesystem::kInvalidFilesystemId, ""},
    };
    for (const auto& c : cases)
    {
        // The scan sees only a buffer and a length, so no mount path is set.
        const AFilesystem found = AHardwareFileManager::ScanFilesystemId(c.text.data(), c.text.size());
        EXPECT_EQ(found.GetId(), c.id) << c.text;
        EXPECT_EQ(found.GetName(), c.name) << c.text;
        EXPECT_TRUE(found.GetMountInfo().empty());
    }
}

// Sticks that hold links: nothing is copied, written or registered from outside the volume.
TEST_F(AHardwareFileManagerTest, HostileSticksAreReadInPlaceAndConfined)
{
    AHardwareFileManager& manager = Manager();
    const std::string secret = fHome / "secret/id_rsa";
    // An identity file outside the stick, reachable only through a link named like the older
    // identity file.
    Touch(secret, StoreTest::IdentityText("stolen", "Key"));
    const std::string elsewhere = fHome / "elsewhere";
    WriteIdentity(elsewhere, "elsewhere-id", "Elsewhere");
    const std::string stick = Media() + "/usb";
    MakeFolder(stick + "/x");
    // x/.fsid.xml links to a file outside the stick, and y links to a store folder outside it.
    ASSERT_EQ(::symlink(secret.c_str(), (stick + "/x/.fsid.xml").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (stick + "/y").c_str()), 0);
    MakeFolder(stick + "/z");
    // z/fsid.xml is a FIFO: opening it for reading would wait for a writer.
    ASSERT_TRUE(TestSupport::MakeFifo(stick + "/z/fsid.xml"));
    // An identity padded past 70 KiB, expected to be refused for its size.
    Touch(stick + "/big/fsid.xml", StoreTest::IdentityText("big", "Big") + std::string(70 * 1024, ' '));
    Touch(stick + "/good/.fsid.xml", StoreTest::IdentityText("good", "Good"));

    // The mount must finish without waiting on the FIFO.
    ASSERT_TRUE(TestSupport::EndsWithoutWaitingOn(stick + "/z/fsid.xml", [&] { AnnounceMount(stick); }));

    std::set<AFilesystem> all;
    manager.GetAllFilesystems(all);
    const std::vector<std::string> ids = Ids(all);
    // Only the plain pack inside the stick is registered; the linked identities and the padded one
    // are not.
    EXPECT_THAT(ids, testing::Contains("good"));
    for (const char* refused : {"stolen", "elsewhere-id", "big"})
        EXPECT_THAT(ids, testing::Not(testing::Contains(refused)));
    // Nothing was written: no fsid.xml beside the old file, and the linked folder got no standard
    // folders.
    EXPECT_FALSE(StorePaths::PathExists(stick + "/x/fsid.xml"));
    EXPECT_FALSE(StorePaths::PathExists(stick + "/good/fsid.xml"));
    EXPECT_FALSE(StorePaths::PathExists(elsewhere + "/samples"));
}

// A folder link inside a store is never walked out of it (a link to "/" once made the scan
// walk the whole file system); links that stay inside are followed.
TEST_F(AHardwareFileManagerTest, ScansNeverFollowALinkOutOfTheirStore)
{
    Manager();
    Touch(UserPath() + "/drumkits/Mine.tndk");
    Touch(fHome / "outside/Stolen.tndk");
    Touch(fHome / "outside.tndk");
    // Links to "/" and to a folder outside the store, a link to a file outside it, and a relative
    // link to a file inside.
    ASSERT_EQ(::symlink("/", (UserPath() + "/drumkits/r").c_str()), 0);
    ASSERT_EQ(::symlink((fHome / "outside").c_str(), (UserPath() + "/drumkits/o").c_str()), 0);
    ASSERT_EQ(::symlink((fHome / "outside.tndk").c_str(), (UserPath() + "/drumkits/Link.tndk").c_str()), 0);
    ASSERT_EQ(::symlink("Mine.tndk", (UserPath() + "/drumkits/Alias.tndk").c_str()), 0);
    // Only the real file and the link that resolves inside the store are found.
    const std::vector<std::string> expected = {"drumkits/Alias.tndk", "drumkits/Mine.tndk"};
    // The skin-style walk over every store, and the browse lists.
    std::vector<AHardwareFile> files;
    auto out = std::back_inserter(files);
    Manager().IterateAllFilesystems(out, "/drumkits", "tndk");
    std::vector<std::string> names;
    for (const AHardwareFile& file : files)
        if (file.GetFilesystem() == User())
            names.push_back(file.GetRelativePath());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);

    // The kit list must agree with the walk.
    std::unique_ptr<AFileList::AContext> kits(Manager().GetKitList());
    names.clear();
    for (const AHardwareFile& file : kits->GetListSubset(0, 1000))
        if (file.GetFilesystem() == User())
            names.push_back(file.GetRelativePath());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
}

// A kill during a save leaves "<file>.saving-XXXXXX" beside the file; listing the folder
// removes those of the kinds listed once they are old, and nothing the user made.
TEST_F(AHardwareFileManagerTest, ListingAFolderRemovesLeftOversOfInterruptedSaves)
{
    Manager();
    const std::string user = UserPath();
    // Each ends in ".saving-" and six letters or digits, is of a listed kind and may sit at any
    // depth below its folder.
    const std::vector<std::string> stale = {"/patterns/Groove.tnpt.saving-a1B2c3", "/patterns/sub/Deep.tnpt.saving-ZZ99zz",
                                            "/songs/Set.tnsn.saving-Q3x9Zk", "/drumkits/Kit.tndk.saving-k1T000",
                                            "/effects/delay/Echo.tnep.saving-e1E2e3"};
    // Kept: the real file, a left-over of a kind not listed, suffixes too short or holding other
    // characters, a name going on past the suffix, and a fresh one.
    const std::vector<std::string> kept = {"/patterns/Groove.tnpt", "/patterns/Notes.txt.saving-a1B2c3",
                                           "/patterns/Groove.tnpt.saving-abc", "/patterns/Groove.tnpt.saving-ab.d_f",
                                           "/songs/Set.tnsn.saving-a1B2c3.bak", "/patterns/Fresh.tnpt.saving-n0w000"};
    // Access and modification times an hour back, so the left-overs count as old.
    const struct timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    for (const std::string& name : stale)
    {
        Touch(user + name, "half");
        ASSERT_EQ(::utimensat(AT_FDCWD, (user + name).c_str(), old, 0), 0) << name;
    }
    for (const std::string& name : kept)
    {
        Touch(user + name, "mine");
        // Only Fresh keeps the current time and so counts as new.
        if (name.find("Fresh") == std::string::npos)
        {
            ASSERT_EQ(::utimensat(AT_FDCWD, (user + name).c_str(), old, 0), 0) << name;
        }
    }
    // A link named like a left-over is no file of ours.
    ASSERT_EQ(::symlink((user + "/patterns/Groove.tnpt").c_str(), (user + "/patterns/Alias.tnpt.saving-L1nk00").c_str()), 0);

    // Fetching these lists lists their folders, which is when the left-overs are removed.
    std::unique_ptr<AFileList::AContext> patterns(Manager().GetPatternList());
    std::unique_ptr<AFileList::AContext> songs(Manager().GetSongList());
    std::unique_ptr<AFileList::AContext> kits(Manager().GetKitList());
    std::unique_ptr<AFileList::AContext> presets(Manager().EffectPresetNameList("delay"));
    for (const std::string& name : stale)
        EXPECT_NE(::access((user + name).c_str(), F_OK), 0) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(::access((user + name).c_str(), F_OK), 0) << name;
    struct stat status {};
    // lstat looks at the link itself, which is still there.
    EXPECT_EQ(::lstat((user + "/patterns/Alias.tnpt.saving-L1nk00").c_str(), &status), 0);
    // Left-overs are never listed.
    for (const AHardwareFile& file : patterns->GetListSubset(0, 1000))
        EXPECT_EQ(file.GetRelativePath().find(".saving-"), std::string::npos) << file.GetRelativePath();
}

TEST_F(AHardwareFileManagerTest, CardFoldersAppearAndVanishWithTheMountMessages)
{
    AHardwareFileManager& manager = Manager();
    StoreMessages messages(manager);

    // A volume whose top and one sub-folder are stores, a hidden folder and a plain file.
    const std::string volume = Media();
    // Identities at the volume's top and in card1, card10 and a hidden folder; the empty folder
    // and notes.txt hold none.
    WriteIdentity(volume, "vol-top", "Volume");
    WriteIdentity(volume + "/card1", "card-one", "SD1");
    WriteIdentity(volume + "/card10", "card-ten", "SD10");
    WriteIdentity(volume + "/.hidden", "hidden", "Hidden");
    MakeFolder(volume + "/empty");
    Touch(volume + "/notes.txt");
    AnnounceMount(volume);

    std::vector<std::string> events = messages.Events();
    std::sort(events.begin(), events.end());
    // The top and both cards become stores; the hidden folder and the rest do not.
    EXPECT_EQ(events, (std::vector<std::string>{"+card-one", "+card-ten", "+vol-top"}));
    EXPECT_TRUE(manager.FilesystemIsMounted(manager.FilesystemWithId("card-one")));
    EXPECT_FALSE(manager.FilesystemIsMounted(AFilesystem("hidden", "", AFilesystem::MountInfo(), "")));
    EXPECT_EQ(manager.GetFilesystemFromMountPoint(volume + "/card1").GetId(), "card-one");
    // A folder that holds no store makes GetFilesystemFromMountPoint throw.
    EXPECT_THROW(manager.GetFilesystemFromMountPoint(volume + "/empty"), AFileException);

    // The same volume again, or another carrying a registered identifier, adds nothing.
    const std::string copy = fRoot / "media/Copy";
    // A second volume carrying card-one's identifier.
    WriteIdentity(copy, "card-one", "Copy");
    AnnounceMount(volume);
    AnnounceMount(copy);
    // No new event: the repeated mount and the copied identifier add nothing, and card-one stays
    // at its first mount.
    EXPECT_EQ(messages.Events().size(), 3u);
    EXPECT_EQ(manager.FilesystemWithId("card-one").GetMountInfo(), volume + "/card1");

    // card1 goes: card10 beside it stays.
    AnnounceUnmount(volume + "/card1");
    EXPECT_EQ(messages.Events().back(), "-card-one");
    EXPECT_TRUE(manager.FilesystemIsMounted(manager.FilesystemWithId("card-ten")));
    // FindFilesystemAtMountPoint answers the invalid store for a path with no store instead of
    // throwing.
    EXPECT_EQ(manager.FindFilesystemAtMountPoint(volume + "/card1").GetId(), AFilesystem::kInvalidFilesystemId);

    // A volume named like the media folder plus a suffix is not inside it.
    const std::string beside = Media() + "2";
    WriteIdentity(beside, "beside", "Beside");
    AnnounceMount(beside);
    // Unmounting the media folder drops each store below it, with one event each.
    AnnounceUnmount(Media());
    EXPECT_TRUE(manager.FilesystemIsMounted(manager.FilesystemWithId("beside")));
    EXPECT_FALSE(manager.FilesystemIsMounted(AFilesystem("vol-top", "", AFilesystem::MountInfo(), "")));
    EXPECT_FALSE(manager.FilesystemIsMounted(AFilesystem("card-ten", "", AFilesystem::MountInfo(), "")));
    events = messages.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "-vol-top"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "-card-ten"), 1);

    // Every store change is also announced by its path.
    EXPECT_NE(std::find(messages.fPaths.begin(), messages.fPaths.end(), volume + "/card1"), messages.fPaths.end());

    // Nothing mounted there: nothing happens.
    const size_t before = messages.Events().size();
    AnnounceUnmount(fRoot / "media/nothing");
    EXPECT_EQ(messages.Events().size(), before);

    // A mount message of the wrong type is a programming error.
    EXPECT_THROW(ABroadcaster::BroadcastMessage(kMsgMountAppeared, AEnvelope(new AIntMessage(1))),
                 AImplementationException);
}

TEST_F(AHardwareFileManagerTest, WritableStoresAndLookups)
{
    AHardwareFileManager& manager = Manager();
    MountCard("card1", "card-one");
    MakeFolder(FactoryLocation() + "/pack");
    WriteIdentity(FactoryLocation() + "/pack", "0-pack", "Pack");
    // Announcing the factory location registers the pack written after start-up.
    AnnounceMount(FactoryLocation());

    std::set<AFilesystem> writable;
    manager.GetAllWritableFilesystems(writable);
    std::vector<std::string> ids = Ids(writable);
    // Only the card and the user store are writable; the factory pack and application data are
    // not.
    EXPECT_EQ(ids, (std::vector<std::string>{"card-one", AHardwareFileManager::kWritableFilesystemId}));

    std::set<AFilesystem> all;
    manager.GetAllFilesystems(all);
    // The application data store, the user store, the card and the pack.
    EXPECT_EQ(all.size(), 4u);
    // An unknown identifier or name falls back to the application data store.
    EXPECT_EQ(manager.FilesystemWithId("nobody").GetId(), AHardwareFileManager::kApplicationDataFilesystemId);
    EXPECT_EQ(manager.FilesystemNamed("nobody").GetId(), AHardwareFileManager::kApplicationDataFilesystemId);
    // A lookup by name finds card-one under the name card1.
    EXPECT_EQ(manager.FilesystemNamed("card1").GetId(), "card-one");
    EXPECT_EQ(manager.GetAbsoluteFilesystemPath(AFilesystem("card-one", "", AFilesystem::MountInfo(), "")),
              Media() + "/card1");
    try
    {
        // An unregistered store has no path, and the exception names it by name and identifier.
        manager.GetAbsoluteFilesystemPath(AFilesystem("gone", "Gone Pack", AFilesystem::MountInfo(), ""));
        FAIL();
    }
    catch (const AFileException& e)
    {
        EXPECT_THAT(e.what(), testing::EndsWith("Missing pack: Gone Pack (gone)"));
    }
    // Standard folder names compare with case, and "effects" is not one of them.
    EXPECT_TRUE(AHardwareFileManager::IsStandardDirectory("samples"));
    EXPECT_FALSE(AHardwareFileManager::IsStandardDirectory("Samples"));
    EXPECT_FALSE(AHardwareFileManager::IsStandardDirectory("effects"));
}

TEST_F(AHardwareFileManagerTest, PathsBecomeFilesOfTheStoreThatHoldsThem)
{
    AHardwareFileManager& manager = Manager();
    const AFilesystem card1 = MountCard("card1", "card-one");
    const AFilesystem card10 = MountCard("card10", "card-ten");
    // A pack folder inside card1, registered as its own store by the second announce.
    WriteIdentity(Media() + "/card1/pack", "inner-pack", "Inner");
    AnnounceMount(Media() + "/card1");

    struct Case
    {
        std::string path;
        std::string id;
        std::string relative;
    };
    // The store holding the path most closely wins, so the inner pack beats card1, and "..", "."
    // and doubled slashes are resolved first. Paths outside every store, relative paths, card100
    // (which only shares card1's text) and a bare mount point give the invalid store with an empty
    // relative path.
    const std::vector<Case> cases = {
        {UserPath() + "/samples/kick.wav", AHardwareFileManager::kWritableFilesystemId, "samples/kick.wav"},
        {Media() + "/card1/songs/a.tnsn", "card-one", "songs/a.tnsn"},
        {Media() + "/card10/songs/a.tnsn", "card-ten", "songs/a.tnsn"},
        {Media() + "/card1/pack/samples/x.wav", "inner-pack", "samples/x.wav"},
        {Media() + "/card10/../card1/songs/b.tnsn", "card-one", "songs/b.tnsn"},
        {UserPath() + "//samples/./kick.wav", AHardwareFileManager::kWritableFilesystemId, "samples/kick.wav"},
        {Media() + "/card1/../../../outside.wav", "", ""},
        {"/etc/passwd", "", ""},
        {"samples/relative.wav", "", ""},
        {Media() + "/card100/a.wav", "", ""},
        {Media() + "/card1", "", ""},
    };
    for (const Case& c : cases)
    {
        const AHardwareFile file = manager.ConvertPathToAHardwareFile(c.path);
        if (c.id.empty())
        {
            EXPECT_EQ(file.GetFilesystem(), AFilesystem::kInvalidFilesystem) << c.path;
            EXPECT_TRUE(file.GetRelativePath().empty()) << c.path;
        }
        else
        {
            EXPECT_EQ(file.GetFilesystem().GetId(), c.id) << c.path;
            EXPECT_EQ(file.GetRelativePath(), c.relative) << c.path;
        }
    }
}

TEST_F(AHardwareFileManagerTest, UniqueNamesAvoidEveryClash)
{
    AHardwareFileManager& manager = Manager();
    struct Case
    {
        std::string file;
        std::string separator;
        std::vector<std::string> existing;
        std::string unique;
    };
    // The separator goes before the extension, and a counter from 2 follows while names are taken:
    // Kick.wav gives Kick_copy.wav, then Kick_copy2.wav and Kick_copy3.wav. A folder counts as
    // taken, and the check respects case, so KICK_copy.wav does not block kick_copy.wav.
    const std::vector<Case> cases = {
        {"samples/Kick.wav", "_copy", {}, "samples/Kick_copy.wav"},
        {"samples/Kick.wav", "_copy", {"samples/Kick_copy.wav"}, "samples/Kick_copy2.wav"},
        {"samples/Kick.wav", "_copy", {"samples/Kick_copy.wav", "samples/Kick_copy2.wav"}, "samples/Kick_copy3.wav"},
        {"samples/Kick_copy.wav", "_copy", {"samples/Kick_copy.wav"}, "samples/Kick_copy2.wav"},
        {"samples/Kick_copy2.wav", "_copy", {"samples/Kick_copy.wav", "samples/Kick_copy2.wav"}, "samples/Kick_copy3.wav"},
        {"samples/Kick_copy12.wav", "_copy", {}, "samples/Kick_copy12_copy.wav"},
        {"samples/Song.wav", "", {}, "samples/Song.wav"},
        {"samples/Song.wav", "", {"samples/Song.wav"}, "samples/Song2.wav"},
        {"samples/Song.wav", "", {"samples/Song.wav", "samples/Song2.wav"}, "samples/Song3.wav"},
        {"samples/Loop.wav", "_copy", {"samples/Loop_copy.wav/"}, "samples/Loop_copy2.wav"},  // a folder clashes too
        {"samples/noext", "_copy", {}, "samples/noext_copy."},
        {"top.tnpt", "_copy", {}, "top_copy.tnpt"},
        {"samples/kick.wav", "_copy", {"samples/KICK_copy.wav"}, "samples/kick_copy.wav"},
    };
    int round = 0;
    for (const Case& c : cases)
    {
        // Each case gets its own folder, so files made for one case cannot clash with another's.
        const std::string folder = UserPath() + "/round" + std::to_string(++round);
        for (const std::string& existing : c.existing)
        {
            // A trailing slash in the table asks for a folder, not a file.
            if (existing.back() == '/')
                MakeFolder(folder + "/" + existing);
            else
                Touch(folder + "/" + existing);
        }
        const AHardwareFile file("round" + std::to_string(round) + "/" + c.file, User());
        const AHardwareFile unique = manager.CreateUniqueName(file, c.separator);
        EXPECT_EQ(unique.GetRelativePath(), "round" + std::to_string(round) + "/" + c.unique) << c.file;
        EXPECT_EQ(unique.GetFilesystem(), User());
    }

    EXPECT_EQ(manager.CreateUniqueName(AHardwareFile("top.tnpt", User()), "_copy").GetRelativePath(), "top_copy.tnpt");
    // An export goes to samples as EXPORT.<name>.wav; once that is taken the counter joins the
    // name, giving EXPORT.Beat12.wav.
    EXPECT_EQ(manager.GetExportLocation("Beat1").GetRelativePath(), "samples/EXPORT.Beat1.wav");
    Touch(UserPath() + "/samples/EXPORT.Beat1.wav");
    EXPECT_EQ(manager.GetExportLocation("Beat1").GetRelativePath(), "samples/EXPORT.Beat12.wav");
    EXPECT_FALSE(manager.NameIsUnique(AHardwareFile("samples/EXPORT.Beat1.wav", User())));
    // Asking about a store that is not registered throws.
    EXPECT_THROW(manager.NameIsUnique(AHardwareFile("a.wav", AFilesystem("gone", "", AFilesystem::MountInfo(), ""))),
                 AFileException);
}

TEST_F(AHardwareFileManagerTest, WellKnownFiles)
{
    AHardwareFileManager& manager = Manager();
    struct Case
    {
        AHardwareFile file;
        std::string store;
        std::string path;
    };
    const std::string factory = AHardwareFileManager::kApplicationDataFilesystemId;
    const std::string user = AHardwareFileManager::kWritableFilesystemId;
    // Templates and fixed files come from the factory store, while scratch files live under the
    // user store's temp folder.
    const std::vector<Case> cases = {
        {manager.GetDefaultSong(), factory, "DefaultSong.d2song"},
        {manager.GetMetronomeSampleFile(), factory, "click.wav"},
        {manager.GetEmptySample(), factory, "emptySample.wav"},
        {manager.GetNewSample(), factory, "samples/NewSample.wav"},
        {manager.GetUndoSample(), user, "temp/undo.wav"},
        {manager.GetTempRecordingFile(), user, "temp/TempRecordingFile.wav"},
        {manager.GetBackupSample(), user, "temp/backup.wav"},
        {manager.GetNewPattern(), factory, "patterns/NewPattern.tnpt"},
        {manager.GetNewKit(), factory, "drumkits/NewKit.tndk"},
        {manager.GetNewInstrument(), factory, "instruments/NewInst.tndk"},
        {manager.GetNewSong(), factory, "songs/NewSong.tnsn"},
        {manager.GetNewEffectPreset("reverb"), factory, "effects/reverb/NewEffectPreset.tnep"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.file.GetFilesystem().GetId(), c.store) << c.path;
        EXPECT_EQ(c.file.GetRelativePath(), c.path);
    }
    // The factory store is never written: a missing template stays missing.
    EXPECT_FALSE(manager.GetNewPattern().Exists());
    EXPECT_FALSE(StorePaths::PathExists(Factory() + "/patterns"));
    const AFilesystem user2 = User();
    // The static helpers build folder paths from a store's mount path; the card and USB mount
    // points sit under the media folder.
    EXPECT_EQ(AHardwareFileManager::SamplePathForFilesystem(user2), UserPath() + "/samples");
    EXPECT_EQ(AHardwareFileManager::SkinPathForFilesystem(user2), UserPath() + "/skins");
    EXPECT_EQ(AHardwareFileManager::CardOneMountPoint(), Media() + "/card1");
    EXPECT_EQ(AHardwareFileManager::CardTwoMountPoint(), Media() + "/card2");
    EXPECT_EQ(AHardwareFileManager::UsbMountPoint(), Media() + "/usb");
}

TEST_F(AHardwareFileManagerTest, SkinsAreCollectedFromEveryStore)
{
    AHardwareFileManager& manager = Manager();
    MountCard("card1", "card-one");
    Touch(UserPath() + "/skins/a.png");
    Touch(UserPath() + "/skins/b.JPG");
    Touch(UserPath() + "/skins/c.gif");
    Touch(UserPath() + "/skins/sub/d.png");
    MakeFolder(UserPath() + "/skins/folder.png");
    Touch(Media() + "/card1/skins/e.jpg");
    Touch(Factory() + "/skins/f.png");

    std::vector<AHardwareFile> skins;
    auto out = std::back_inserter(skins);
    // Extensions are given as a semicolon list and matched without regard to case, at any depth,
    // over every registered store; the gif and the folder named folder.png are left out.
    manager.IterateAllFilesystems(out, "/skins", "png;jpg");
    std::vector<std::string> paths;
    for (const AHardwareFile& skin : skins)
        paths.push_back(skin.GetFilesystem().GetName() + ":" + skin.GetRelativePath());
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"Factory:skins/f.png", "User:skins/a.png", "User:skins/b.JPG",
                                               "User:skins/sub/d.png", "card1:skins/e.jpg"}));
}
}
