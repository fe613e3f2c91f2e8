/*
 * Exercises AFileList::AContext, the filtered, steppable view the hardware file manager hands out
 * for one kind of file. The tests cover which files each kind takes in, stepping with wrap-around,
 * and filters by folder, category and store. They also check that every open context stays on its
 * file while files are added or erased and stores come and go. Each test touches files under the
 * fixture's user, factory or media folders, then asks the manager for a fresh context, which it
 * owns through unique_ptr, and compares relative paths. Contexts of one kind share a single list,
 * so a change made through one shows in the others and is broadcast as kMsgFileListChanged.
 */
#include "firmware/storage/AFileList.h"

#include "MessageCounter.h"
#include "StoreFixture.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Context = AFileList::AContext;
using StoreTest::MakeFolder;
using StoreTest::Paths;
using StoreTest::Touch;

// Adds helpers over StoreFixture that turn a context into plain relative paths, so expectations
// can be written as string vectors.
class AFileListTest : public StoreTest::StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Called only for its effect: the fixture's manager exists before a test body touches
        // files or asks it for lists.
        Manager();
    }

    // Each path is relative to the user store's folder, for example "songs/a.tnsn".
    void TouchUser(const std::vector<std::string>& paths)
    {
        for (const std::string& path : paths)
            Touch(UserPath() + "/" + path);
    }

    // The relative paths of the context's range.
    static std::vector<std::string> Range(const Context& context) { return Paths(context.GetListSubset(0, 1000)); }
    // Sorts a copy, for lists gathered from several stores or folders whose order the test does
    // not pin down.
    static std::vector<std::string> Sorted(std::vector<std::string> paths)
    {
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // The relative path of the file that NextFile, SelectIndex and the category steps move the
    // context onto.
    static std::string Current(const Context& context) { return context.CurrentFile().GetRelativePath(); }
};

