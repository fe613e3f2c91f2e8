// Kit mode's kit files through the firmware, with the dialogs answered by their keys: saving in
// place and as a named copy, refused names, renaming, deleting, the exit question, failures of
// the store, and samples dropped onto pads.

#include "KitModeTestSupport.h"

#include "MessageCounter.h"

#include "firmware/modes/kit/mode/AAuditionKitScreen.h"
#include "firmware/modes/kit/mode/AEditKitScreen.h"
#include "firmware/modes/kit/properties/KitPropertyHandlers.h"
#include "platform/RegularFile.h"

#include <cerrno>

using namespace KitModeTest;

namespace
{
    constexpr int kUserStoreKey = 0; // the first store on the save screen: the user store

    class KitModeFiles : public KitModeFixture
    {
    protected:
        // Changes the pan of pad 0 through the edit screen, then goes back to the audition
        // screen with the kit name selected.
        void ChangeTheKit(AKitModeController* mode)
        {
            Post(Edit);
            SoftKey(1); // "Pan"
            Step(4);
            Post(Exit);
            EXPECT_TRUE(mode->IsDirty());
            EXPECT_EQ(-5, mode->SelectedPropertyIndex());
        }
        std::string UserKitPath(const std::string& name) const { return UserPath("drumkits/" + name + ".tndk"); }
        static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
        std::string PanOfPad0InFile(const std::string& path)
        {
            ADrumkit* kit = ADrumkit::load(AHardwareFile(path.substr(path.find("drumkits/")), User()), kMsgKitLoadProgress,
                                           nullptr, nullptr, nullptr);
            if (kit == nullptr)
                return "(unreadable)";
            const std::string text = sPanProperty.FormattedValue(kit, 0, 0);
            kit->ReleaseRef();
            return text;
        }
    };
}

TEST_F(KitModeFiles, SaveWritesAWritableKitInPlace)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    ChangeTheKit(mode);
    const std::string shown = sPanProperty.FormattedValue(mode->Kit(), 0, 0);
    EXPECT_NE(shown, PanOfPad0InFile(UserKitPath("Test")));
    Post(Save);
    DismissNotices();
    EXPECT_FALSE(mode->IsDirty());
    EXPECT_EQ(shown, PanOfPad0InFile(UserKitPath("Test")));
    EXPECT_EQ(fUserKit, mode->Kit()->GetFile());
}

TEST_F(KitModeFiles, AFactoryKitIsSavedAsANamedCopyOnTheUserStore)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    ASSERT_TRUE(mode->SelectKitPath(FactoryKit()));
    Pump();
    ChangeTheKit(mode);
    Post(Save);
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    EXPECT_EQ("Name your drum kit", Top<ACategorizedSaveScreen>()->Prompt());
    TypeName("MyKit");
    SoftKey(kUserStoreKey);
    DismissNotices();
    EXPECT_TRUE(Exists(UserKitPath("MyKit")));
    ASSERT_NE(nullptr, mode->Kit());
    EXPECT_EQ("drumkits/MyKit.tndk", mode->Kit()->GetFile().GetRelativePath());
    EXPECT_EQ(User(), mode->Kit()->GetFile().GetFilesystem());
    EXPECT_FALSE(mode->IsDirty());
    EXPECT_EQ(sPanProperty.FormattedValue(mode->Kit(), 0, 0), PanOfPad0InFile(UserKitPath("MyKit")));
}