// Kinds are told apart by whole extensions, compared without regard to case, at any depth below
// the kind's folder. The factory's pattern, kit, instrument and song templates stay out of the
// lists, while its NewSample.wav and NewEffectPreset.tnep are listed.
TEST_F(AFileListTest, EachKindListsWholeExtensionsAtAnyDepthAndLeavesTemplatesOut)
{
    // A mix of names that a kind must take or refuse: an upper-case extension, near-miss
    // extensions such as .if and .tn, dot-files at two depths, a folder whose name ends in .wav
    // and a name with no extension.
    TouchUser({"samples/Loop.WAV", "samples/a.if", "samples/x.tnsp", "samples/sub/deep/b.aiff", "samples/.hidden.wav",
               "samples/sub/.c.wav", "samples/folder.wav/inner.wav", "samples/noext", "patterns/p.tnpt",
               "songs/s.tnsn", "songs/t.tn", "drumkits/Rock.tndk", "instruments/Piano.tndk"});
    // A folder named like a sample; only files are expected in the list.
    MakeFolder(UserPath() + "/samples/empty.wav");
    // Factory templates, plus effect presets on two buses; sub/Deep.tnep sits one folder below the
    // reverb bus.
    for (const char* path : {"patterns/NewPattern.tnpt", "drumkits/NewKit.tndk", "instruments/NewInst.tndk",
                                    "songs/NewSong.tnsn", "samples/NewSample.wav", "effects/reverb/Hall.tnep",
                                    "effects/reverb/NewEffectPreset.tnep", "effects/reverb/sub/Deep.tnep",
                                    "effects/delay/Echo.tnep"})
        Touch(Factory() + "/" + std::string(path));

    std::unique_ptr<Context> samples(Manager().SampleNameList());
    // Loop.WAV matches case-blind. The dot-file directly in samples is left out while sub/.c.wav
    // is kept, folder.wav is walked into, and the factory's NewSample.wav joins the user's files.
    EXPECT_EQ(Sorted(Range(*samples)), (std::vector<std::string>{"samples/Loop.WAV", "samples/NewSample.wav",
                                                                "samples/folder.wav/inner.wav",
                                                                "samples/sub/.c.wav", "samples/sub/deep/b.aiff"}));
    std::unique_ptr<Context> patterns(Manager().GetPatternList());
    // The factory's NewPattern.tnpt is not listed.
    EXPECT_EQ(Range(*patterns), (std::vector<std::string>{"patterns/p.tnpt"}));
    std::unique_ptr<Context> songs(Manager().GetSongList());
    // t.tn is refused because .tn is only the start of .tnsn; the factory's NewSong.tnsn is left
    // out.
    EXPECT_EQ(Range(*songs), (std::vector<std::string>{"songs/s.tnsn"}));

    std::unique_ptr<Context> kits(Manager().GetKitList());
    std::unique_ptr<Context> instruments(Manager().GetInstrumentList());
    // Kits and instruments share the .tndk extension and are told apart by folder.
    std::unique_ptr<Context> combined(Manager().GetCombinedKitInstrumentList());
    EXPECT_EQ(Range(*kits), (std::vector<std::string>{"drumkits/Rock.tndk"}));
    EXPECT_EQ(Range(*instruments), (std::vector<std::string>{"instruments/Piano.tndk"}));
    // Size(false) counts the whole shared list behind a context, here Rock and Piano. Range shows
    // only the context's own filtered range.
    EXPECT_EQ(combined->Size(false), 2u);
    EXPECT_EQ(kits->Size(false), 2u);  // one list behind the three

    std::unique_ptr<Context> reverb(Manager().EffectPresetNameList("reverb"));
    // The reverb list takes only files directly in effects/reverb: sub/Deep.tnep is one level too
    // deep, and Echo belongs to the delay bus.
    EXPECT_EQ(Sorted(Range(*reverb)),
              (std::vector<std::string>{"effects/reverb/Hall.tnep", "effects/reverb/NewEffectPreset.tnep"}));
    std::unique_ptr<Context> delay(Manager().EffectPresetNameList("delay"));
    EXPECT_EQ(Range(*delay), (std::vector<std::string>{"effects/delay/Echo.tnep"}));

    const AFilesystem user = User();
    // A file with no extension, or one no kind claims, gets no list: nullptr.
    EXPECT_EQ(Manager().FileListForType(AHardwareFile("readme.txt", user)), nullptr);
    EXPECT_EQ(Manager().FileListForType(AHardwareFile("a", user)), nullptr);
    // Each recognized extension, upper case included, yields a list; the .tnep is given with its
    // bus folder in the path.
    for (const char* name : {"a.tnsl", "a.TNSP", "a.tnsd", "a.wav", "a.aif", "a.aiff", "a.tndk", "a.tnpt",
                                    "a.tnsn", "effects/reverb/a.tnep"})
    {
        std::unique_ptr<Context> context(Manager().FileListForType(AHardwareFile(name, user)));
        EXPECT_NE(context, nullptr) << name;
    }
    // For a preset the bus comes from the file's folder, so effects/delay gives the delay list.
    std::unique_ptr<Context> byType(Manager().FileListForType(AHardwareFile("effects/delay/x.tnep", user)));
    EXPECT_EQ(Range(*byType), (std::vector<std::string>{"effects/delay/Echo.tnep"}));
}

// On an empty list the counts are 0, the queries give kInvalidFile or kNoSelection, and every step
// or selection answers false.
TEST_F(AFileListTest, AnEmptyListAnswersWithoutAFile)
{
    std::unique_ptr<Context> songs(Manager().GetSongList());
    EXPECT_EQ(songs->Size(true), 0u);
    EXPECT_EQ(songs->Size(false), 0u);
    EXPECT_EQ(songs->CurrentFile(), AHardwareFile::kInvalidFile);
    EXPECT_EQ(songs->Category(), Context::kNoSelection);
    EXPECT_EQ(songs->ItemPath(), Context::kNoSelection);
    EXPECT_FALSE(songs->NextFile(true, 1));
    EXPECT_FALSE(songs->PreviousFile(false, 1));
    EXPECT_FALSE(songs->SelectIndex(0));
    // With no category filter the whole view counts as one category, even when empty; switching
    // categories on over no files leaves none.
    EXPECT_EQ(songs->CategoryCount(), 1u);
    songs->FilterByCategory(Context::kAllCategories);
    EXPECT_EQ(songs->CategoryCount(), 0u);
    EXPECT_FALSE(songs->NextCategory(1));
    EXPECT_TRUE(songs->GetListSubset(0, 10).empty());
    // Expected not to throw although there is no current file.
    songs->Erase();  // nothing to erase
}