// The saved copy becomes the current kit as it is: no second read of the file and its
// samples, and no question left open behind it (the copy it held leaked).
TEST_F(KitModeFiles, ASavedCopyIsNotReadBackAndLeavesNoDialogBehind)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    ASSERT_TRUE(mode->SelectKitPath(FactoryKit()));
    Pump();
    ChangeTheKit(mode);
    const std::string shown = sPanProperty.FormattedValue(mode->Kit(), 0, 0);
    Post(Save);
    TypeName("Copied");
    TestSupport::MessageCounter loads(kMsgKitLoadProgress);
    // Handled without running the queue: the status stays up until its own event comes.
    Firmware().DistributeEvent(AFirmwareEvent(FunctionButton, AFirmwareEvent::IntData(kUserStoreKey), 0, nullptr,
                                              kNoModifiers));
    EXPECT_EQ("Kit saved successfully.", TopMessage());
    Pump();
    DismissNotices();
    EXPECT_EQ(0, loads.fCount.load()) << "the saved kit was read again from disk";
    EXPECT_EQ(nullptr, Top<ACategorizedSaveScreen>());
    EXPECT_EQ(mode->CurrentScreen(), Firmware().TopScreen());
    ASSERT_NE(nullptr, mode->Kit());
    EXPECT_EQ(AHardwareFile("drumkits/Copied.tndk", User()), mode->Kit()->GetFile());
    EXPECT_TRUE(mode->Kit()->getWritable());
    EXPECT_EQ(1, mode->Kit()->RefCount());
    EXPECT_FALSE(mode->IsDirty());
    EXPECT_EQ(shown, sPanProperty.FormattedValue(mode->Kit(), 0, 0));
    EXPECT_EQ(shown, PanOfPad0InFile(UserKitPath("Copied")));
}

// Save-as and the save on leaving name a file; one that exists is never replaced unasked.
TEST_F(KitModeFiles, ANameThatIsTakenIsAskedAboutBeforeAnythingIsWritten)
{
    struct Case
    {
        const char* what;
        bool leaving;    // the save when kit mode is left, else save-as
        bool another;    // OK and another name; else the exit key
    };
    const Case cases[] = {{"save-as, another name", false, true},
                          {"save-as, given up", false, false},
                          {"leaving, another name", true, true},
                          {"leaving, given up", true, false}};
    const std::string original = TestSupport::ReadTextFile(UserKitPath("Test"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CloseEverything();
        std::filesystem::remove(UserKitPath("Other"));
        AKitModeController* mode = StartKitMode();
        ASSERT_NE(nullptr, mode);
        ASSERT_TRUE(mode->SelectKitPath(FactoryKit()));
        Pump();
        ChangeTheKit(mode);
        if (c.leaving)
        {
            Firmware().SetMode(AModeController::Song, false);
            Pump();
            Yes(); // save the changes: a factory kit asks for a name
        }
        else
        {
            Post(Save);
        }
        ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
        TypeName("Test");
        SoftKey(kUserStoreKey);
        EXPECT_EQ("Choose another name. An item with this name already exists.", TopMessage());
        EXPECT_EQ(original, TestSupport::ReadTextFile(UserKitPath("Test")));
        if (c.another)
        {
            Yes();
            ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
            EXPECT_EQ("Choose a new name.", Top<ACategorizedSaveScreen>()->Prompt());
            TypeName("Other");
            SoftKey(kUserStoreKey);
        }
        else
        {
            Post(Exit);
        }
        DismissNotices();
        EXPECT_EQ(original, TestSupport::ReadTextFile(UserKitPath("Test")));
        EXPECT_EQ(c.another, Exists(UserKitPath("Other")));
        EXPECT_EQ(nullptr, Top<ACategorizedSaveScreen>());
        if (c.leaving)
        {
            EXPECT_EQ(AModeController::Song, Firmware().TopmostModeController()->GetModeType());
        }
    }
}

// A cut-short kit loads what it can, read-only, and says so; saving it asks for a new name so
// the recoverable original is never overwritten with less.
TEST_F(KitModeFiles, ACutShortKitOpensReadOnlyAndIsSavedOnlyUnderANewName)
{
    const std::string whole = TestSupport::ReadTextFile(UserKitPath("Test"));
    const std::string::size_type second = whole.find("<instrument>", whole.find("<instrument>") + 1);
    ASSERT_NE(second, std::string::npos);
    const std::string cut = whole.substr(0, second + 40);
    ASSERT_TRUE(TestSupport::WriteTextFile(UserKitPath("Cut"), cut));
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(mode->SelectKitPath(AHardwareFile("drumkits/Cut.tndk", User())));
    Pump();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(TopMessage().find("damaged"), std::string::npos) << TopMessage();
    DismissNotices();
    ASSERT_NE(nullptr, mode->Kit());
    EXPECT_FALSE(mode->Kit()->getWritable());
    ChangeTheKit(mode);
    Post(Save);
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>()) << "a save in place would lose the rest of the file";
    Post(Exit);
    DismissNotices();
    EXPECT_EQ(cut, TestSupport::ReadTextFile(UserKitPath("Cut")));
}