// Stepping within one range of three songs, held in name order.
TEST_F(AFileListTest, FilesStepWithWrapAround)
{
    TouchUser({"songs/a.tnsn", "songs/b.tnsn", "songs/c.tnsn"});
    std::unique_ptr<Context> songs(Manager().GetSongList());
    ASSERT_EQ(Range(*songs), (std::vector<std::string>{"songs/a.tnsn", "songs/b.tnsn", "songs/c.tnsn"}));
    EXPECT_EQ(Current(*songs), "songs/a.tnsn");

    // A step of 0 stays put and answers true; the calls after it show false is the answer when a
    // step wraps past either end.
    EXPECT_TRUE(songs->NextFile(true, 0));
    EXPECT_EQ(Current(*songs), "songs/a.tnsn");
    EXPECT_TRUE(songs->NextFile(true, -2));
    EXPECT_EQ(Current(*songs), "songs/c.tnsn");
    EXPECT_FALSE(songs->NextFile(true, 1));
    EXPECT_EQ(Current(*songs), "songs/a.tnsn");
    EXPECT_FALSE(songs->PreviousFile(true, 1));
    EXPECT_EQ(Current(*songs), "songs/c.tnsn");
    // From c, two steps back pass b and land on a without wrapping, so the answer is true.
    EXPECT_TRUE(songs->PreviousFile(true, 2));
    EXPECT_EQ(Current(*songs), "songs/a.tnsn");
    EXPECT_EQ(songs->CurrentIndex(), 0);

    EXPECT_TRUE(songs->SelectIndex(2));
    EXPECT_EQ(Current(*songs), "songs/c.tnsn");
    // An index past the end answers false and moves the context to index 0.
    EXPECT_FALSE(songs->SelectIndex(3));
    EXPECT_EQ(Current(*songs), "songs/a.tnsn");
    // A subset is clipped at the end of the range: five asked from index 1 of three gives two, and
    // from index 3 none.
    EXPECT_EQ(Paths(songs->GetListSubset(1, 5)), (std::vector<std::string>{"songs/b.tnsn", "songs/c.tnsn"}));
    EXPECT_TRUE(songs->GetListSubset(3, 5).empty());
    // ItemPath is absolute, under the user store's folder, while ItemName is the base name without
    // folder or extension.
    EXPECT_EQ(songs->ItemPath(), UserPath() + "/songs/a.tnsn");
    EXPECT_EQ(songs->ItemName(), "a");
}

// Kit folders filter by base folder and take sub-folders too, while an effect list is held to its
// bus folder exactly.
TEST_F(AFileListTest, FoldersFilterByBaseFolderOrExactEffectBus)
{
    Touch(Factory() + "/drumkits/Rock.tndk");
    Touch(Factory() + "/drumkits/Jazz/Brush.tndk");
    Touch(Factory() + "/instruments/Piano.tndk");
    Touch(Factory() + "/effects/reverb/Hall.tnep");
    Touch(Factory() + "/effects/reverb/rooms/Small.tnep");
    std::unique_ptr<Context> kits(Manager().GetCombinedKitInstrumentList());
    // Leading and trailing slashes are dropped: the filter reads back as "drumkits", and
    // Jazz/Brush.tndk below it is kept.
    kits->FilterByDirectory("/drumkits/");
    EXPECT_EQ(Sorted(Range(*kits)), (std::vector<std::string>{"drumkits/Jazz/Brush.tndk", "drumkits/Rock.tndk"}));
    EXPECT_EQ(kits->DirectoryFilter(), "drumkits");
    // An empty folder filter lifts it, so both factory kits and the instrument are in range.
    kits->FilterByDirectory("");
    EXPECT_EQ(kits->Size(true), 3u);
    EXPECT_EQ(kits->EnabledSortKeys(), 0u);

    std::unique_ptr<Context> presets(Manager().EffectPresetNameList("reverb"));
    // rooms/Small.tnep is one level below the bus and is left out.
    EXPECT_EQ(Range(*presets), (std::vector<std::string>{"effects/reverb/Hall.tnep"}));
    EXPECT_EQ(presets->DirectoryFilter(), "effects/reverb");
}

// Categories are the sub-folders below the folder filter; stepping between them wraps and lands on
// the category's first file.
TEST_F(AFileListTest, ContextsStepThroughCategories)
{
    TouchUser({"samples/A/a1.wav", "samples/A/a2.wav", "samples/B/b1.wav", "samples/C/c1.wav", "samples/C/c2.wav"});
    std::unique_ptr<Context> samples(Manager().SampleNameList());
    // Store and folder filters are set first, so the categories below come only from the user's
    // samples folder.
    samples->FilterByFilesystem(User());
    samples->FilterByDirectory("samples");
    // In name order over A/a1, A/a2, B/b1, C/c1 and C/c2, index 3 is C/c1.
    ASSERT_TRUE(samples->SelectIndex(3));
    EXPECT_EQ(Current(*samples), "samples/C/c1.wav");

    // Turning categories on takes the current file's category, C, and narrows the range to it.
    samples->FilterByCategory(Context::kAllCategories);
    EXPECT_EQ(samples->CategoryFilter(), "C");
    EXPECT_EQ(Range(*samples), (std::vector<std::string>{"samples/C/c1.wav", "samples/C/c2.wav"}));
    EXPECT_EQ(samples->CategoryCount(), 3u);
    EXPECT_EQ(samples->CategoryFilter(), "C");  // counting changes nothing

    // From C, one step forward wraps round to A and still answers true, unlike file stepping; the
    // current file becomes the category's first.
    EXPECT_TRUE(samples->NextCategory(1));
    EXPECT_EQ(samples->Category(), "A");
    EXPECT_EQ(Range(*samples), (std::vector<std::string>{"samples/A/a1.wav", "samples/A/a2.wav"}));
    EXPECT_TRUE(samples->PreviousCategory(1));
    EXPECT_EQ(samples->Category(), "C");
    // From C, two steps forward pass A and reach B.
    EXPECT_TRUE(samples->NextCategory(2));
    EXPECT_EQ(samples->Category(), "B");
    EXPECT_TRUE(samples->PreviousCategory(-1));
    EXPECT_EQ(samples->Category(), "A");
    EXPECT_EQ(Current(*samples), "samples/A/a1.wav");

    // Walking the whole view carries the category filter along.
    EXPECT_TRUE(samples->NextFile(false, 2));
    // Two steps from A/a1 pass A/a2 and reach B/b1.
    EXPECT_EQ(Current(*samples), "samples/B/b1.wav");
    EXPECT_EQ(samples->CategoryFilter(), "B");
    EXPECT_EQ(Range(*samples), (std::vector<std::string>{"samples/B/b1.wav"}));

    // kNoCategoryFilter lifts the filter: all five samples return and the view counts as one
    // category again.
    samples->FilterByCategory(Context::kNoCategoryFilter);
    EXPECT_EQ(samples->Size(true), 5u);
    EXPECT_EQ(samples->CategoryCount(), 1u);
}