// A failed save says why, not only that it failed.
TEST_F(KitModeFiles, AFailedSaveSaysWhy)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    ChangeTheKit(mode);
    // Something that is no file now holds the kit's name.
    std::filesystem::remove(UserKitPath("Test"));
    std::filesystem::create_directories(UserKitPath("Test") + "/inside");
    Firmware().DistributeEvent(AFirmwareEvent(Save, nullptr, 0, nullptr, kNoModifiers));
    EXPECT_EQ("Kit could not be saved.\n" + Platform::ErrorText(EISDIR) + ".", TopMessage());
    Pump();
    DismissNotices();
    EXPECT_TRUE(mode->IsDirty());
}

TEST_F(KitModeFiles, ANameThatWouldLeaveTheStoreIsRefusedAndNothingIsWritten)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    ASSERT_TRUE(mode->SelectKitPath(FactoryKit()));
    Pump();
    ChangeTheKit(mode);
    const auto before = std::distance(std::filesystem::directory_iterator(UserPath("drumkits")),
                                      std::filesystem::directory_iterator());
    // What the name dialog could hand back; its keys cannot type these, its callers must not
    // trust that.
    const struct
    {
        const char* name;
        const char* group;
    } answers[] = {{"..", ""}, {"../../outside", ""}, {"a/b", ""}, {"", ""}, {"ok", "../.."}, {"ok", "x/y"}};
    for (const auto& answer : answers)
    {
        SCOPED_TRACE(std::string(answer.name) + " in " + answer.group);
        ADrumkit* copy = mode->CopyKit(mode->Kit());
        copy->AddRef();
        AKitModeController::SaveDialogDone(answer.name, answer.group, User(), mode, copy);
        Pump();
        EXPECT_EQ("Please enter a valid name.", TopMessage());
        DismissNotices();
        EXPECT_TRUE(mode->IsDirty());
        EXPECT_EQ(FactoryKit(), mode->Kit()->GetFile());
        copy->ReleaseRef();
    }
    EXPECT_EQ(before, std::distance(std::filesystem::directory_iterator(UserPath("drumkits")),
                                    std::filesystem::directory_iterator()));
    const std::filesystem::path root = std::filesystem::path(UserPath("drumkits")).parent_path();
    for (const std::filesystem::path& place : {root, root.parent_path(), root.parent_path().parent_path()})
        EXPECT_FALSE(Exists((place / "outside.tndk").string())) << place;
}

TEST_F(KitModeFiles, ASaveThatFailsSaysSoAndKeepsTheChanges)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    ChangeTheKit(mode);
    if (!LockFolder(UserPath("drumkits")))
        GTEST_SKIP() << "the folder cannot be made read-only here";
    Post(Save);
    // The status message goes by itself; the kit keeps its changes.
    EXPECT_TRUE(mode->IsDirty());
    DismissNotices();
    EXPECT_EQ(mode->CurrentScreen(), Firmware().TopScreen());
}

TEST_F(KitModeFiles, RenameWritesTheNewFileFirstAndThenRemovesTheOld)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    SoftKey(0); // "File"
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    TypeName("Renamed");
    SoftKey(kUserStoreKey);
    DismissNotices();
    EXPECT_TRUE(Exists(UserKitPath("Renamed")));
    EXPECT_FALSE(Exists(UserKitPath("Test")));
    EXPECT_EQ("drumkits/Renamed.tndk", mode->Kit()->GetFile().GetRelativePath());
    EXPECT_EQ("Renamed", mode->AuditionScreen()->KitName().Text());
}

TEST_F(KitModeFiles, ARenameThatCannotBeWrittenKeepsTheOldFileAndName)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    ChangeTheKit(mode);
    if (!LockFolder(UserPath("drumkits")))
        GTEST_SKIP() << "the folder cannot be made read-only here";
    SoftKey(0); // "File"
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    TypeName("Renamed");
    SoftKey(kUserStoreKey);
    DismissNotices();
    EXPECT_TRUE(Exists(UserKitPath("Test")));
    EXPECT_FALSE(Exists(UserKitPath("Renamed")));
    EXPECT_EQ(fUserKit, mode->Kit()->GetFile());
    EXPECT_TRUE(mode->IsDirty());
}