// With one category there is nowhere to step: both calls answer false, yet each puts the context
// on the category's first file.
TEST_F(AFileListTest, ASingleCategoryDoesNotStep)
{
    TouchUser({"samples/Only/x.wav", "samples/Only/y.wav"});
    std::unique_ptr<Context> samples(Manager().SampleNameList());
    // Index 1 is y.wav, so finding x.wav afterwards shows the refused step still moved the
    // context.
    samples->SelectIndex(1);
    EXPECT_FALSE(samples->NextCategory(1));
    EXPECT_EQ(Current(*samples), "samples/Only/x.wav");
    samples->SelectIndex(1);
    EXPECT_FALSE(samples->PreviousCategory(1));
    EXPECT_EQ(Current(*samples), "samples/Only/x.wav");
}

// Stepping over the whole view crosses stores and the store filter follows; an unmounted store's
// filter is switched off.
TEST_F(AFileListTest, ContextsStepThroughStores)
{
    TouchUser({"songs/u1.tnsn", "songs/u2.tnsn"});
    // The card's song is written after the card is mounted, so it is listed only through the
    // second announce.
    const AFilesystem card = MountCard("card1", "card-one");
    Touch(Media() + "/card1/songs/c1.tnsn");
    StoreTest::AnnounceMount(Media() + "/card1");  // a rescan only adds what is new
    // Needs no announce: the file exists before the list is fetched below.
    Touch(Factory() + "/songs/f1.tnsn");

    std::unique_ptr<Context> songs(Manager().GetSongList());
    songs->FilterByFilesystem(User());
    EXPECT_EQ(Range(*songs), (std::vector<std::string>{"songs/u1.tnsn", "songs/u2.tnsn"}));

    // Stepping over the whole view moves the store filter to the next file's store.
    std::vector<std::string> visited;
    // Four single steps over four files visit each once; the order depends on how stores rank, so
    // the test sorts what it saw.
    for (int i = 0; i < 4; ++i)
    {
        songs->NextFile(false, 1);
        visited.push_back(songs->FilesystemFilter().GetName() + ":" + Current(*songs));
    }
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, (std::vector<std::string>{"Factory:songs/f1.tnsn", "User:songs/u1.tnsn", "User:songs/u2.tnsn",
                                                 "card1:songs/c1.tnsn"}));

    // The store a context filters on goes away: the filter is switched off.
    songs->FilterByFilesystem(card);
    EXPECT_EQ(Range(*songs), (std::vector<std::string>{"songs/c1.tnsn"}));
    StoreTest::AnnounceUnmount(Media() + "/card1");
    EXPECT_EQ(songs->FilesystemFilter(), AFilesystem::kInvalidFilesystem);
    // With the card gone, the user and factory songs remain and the context restarts at index 0 on
    // a real file.
    EXPECT_EQ(songs->Size(true), 3u);
    EXPECT_EQ(songs->CurrentIndex(), 0);
    EXPECT_NE(songs->CurrentFile(), AHardwareFile::kInvalidFile);

    // It comes back: its files are listed again.
    StoreTest::AnnounceMount(Media() + "/card1");
    EXPECT_EQ(songs->Size(false), 4u);
}