TEST_F(KitModeFiles, DeletingAChangedKitNeverWritesItBack)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    ChangeTheKit(mode);
    Post(Delete);
    EXPECT_EQ("\nDeleting...\n\n\n\nAre you sure you want to delete Test?", TopMessage());
    Yes();
    // Whatever is asked next, "Yes" to all of it: the deleted kit must not come back.
    for (int guard = 0; guard < 4 && Top<AConfirmationScreen>() != nullptr; ++guard)
        Yes();
    EXPECT_FALSE(Exists(UserKitPath("Test")));
    ASSERT_NE(nullptr, mode->Kit());
    EXPECT_NE(fUserKit, mode->Kit()->GetFile());
    EXPECT_FALSE(mode->IsDirty());
}

TEST_F(KitModeFiles, NoDeclinesTheDelete)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    Post(Delete);
    No();
    EXPECT_TRUE(Exists(UserKitPath("Test")));
    EXPECT_EQ(fUserKit, mode->Kit()->GetFile());
}

TEST_F(KitModeFiles, LeavingWithChangesAsksAndYesSavesBeforeTheModeEnds)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    ChangeTheKit(mode);
    const std::string shown = sPanProperty.FormattedValue(mode->Kit(), 0, 0);
    Firmware().SetMode(AModeController::Song, false);
    Pump();
    EXPECT_EQ("\nExiting...\n\n\n\nDo you want to save your changes?", TopMessage());
    Yes();
    DismissNotices();
    EXPECT_EQ(shown, PanOfPad0InFile(UserKitPath("Test")));
    EXPECT_EQ(AModeController::Song, Firmware().TopmostModeController()->GetModeType());
}

TEST_F(KitModeFiles, LeavingWhenTheSaveFailsStaysForANewNameAndLosesNothing)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    ChangeTheKit(mode);
    if (!LockFolder(UserPath("drumkits")))
        GTEST_SKIP() << "the folder cannot be made read-only here";
    Firmware().SetMode(AModeController::Song, false);
    Pump();
    Yes(); // save
    DismissNotices();
    // Not written: the name dialog asks where else, and kit mode is still there.
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    EXPECT_TRUE(mode->IsDirty());
    SoftKey(3); // cancelled: the user leaves without saving
    DismissNotices();
}

TEST_F(KitModeFiles, RenameAndNewAreTakenByKitMode)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    EXPECT_TRUE(mode->HandleEventImpl(AFirmwareEvent(Rename, nullptr, 0, nullptr, kNoModifiers)));
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    SoftKey(3); // cancelled, as a user leaves the question: the kit it holds is let go
    DismissNotices();
    CloseEverything();
    mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    EXPECT_TRUE(mode->HandleEventImpl(AFirmwareEvent(New, nullptr, 0, nullptr, kNoModifiers)));
    Pump();
    EXPECT_EQ(-1, mode->KitPathIndex());
    EXPECT_EQ(AKitModeController::DefaultKit(), mode->Kit()->GetFile());
    EXPECT_TRUE(mode->Editing());
}

TEST_F(KitModeFiles, ASampleDroppedOnAPadGoesOntoItsCurrentLayer)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    Post(Edit);
    const AHardwareFile wav = Wav("samples/Test/Drop.wav", 2000);
    Dispatch(AFirmwareEvent(ChangePadSample, new APadSampleChange(4, wav), 0, nullptr, kNoModifiers));
    EXPECT_EQ(4, mode->CurrentPad());
    ASSERT_TRUE(mode->Kit()->LayerHasSample(4, 0));
    EXPECT_EQ(wav, mode->Kit()->InstrumentForNote(4, false)->get_layer(0)->file());
    EXPECT_TRUE(mode->IsDirty());
    EXPECT_EQ("Drop", mode->EditScreen()->SampleName().Text());
}

TEST_F(KitModeFiles, AFileFromOutsideEveryStoreIsRefusedAndTheKitStaysAsItWas)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    Post(Edit);
    ADrumkit* kit = mode->Kit();
    kit->getInstrumentList()->del_instrument_for_note(6);
    const unsigned instruments = kit->getInstrumentList()->get_size();
    Dispatch(AFirmwareEvent(ChangePadSample, new APadSampleChange(6, AHardwareFile()), 0, nullptr, kNoModifiers));
    EXPECT_NE("", TopMessage()); // said so
    DismissNotices();
    EXPECT_EQ(instruments, kit->getInstrumentList()->get_size());
    EXPECT_FALSE(kit->InstrumentForNote(6, false));
    EXPECT_FALSE(mode->IsDirty());
}

TEST_F(KitModeFiles, TheDataWheelOnTheKitNameLoadsTheNextKitAndAsksAboutChangesFirst)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    ChangeTheKit(mode);
    const std::string shown = sPanProperty.FormattedValue(mode->Kit(), 0, 0);
    Step(1); // the kit name is selected: the next kit of the list
    EXPECT_NE(fUserKit, mode->Kit()->GetFile());
    EXPECT_FALSE(mode->IsDirty());
    EXPECT_EQ("\nLoading new item...\n\n\n\nDo you want to save your changes before loading the new item?",
              TopMessage());
    Yes(); // saves the kit that was left
    DismissNotices();
    EXPECT_EQ(shown, PanOfPad0InFile(UserKitPath("Test")));
    Step(-1);
    EXPECT_EQ(fUserKit, mode->Kit()->GetFile());
    EXPECT_EQ("", TopMessage()); // nothing changed: no question
}

// A kit whose sample is there but cannot be read says so once when it loads, naming the kit and
// the sample; kit edit shows that layer's sample in red, as a song shows a missing pattern; the
// load writes nothing, and a save writes the reference back as it was.
TEST_F(KitModeFiles, ASampleThatCannotBeReadIsNamedMarkedAndKeptBySave)
{
    const struct
    {
        const char* name;
        WavDamage damage;
    } cases[] = {
        {"NotAWav", WavDamage::NotAWav},
        {"NoFrames", WavDamage::NoFrames},
        {"NoChannels", WavDamage::NoChannels},
        {"ManyChannels", WavDamage::ManyChannels},
        {"NoRate", WavDamage::NoRate},
        {"HugeRate", WavDamage::HugeRate},
        {"NoBits", WavDamage::NoBits},
        {"HugeFormatChunk", WavDamage::HugeFormatChunk},
        {"GarbageExtensible", WavDamage::GarbageExtensible},
        {"ThousandsOfChunks", WavDamage::ThousandsOfChunks},
    };
    for (const auto& c : cases)
        KitNaming(c.name, {DamagedWav(std::string("samples/Broken/") + c.name + ".wav", c.damage)});
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = UserKitPath(c.name);
        const std::string before = TestSupport::ReadTextFile(path);
        const std::string reference = std::string("<FilePath>samples/Broken/") + c.name + ".wav</FilePath>";
        ASSERT_NE(std::string::npos, before.find(reference));
        testing::internal::CaptureStderr();
        ASSERT_TRUE(mode->SelectKitPath(AHardwareFile("drumkits/" + std::string(c.name) + ".tndk", User())));
        Pump();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string("1 sample of ") + c.name + " could not be read: " + c.name + ".wav", TopMessage());
        Yes();
        EXPECT_EQ(nullptr, Top<AConfirmationScreen>()) << "said once: " << TopMessage();
        DismissNotices();
        EXPECT_EQ(before, TestSupport::ReadTextFile(path)) << "a load writes nothing";

        Post(Edit);
        ASSERT_EQ(0, mode->CurrentPad());
        EXPECT_EQ(c.name, mode->EditScreen()->SampleName().Text());
        EXPECT_EQ(kDisplayColorRed, mode->EditScreen()->SampleName().TextColor());
        std::filesystem::remove(path); // what the save writes, and only that, is read below
        Post(Save);
        DismissNotices();
        const std::string saved = TestSupport::ReadTextFile(path);
        EXPECT_NE(std::string::npos, saved.find(reference)) << saved;
        Post(Exit);
        DismissNotices();
    }
}