// Two contexts on one shared song list; each stays on its own file as entries shift.
TEST_F(AFileListTest, AddingAndErasingKeepEveryContextOnItsFile)
{
    TouchUser({"songs/a.tnsn", "songs/c.tnsn", "songs/e.tnsn"});
    std::unique_ptr<Context> first(Manager().GetSongList());
    std::unique_ptr<Context> second(Manager().GetSongList());
    // second is on c.tnsn, index 1.
    second->SelectIndex(1);
    TestSupport::MessageCounter changes(kMsgFileListChanged);

    // The file is made on disk first; AddFile then inserts it in name order and makes it the
    // adding context's current file.
    Touch(UserPath() + "/songs/b.tnsn");
    first->AddFile(AHardwareFile("songs/b.tnsn", User()));
    EXPECT_EQ(Current(*first), "songs/b.tnsn");
    // b lands before c, so second's index moves to 2 but it stays on c.
    EXPECT_EQ(Current(*second), "songs/c.tnsn");
    EXPECT_EQ(Range(*second), (std::vector<std::string>{"songs/a.tnsn", "songs/b.tnsn", "songs/c.tnsn", "songs/e.tnsn"}));
    // One add, one kMsgFileListChanged.
    EXPECT_EQ(changes.fCount.load(), 1);

    // C.TNSN is not on disk; the list takes it as its entry c.tnsn, so nothing is added, no
    // message goes out and first moves to c.
    first->AddFile(AHardwareFile("songs/C.TNSN", User()));  // listed already under its own name
    EXPECT_EQ(changes.fCount.load(), 1);
    EXPECT_EQ(Current(*first), "songs/c.tnsn");

    // Erasing the current file that ends the range makes the previous one current.
    second->SelectIndex(3);
    // Index 3 is e.tnsn, the last of four; the erase broadcasts the second change.
    second->Erase();
    EXPECT_EQ(Current(*second), "songs/c.tnsn");
    EXPECT_EQ(changes.fCount.load(), 2);
    // Erasing a file that is not listed still tells the others.
    second->Erase(AHardwareFile("songs/zzz.tnsn", User()));
    EXPECT_EQ(changes.fCount.load(), 3);
    EXPECT_EQ(second->Size(true), 3u);

    // The last file of a range goes: no current file.
    std::unique_ptr<Context> clone(second->Clone());
    // A clone starts on its source's current file and sees the same list.
    EXPECT_EQ(Current(*clone), "songs/c.tnsn");
    // Erasing through first empties the list that second and the clone also see.
    for (const char* name : {"songs/a.tnsn", "songs/b.tnsn", "songs/c.tnsn"})
        first->Erase(AHardwareFile(name, User()));
    EXPECT_EQ(second->Size(true), 0u);
    EXPECT_EQ(second->CurrentFile(), AHardwareFile::kInvalidFile);
    EXPECT_EQ(clone->CurrentFile(), AHardwareFile::kInvalidFile);
}

// On a case-sensitive file system two names differing only in case are two files, and the list
// keeps both.
TEST_F(AFileListTest, NamesDifferingOnlyInCaseAreBothListed)
{
    // Different contents tell the two files apart when read back.
    Touch(UserPath() + "/samples/Kick.wav", "upper");
    Touch(UserPath() + "/samples/kick.wav", "lower");
    std::unique_ptr<Context> samples(Manager().SampleNameList());
    EXPECT_EQ(Sorted(Range(*samples)), (std::vector<std::string>{"samples/Kick.wav", "samples/kick.wav"}));

    // Each opens its own file.
    ASSERT_TRUE(samples->Select(AHardwareFile("samples/kick.wav", User())));
    // Select takes the exact spelling first, so ItemPath opens kick.wav's own text.
    EXPECT_EQ(TestSupport::ReadTextFile(samples->ItemPath()), "lower");
    ASSERT_TRUE(samples->Select(AHardwareFile("samples/Kick.wav", User())));
    EXPECT_EQ(TestSupport::ReadTextFile(samples->ItemPath()), "upper");
    EXPECT_EQ(TestSupport::ReadTextFile(samples->CurrentFile().GetAbsolutePath()), "upper");

    // Erasing one leaves the other.
    samples->Erase(AHardwareFile("samples/kick.wav", User()));
    EXPECT_EQ(Range(*samples), (std::vector<std::string>{"samples/Kick.wav"}));
    // A differently spelt reference still finds the remaining one.
    EXPECT_TRUE(samples->Select(AHardwareFile("samples/KICK.WAV", User())));
    // The current file keeps the spelling on disk, not the one asked for.
    EXPECT_EQ(Current(*samples), "samples/Kick.wav");
}

// A store-list message must carry a store; with a song context alive, an int payload is expected
// to make the broadcast throw AImplementationException.
TEST_F(AFileListTest, StoreMessagesOfTheWrongTypeAreRefused)
{
    // Held so a context exists while the message is sent.
    std::unique_ptr<Context> songs(Manager().GetSongList());
    EXPECT_THROW(ABroadcaster::BroadcastMessage(kMsgFilesystemListChanged, AEnvelope(new AIntMessage(3))),
                 AImplementationException);
}
}
