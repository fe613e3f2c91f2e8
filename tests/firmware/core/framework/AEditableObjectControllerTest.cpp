// The editable-object controller's file flows, driven the way a musician drives them: keys and
// soft keys posted to the firmware, prompts answered on the real screens, files on temporary
// stores.

#include "EditableObjectTestSupport.h"

#include <functional>

#include "firmware/core/framework/AExitPromptScreen.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/storage/ACategorizedSaveScreen.h"

using namespace EditableTest;

namespace
{
    // Compared verbatim with the prompt's text, so the leading newline and blank lines are part of
    // the question.
    const std::string kExitQuestion = "\nExiting...\n\n\n\nDo you want to save your document?";
    const std::string kLoadQuestion =
        "\nLoading another item...\n\n\n\nDo you want to save your changes before loading the new item?";
    const std::string kNameExists = "Choose another name. An item with this name already exists.";
    constexpr int kUserKey = 0; // the first store on the save screen: the only writable one here
    // Soft key the tests press to back out of the save screen without saving.
    constexpr int kCancelKey = 3;
}

// ---- Saving ----

class EditableSave : public EditableFixture
{
};

// A user-store document is written over its own file with no name screen. The dirty flag is
// cleared and the mode is told the relative path.
TEST_F(EditableSave, ADirtyDocumentWithAFileIsSavedInPlace)
{
    TestDocument* document = UserDocument("Groove", "old");
    document->fText = "new";
    document->fDirty = true;
    TestDocumentMode* mode = StartMode(document);

    Post(Save);
    EXPECT_EQ("new", ReadFile(UserFile("patterns/Groove.tnpt")));
    EXPECT_FALSE(document->fDirty);
    EXPECT_EQ(std::vector<std::string>{"patterns/Groove.tnpt"}, mode->fChanged);
    EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());
}

// A factory file is never overwritten, so Save opens the name screen and writes a renamed copy to
// the user store.
TEST_F(EditableSave, AFactoryDocumentIsSavedAsANamedCopyOnTheUserStore)
{
    TestDocument* factory = FactoryDocument();
    factory->fText = "changed";
    factory->fDirty = true;
    TestDocumentMode* mode = StartMode(factory);

    Post(Save);
    ACategorizedSaveScreen* screen = Top<ACategorizedSaveScreen>();
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ("Name your document", screen->Prompt());
    EXPECT_EQ("FactoryDoc_copy", screen->Name()); // the copy's unique name
    EXPECT_EQ("USER", screen->Group()); // "<none>" on the factory store
    EXPECT_EQ("User", screen->FButtonLabel(AScreen::kFButton1));
    EXPECT_EQ("Cancel", screen->FButtonLabel(AScreen::kFButton4));

    TypeName("MyDoc");
    // Choosing the user store saves under the typed name, makes the copy the mode's object and
    // refreshes the mode once.
    SoftKey(kUserKey);
    EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());
    EXPECT_EQ("changed", ReadFile(UserFile("patterns/MyDoc.tnpt")));
    ASSERT_NE(nullptr, mode->Object());
    EXPECT_EQ("patterns/MyDoc.tnpt", mode->Object()->fFile.GetRelativePath());
    EXPECT_EQ(User(), mode->Object()->fFile.GetFilesystem());
    EXPECT_FALSE(mode->Object()->fDirty);
    EXPECT_EQ(1, mode->fRefreshed);
    // The factory original keeps its text.
    EXPECT_EQ("factory", ReadFile(Factory() + "/patterns/FactoryDoc.tnpt"));
}

// Cancel keeps the same object, still dirty, and writes no file.
TEST_F(EditableSave, CancellingTheNameLeavesTheObjectAndTheStoresAsTheyWere)
{
    TestDocument* factory = FactoryDocument();
    factory->fDirty = true;
    TestDocumentMode* mode = StartMode(factory);

    Post(Save);
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    SoftKey(kCancelKey);
    EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());
    EXPECT_EQ(factory, mode->Object());
    EXPECT_TRUE(factory->fDirty);
    EXPECT_TRUE(std::filesystem::is_empty(UserFile("patterns")));
}

// A group becomes a prefix: group "HIPHOP" with name "Beat" gives HIPHOP.Beat.tnpt. So the
// existing Beat.tnpt does not clash, while HIPHOP.Beat.tnpt does.
TEST_F(EditableSave, AGroupGoesInFrontOfTheNameAndIsWhatTheClashTestSees)
{
    TestDocument* factory = FactoryDocument();
    TestDocumentMode* mode = StartMode(factory);
    ASSERT_TRUE(TestSupport::WriteTextFile(UserFile("patterns/HIPHOP.Beat.tnpt"), "taken"));

    // The same name without that group is free, the grouped one is not.
    ASSERT_TRUE(TestSupport::WriteTextFile(UserFile("patterns/Beat.tnpt"), "plain"));
    Post(InsertCopy);
    TypeName("Beat");
    TypeGroup("HIPHOP");
    SoftKey(kUserKey);
    EXPECT_EQ(kNameExists, TopMessage());
    EXPECT_EQ("taken", ReadFile(UserFile("patterns/HIPHOP.Beat.tnpt")));
    // Exit on the clash notice closes it without saving anything.
    Post(Exit);

    Post(InsertCopy);
    TypeName("Fill");
    TypeGroup("HIPHOP");
    SoftKey(kUserKey);
    // The new grouped copy holds the factory text, and the object's category is the group.
    EXPECT_EQ("factory", ReadFile(UserFile("patterns/HIPHOP.Fill.tnpt")));
    ASSERT_NE(nullptr, mode->Object());
    EXPECT_EQ("HIPHOP", mode->Object()->fFile.GetCategory());
    EXPECT_EQ("plain", ReadFile(UserFile("patterns/Beat.tnpt")));
}

// A clash during save-as shows a notice with only OK. OK goes back to the name screen with a new
// prompt.
TEST_F(EditableSave, SaveAsOverAnExistingNameAsksAndOkLetsTheUserChooseAnother)
{
    TestDocument* factory = FactoryDocument();
    TestDocumentMode* mode = StartMode(factory);
    ASSERT_TRUE(TestSupport::WriteTextFile(UserFile("patterns/FactoryDoc.tnpt"), "mine"));

    Post(Save);
    TypeName("FactoryDoc");
    SoftKey(kUserKey); // taken on the user store
    AConfirmationScreen* clash = Top<AConfirmationScreen>();
    ASSERT_NE(nullptr, clash);
    EXPECT_EQ(kNameExists, clash->Message());
    EXPECT_EQ("", clash->FButtonLabel(AScreen::kFButton3));
    EXPECT_EQ("OK", clash->FButtonLabel(AScreen::kFButton4));
    EXPECT_EQ("mine", ReadFile(UserFile("patterns/FactoryDoc.tnpt")));

    // Nothing has been written yet; the existing file is still "mine".
    SoftKey(AScreen::kFButton4);
    EXPECT_EQ("Choose a new name.", SavePrompt());
    TypeName("Other");
    SoftKey(kUserKey);
    EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());
    EXPECT_EQ("factory", ReadFile(UserFile("patterns/Other.tnpt")));
    EXPECT_EQ("mine", ReadFile(UserFile("patterns/FactoryDoc.tnpt")));
    EXPECT_EQ("patterns/Other.tnpt", mode->Object()->fFile.GetRelativePath());
}

TEST_F(EditableSave, SaveAsOverAnExistingNameWithExitSavesNothing)
{
    TestDocument* factory = FactoryDocument();
    TestDocumentMode* mode = StartMode(factory);
    ASSERT_TRUE(TestSupport::WriteTextFile(UserFile("patterns/FactoryDoc.tnpt"), "mine"));

    Post(Save);
    TypeName("FactoryDoc");
    SoftKey(kUserKey);
    ASSERT_EQ(kNameExists, TopMessage());
    Post(Exit);
    EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());
    EXPECT_EQ(factory, mode->Object());
    EXPECT_EQ("mine", ReadFile(UserFile("patterns/FactoryDoc.tnpt")));
    // Lists the folder to show that only the original file is there, with no partial or extra file
    // left behind.
    EXPECT_EQ(std::vector<std::string>{"FactoryDoc.tnpt"},
              [&] {
                  std::vector<std::string> names;
                  for (const auto& entry : std::filesystem::directory_iterator(UserFile("patterns")))
                      names.push_back(entry.path().filename().string());
                  return names;
              }());
}

// An invalid name is checked both through the screen and by calling the controller directly.
TEST_F(EditableSave, AnEmptyOrUnsafeNameIsRefusedWithTheLcdsErrorText)
{
    TestDocument* factory = FactoryDocument();
    TestDocumentMode* mode = StartMode(factory);

    // On the screen: an empty name does not close it.
    Post(Save);
    // An empty name brings up an error notice; OK returns to the save screen, which is still open.
    TypeName("");
    SoftKey(kUserKey);
    EXPECT_EQ("Please enter a valid name.", TopMessage());
    SoftKey(AScreen::kFButton4);
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    SoftKey(kCancelKey);

    // Straight to the controller, as any caller could: nothing is written or moved.
    using Controller = AEditableObjectController<TestDocument>;
    const struct
    {
        const char* name;
        const char* group;
    } refused[] = {{"", "USER"}, {"..", "USER"}, {"a/b", "USER"}, {"ok", "../up"}, {"  ", "USER"}};
    for (const auto& entry : refused)
    {
        TestDocument* copy = mode->CopyObject(factory);
        // Called directly with a fresh copy each time; it must refuse with the same text the
        // screen shows.
        Controller::DeleteOnCancelSaveOnConfirm(entry.name, entry.group, User(), mode, copy);
        EXPECT_EQ("Please enter a valid name.", TopMessage()) << entry.name << " " << entry.group;
        Post(Exit); // no other name: the copy is dropped
        EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());
    }
    EXPECT_TRUE(std::filesystem::is_empty(UserFile("patterns")));
    // The "../up" group would have reached UserPath()/up; nothing was created there.
    EXPECT_FALSE(FileExists(UserPath() + "/up"));
    EXPECT_EQ(factory, mode->Object());
}

// LockFolder cannot work on every host, so the test skips where it fails.
TEST_F(EditableSave, ASaveIntoAFolderThatRefusesFilesKeepsTheOldFileAndSaysSo)
{
    TestDocument* document = UserDocument("Groove", "old");
    document->fText = "new";
    document->fDirty = true;
    TestDocumentMode* mode = StartMode(document);
    if (!LockFolder(UserFile("patterns")))
        GTEST_SKIP() << "no way to make a folder refuse files here";

    Post(Save);
    // The failed save keeps the old file, the path and the dirty flag, and the mode gets no change
    // notice.
    EXPECT_EQ("Could not save Groove. Your changes are kept.", TopMessage());
    EXPECT_EQ("old", ReadFile(UserFile("patterns/Groove.tnpt")));
    EXPECT_TRUE(document->fDirty);
    EXPECT_EQ("patterns/Groove.tnpt", document->fFile.GetRelativePath());
    EXPECT_TRUE(mode->fChanged.empty());
    SoftKey(AScreen::kFButton4);
    EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());

    // Under a new name in the same folder: the old name stays, nothing new appears.
    Post(InsertCopy);
    TypeName("Elsewhere");
    SoftKey(kUserKey);
    EXPECT_EQ("Could not save Elsewhere. Your changes are kept.", TopMessage());
    SoftKey(AScreen::kFButton4);
    EXPECT_EQ(document, mode->Object());
    EXPECT_EQ("patterns/Groove.tnpt", document->fFile.GetRelativePath());
    EXPECT_FALSE(FileExists(UserFile("patterns/Elsewhere.tnpt")));
    EXPECT_EQ("old", ReadFile(UserFile("patterns/Groove.tnpt")));
}

TEST_F(EditableSave, ACopyThatCannotBeMadeSaysSo)
{
    TestDocument* factory = FactoryDocument();
    // This text makes the copy fail, as the message below shows.
    factory->fText = "cannot be copied";
    factory->fDirty = true;
    TestDocumentMode* mode = StartMode(factory);
    Post(Save);
    EXPECT_EQ("Could not make a copy of FactoryDoc to save. Your changes are kept.", TopMessage());
    SoftKey(AScreen::kFButton4);
    EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());
    EXPECT_EQ(factory, mode->Object());
    EXPECT_TRUE(factory->fDirty);
}

// The copy still names Groove's file, so cancelling must drop the copy without touching that file.
TEST_F(EditableSave, ACancelledCopyThatStillNamesTheOriginalsFileLeavesThatFile)
{
    TestDocument* document = UserDocument("Groove", "copied with its file");
    TestDocumentMode* mode = StartMode(document);
    Post(InsertCopy);
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    SoftKey(kCancelKey);
    EXPECT_EQ("copied with its file", ReadFile(UserFile("patterns/Groove.tnpt")));
    EXPECT_EQ(document, mode->Object());
}

// ---- Renaming and deleting ----

class EditableRename : public EditableFixture
{
};

// Edit renames: the new file is written before the old one is removed, so a failed write leaves
// the old file, as the locked-folder rename test shows.
TEST_F(EditableRename, RenameWritesTheNewFileAndThenDeletesTheOldOne)
{
    TestDocument* document = UserDocument("Groove", "beat");
    TestDocumentMode* mode = StartMode(document);

    Post(Edit);
    EXPECT_EQ("Name your document", SavePrompt());
    TypeName("Swing");
    SoftKey(kUserKey);
    EXPECT_EQ("beat", ReadFile(UserFile("patterns/Swing.tnpt")));
    EXPECT_FALSE(FileExists(UserFile("patterns/Groove.tnpt")));
    EXPECT_EQ("patterns/Swing.tnpt", mode->Object()->fFile.GetRelativePath());
    EXPECT_EQ(1, mode->fRefreshed);
}

// Renaming a factory item makes a user-store file and moves the object there; the factory file
// stays.
TEST_F(EditableRename, RenamingAFactoryItemWritesTheNewFileAndLeavesTheFactorysOwn)
{
    TestDocumentMode* mode = StartMode(FactoryDocument());
    Post(Edit);
    TypeName("Mine");
    SoftKey(kUserKey);
    EXPECT_EQ("factory", ReadFile(UserFile("patterns/Mine.tnpt")));
    EXPECT_EQ("factory", ReadFile(Factory() + "/patterns/FactoryDoc.tnpt"));
    EXPECT_EQ(User(), mode->Object()->fFile.GetFilesystem());
    EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());
}

// Unlike save-as, a clash here goes straight back to the name screen with a clash prompt, not to a
// notice.
TEST_F(EditableRename, ANameInUseOpensTheNameScreenAgainAndKeepsTheOldFile)
{
    TestDocument* document = UserDocument("Groove", "beat");
    delete UserDocument("Taken", "other"); // only its file is wanted
    TestDocumentMode* mode = StartMode(document);

    Post(Edit);
    TypeName("Taken");
    SoftKey(kUserKey);
    EXPECT_EQ("Choose another name. An item with that name exists.", SavePrompt());
    EXPECT_EQ("beat", ReadFile(UserFile("patterns/Groove.tnpt")));
    EXPECT_EQ("other", ReadFile(UserFile("patterns/Taken.tnpt")));
    EXPECT_EQ("patterns/Groove.tnpt", mode->Object()->fFile.GetRelativePath());
    SoftKey(kCancelKey);
    EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());
}

// The write fails, so the old file is never removed and the object keeps its path.
TEST_F(EditableRename, ARenameThatCannotWriteKeepsTheOldFileAndName)
{
    TestDocument* document = UserDocument("Groove", "beat");
    TestDocumentMode* mode = StartMode(document);
    if (!LockFolder(UserFile("patterns")))
        GTEST_SKIP() << "no way to make a folder refuse files here";

    Post(Edit);
    TypeName("Swing");
    SoftKey(kUserKey);
    EXPECT_EQ("Could not save Swing. Your changes are kept.", TopMessage());
    EXPECT_EQ("beat", ReadFile(UserFile("patterns/Groove.tnpt")));
    EXPECT_FALSE(FileExists(UserFile("patterns/Swing.tnpt")));
    EXPECT_EQ("patterns/Groove.tnpt", mode->Object()->fFile.GetRelativePath());
}

// No keeps both file and object. Yes deletes the file, clears the object and reports the removed
// relative path.
TEST_F(EditableRename, DeleteAsksFirstAndTellsTheModeWhenTheFileIsGone)
{
    TestDocument* document = UserDocument("Groove", "beat");
    TestDocumentMode* mode = StartMode(document);

    Post(Delete);
    EXPECT_EQ("Are you sure you want to delete Groove?", TopMessage());
    SoftKey(AScreen::kFButton3); // No
    EXPECT_TRUE(FileExists(UserFile("patterns/Groove.tnpt")));
    EXPECT_EQ(document, mode->Object());

    Post(Delete);
    SoftKey(AScreen::kFButton4); // Yes
    EXPECT_FALSE(FileExists(UserFile("patterns/Groove.tnpt")));
    EXPECT_EQ(nullptr, mode->Object());
    EXPECT_EQ(std::vector<std::string>{"patterns/Groove.tnpt"}, mode->fRemoved);
}

// A factory item gets only an OK notice, and its file and object stay.
TEST_F(EditableRename, AFactoryItemCannotBeDeleted)
{
    TestDocumentMode* mode = StartMode(FactoryDocument());
    Post(Delete);
    AConfirmationScreen* notice = Top<AConfirmationScreen>();
    ASSERT_NE(nullptr, notice);
    EXPECT_EQ("This item cannot be deleted.", notice->Message());
    EXPECT_EQ("OK", notice->FButtonLabel(AScreen::kFButton4));
    SoftKey(AScreen::kFButton4);
    EXPECT_TRUE(FileExists(Factory() + "/patterns/FactoryDoc.tnpt"));
    EXPECT_NE(nullptr, mode->Object());
}

// ---- Loading ----

class EditableLoad : public EditableFixture
{
};

// The new item is loaded first; the question about the old changes appears only after a draw.
TEST_F(EditableLoad, UnsavedChangesAreAskedAboutAfterTheNewItemIsShown)
{
    TestDocument* document = UserDocument("Groove", "old");
    document->fText = "changed";
    document->fDirty = true;
    delete UserDocument("Next", "next"); // only its file is wanted
    TestDocumentMode* mode = StartMode(document);

    EXPECT_TRUE(mode->HandleLoad(AHardwareFile("patterns/Next.tnpt", User())));
    Draw();
    ASSERT_NE(nullptr, mode->Object());
    EXPECT_EQ("next", mode->Object()->fText);
    EXPECT_EQ(kLoadQuestion, TopMessage());

    // Yes writes the old document to its own file and clears UnsavedObject.
    SoftKey(AScreen::kFButton4); // Yes: saved where it was
    EXPECT_EQ("changed", ReadFile(UserFile("patterns/Groove.tnpt")));
    EXPECT_EQ("next", mode->Object()->fText);
    EXPECT_EQ(nullptr, mode->UnsavedObject());
}

// Nothing to read gives false and no prompt; No on a real load drops the old changes.
TEST_F(EditableLoad, NoDropsTheChangesAndAnUnreadableFileKeepsThem)
{
    TestDocument* document = UserDocument("Groove", "old");
    document->fText = "changed";
    document->fDirty = true;
    delete UserDocument("Next", "next"); // only its file is wanted
    TestDocumentMode* mode = StartMode(document);

    // Nothing to read: the unsaved document stays, nothing is asked.
    EXPECT_FALSE(mode->HandleLoad(AHardwareFile("patterns/Missing.tnpt", User())));
    EXPECT_EQ(document, mode->Object());
    EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());

    mode->HandleLoad(AHardwareFile("patterns/Next.tnpt", User()));
    SoftKey(AScreen::kFButton3); // No
    EXPECT_EQ("old", ReadFile(UserFile("patterns/Groove.tnpt")));
    EXPECT_EQ("next", mode->Object()->fText);
}

// The unsaved item is a factory document, so Yes must first get a name. Cancelling the name asks
// the load question again.
TEST_F(EditableLoad, YesForANewItemNamesACopyThatBecomesCurrent)
{
    TestDocument* factory = FactoryDocument();
    factory->fText = "mine now";
    factory->fDirty = true;
    delete UserDocument("Next", "next"); // only its file is wanted
    TestDocumentMode* mode = StartMode(factory);

    mode->HandleLoad(AHardwareFile("patterns/Next.tnpt", User()));
    SoftKey(AScreen::kFButton4);
    EXPECT_EQ("Enter a name for the new item:", SavePrompt());

    // Cancelling the name asks the question again.
    SoftKey(kCancelKey);
    EXPECT_EQ(kLoadQuestion, TopMessage());
    SoftKey(AScreen::kFButton4);
    TypeName("Kept");
    SoftKey(kUserKey);
    EXPECT_EQ("mine now", ReadFile(UserFile("patterns/Kept.tnpt")));
    EXPECT_EQ("patterns/Kept.tnpt", mode->Object()->fFile.GetRelativePath());
    EXPECT_EQ(nullptr, mode->UnsavedObject());
}

// ---- Leaving with unsaved changes ----

class EditableExit : public EditableFixture
{
protected:

    // The document mode as a child of a plain mode, left with its exit key.
    TestDocumentMode* StartChild(TestDocument* document)
    {
        // The parent is kept in the fixture so tests can check its child and its screen after the
        // document mode leaves.
        parent = new ParentMode();
        parent->Activate();
        TestDocumentMode* child = new TestDocumentMode(document, AModeController::DelayBus);
        EXPECT_TRUE(parent->ActivateChildController(child));
        return child;
    }

    TestDocument* Dirty(TestDocument* document, const std::string& text)
    {
        document->fText = text;
        document->fDirty = true;
        return document;
    }

    ParentMode* parent = nullptr;
};

// While the question is up the mode is Leaving but still alive (sLive is 1).
TEST_F(EditableExit, TheQuestionOffersCancelNoAndYes)
{
    TestDocumentMode* mode = StartChild(Dirty(UserDocument("Groove", "old"), "new"));
    Post(Exit);
    AExitPromptScreen* prompt = Top<AExitPromptScreen>();
    ASSERT_NE(nullptr, prompt);
    EXPECT_EQ(kExitQuestion, prompt->Message());
    EXPECT_EQ("Cancel", prompt->FButtonLabel(AScreen::kFButton2));
    EXPECT_EQ("No", prompt->FButtonLabel(AScreen::kFButton3));
    EXPECT_EQ("Yes", prompt->FButtonLabel(AScreen::kFButton4));
    EXPECT_TRUE(mode->Leaving());
    EXPECT_EQ(1, TestDocumentMode::sLive);
}

TEST_F(EditableExit, YesSavesAndLeaves)
{
    StartChild(Dirty(UserDocument("Groove", "old"), "new"));
    Post(Exit);
    // Yes saves in place; the child is then gone and the parent's screen is on top.
    SoftKey(AExitPromptScreen::kYes);
    EXPECT_EQ("new", ReadFile(UserFile("patterns/Groove.tnpt")));
    EXPECT_EQ(0, TestDocumentMode::sLive);
    EXPECT_EQ(nullptr, parent->GetChildController());
    EXPECT_EQ(&parent->fScreen, Firmware().TopScreen());
}

TEST_F(EditableExit, NoLeavesWithoutSaving)
{
    StartChild(Dirty(UserDocument("Groove", "old"), "new"));
    Post(Exit);
    SoftKey(AExitPromptScreen::kNo);
    EXPECT_EQ("old", ReadFile(UserFile("patterns/Groove.tnpt")));
    EXPECT_EQ(0, TestDocumentMode::sLive);
    EXPECT_EQ(&parent->fScreen, Firmware().TopScreen());
}

// Both ways of backing out (Cancel, then the exit key) leave the mode active, not leaving, dirty
// and on top. It still saves afterwards.
TEST_F(EditableExit, CancelAndTheExitKeyStayInTheMode)
{
    TestDocument* document = Dirty(UserDocument("Groove", "old"), "new");
    TestDocumentMode* mode = StartChild(document);
    for (const bool byExitKey : {false, true})
    {
        Post(Exit);
        ASSERT_NE(nullptr, Top<AExitPromptScreen>());
        if (byExitKey)
            Post(Exit);
        else
            SoftKey(AExitPromptScreen::kCancel);
        EXPECT_EQ(1, TestDocumentMode::sLive);
        EXPECT_EQ(mode, parent->GetChildController());
        EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());
        EXPECT_TRUE(mode->Active());
        EXPECT_FALSE(mode->Leaving());
        EXPECT_EQ(document, mode->Object());
        EXPECT_TRUE(document->fDirty);
    }
    EXPECT_EQ("old", ReadFile(UserFile("patterns/Groove.tnpt")));
    // Still a working mode: it saves on its key.
    Post(Save);
    EXPECT_EQ("new", ReadFile(UserFile("patterns/Groove.tnpt")));
}

// A main-mode key also triggers the exit question. Cancel restores the topmost mode and a chain of
// just Pattern.
TEST_F(EditableExit, CancelAfterAMainModeChangeBringsTheModeBack)
{
    TestDocument* document = Dirty(UserDocument("Groove", "old"), "new");
    TestDocumentMode* mode = StartMode(document);
    Post(SongMode);
    ASSERT_NE(nullptr, Top<AExitPromptScreen>());
    SoftKey(AExitPromptScreen::kCancel);
    EXPECT_EQ(mode, Firmware().TopmostModeController());
    EXPECT_EQ(std::vector<AModeController::MajorMode>{AModeController::Pattern}, Chain());
    EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());
    EXPECT_EQ(document, mode->Object());

    // Asked again, No lets the change happen.
    Post(SongMode);
    // Asked again, No lets the switch to Song complete and the document mode ends.
    SoftKey(AExitPromptScreen::kNo);
    EXPECT_EQ(0, TestDocumentMode::sLive);
    EXPECT_EQ(AModeController::Song, Firmware().Mode());
}

// On exit, a factory item needs a name. Cancelling the name returns to the exit question with the
// mode still leaving.
TEST_F(EditableExit, ANewItemIsNamedFirstAndCancellingTheNameAsksAgain)
{
    TestDocumentMode* mode = StartChild(Dirty(FactoryDocument(), "mine"));
    Post(Exit);
    SoftKey(AExitPromptScreen::kYes);
    EXPECT_EQ("Enter a name for the new item:", SavePrompt());
    SoftKey(kCancelKey);
    EXPECT_EQ(kExitQuestion, TopMessage());
    EXPECT_EQ(1, TestDocumentMode::sLive);
    EXPECT_TRUE(mode->Leaving());

    SoftKey(AExitPromptScreen::kYes);
    TypeName("SavedOnExit");
    SoftKey(kUserKey);
    EXPECT_EQ("mine", ReadFile(UserFile("patterns/SavedOnExit.tnpt")));
    EXPECT_EQ(0, TestDocumentMode::sLive);
    EXPECT_EQ(&parent->fScreen, Firmware().TopScreen());
}

// A clash during exit keeps the mode alive. The exit key on the notice returns to the question; OK
// gives a new name, and only then does the mode go.
TEST_F(EditableExit, ANameClashOnExitKeepsTheModeUntilTheRetryEnds)
{
    ASSERT_TRUE(TestSupport::WriteTextFile(UserFile("patterns/FactoryDoc.tnpt"), "mine"));
    TestDocumentMode* mode = StartChild(Dirty(FactoryDocument(), "edited"));
    Post(Exit);
    SoftKey(AExitPromptScreen::kYes);
    TypeName("FactoryDoc");
    SoftKey(kUserKey); // the name exists
    EXPECT_EQ(kNameExists, TopMessage());
    EXPECT_EQ(1, TestDocumentMode::sLive);
    EXPECT_TRUE(mode->Leaving());

    // The exit key on the clash notice: back to the question.
    Post(Exit);
    EXPECT_EQ(kExitQuestion, TopMessage());
    SoftKey(AExitPromptScreen::kYes);
    TypeName("FactoryDoc");
    SoftKey(kUserKey);
    ASSERT_EQ(kNameExists, TopMessage());

    // OK: another name, then the mode goes.
    SoftKey(AScreen::kFButton4);
    EXPECT_EQ("Choose a new name.", SavePrompt());
    TypeName("Edited");
    SoftKey(kUserKey);
    EXPECT_EQ("edited", ReadFile(UserFile("patterns/Edited.tnpt")));
    EXPECT_EQ("mine", ReadFile(UserFile("patterns/FactoryDoc.tnpt")));
    EXPECT_EQ(0, TestDocumentMode::sLive);
    EXPECT_EQ(&parent->fScreen, Firmware().TopScreen());
}

// A failed copy on exit shows a message. OK returns to the question, and No then leaves without
// saving.
TEST_F(EditableExit, ACopyThatCannotBeMadeSaysSoInsteadOfHanging)
{
    TestDocumentMode* mode = StartChild(Dirty(FactoryDocument(), "cannot be copied"));
    Post(Exit);
    SoftKey(AExitPromptScreen::kYes);
    EXPECT_EQ("Could not make a copy of FactoryDoc to save. Your changes are kept.", TopMessage());
    SoftKey(AScreen::kFButton4);
    EXPECT_EQ(kExitQuestion, TopMessage());
    EXPECT_TRUE(mode->Leaving());
    SoftKey(AExitPromptScreen::kNo);
    EXPECT_EQ(0, TestDocumentMode::sLive);
}

// A failed in-place save on exit returns to the question. Cancel keeps the mode as the child,
// still dirty.
TEST_F(EditableExit, AFailedSaveOnExitSaysSoAndAsksAgain)
{
    TestDocumentMode* mode = StartChild(Dirty(UserDocument("Groove", "old"), "new"));
    if (!LockFolder(UserFile("patterns")))
        GTEST_SKIP() << "no way to make a folder refuse files here";
    Post(Exit);
    SoftKey(AExitPromptScreen::kYes);
    EXPECT_EQ("Could not save Groove. Your changes are kept.", TopMessage());
    EXPECT_EQ("old", ReadFile(UserFile("patterns/Groove.tnpt")));
    SoftKey(AScreen::kFButton4);
    EXPECT_EQ(kExitQuestion, TopMessage());
    SoftKey(AExitPromptScreen::kCancel);
    EXPECT_EQ(mode, parent->GetChildController());
    EXPECT_TRUE(mode->Object()->fDirty);
}

TEST_F(EditableExit, AForcedLeaveTakesTheOpenPromptsAway)
{
    StartChild(Dirty(FactoryDocument(), "mine"));
    Post(Save); // the name screen is up, holding a copy
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    // A forced deactivate removes the open name screen and the mode without asking.
    parent->Deactivate(true);
    EXPECT_EQ(0, TestDocumentMode::sLive);
    EXPECT_EQ(0, Firmware().ScreenCount());
}

// Runs the same forced parent shutdown with the mode at each of three prompts, built by the stage
// lambdas.
TEST_F(EditableExit, AModeLeavingBehindItsQuestionOutlivesItsParentSafely)
{
    ASSERT_TRUE(TestSupport::WriteTextFile(UserFile("patterns/FactoryDoc.tnpt"), "mine"));
    const struct
    {
        const char* where;
        std::function<void()> reach;
    } stages[] = {
        {"exit question", [] {}},
        {"name screen", [this] { SoftKey(AExitPromptScreen::kYes); }},
        {"clash notice",
         [this] {
             SoftKey(AExitPromptScreen::kYes);
             TypeName("FactoryDoc");
             SoftKey(kUserKey);
         }},
    };
    for (const auto& stage : stages)
    {
        StartChild(Dirty(FactoryDocument(), "edited"));
        Post(Exit);
        stage.reach();
        ASSERT_EQ(1, TestDocumentMode::sLive) << stage.where;
        parent->Deactivate(true);
        Pump();
        EXPECT_EQ(0, ParentMode::sLive) << stage.where;
        // The leaving mode outlives its parent and still answers; with no parent to stay
        // with, the exit key ends up leaving without saving.
        for (int guard = 0; guard < 8 && TestDocumentMode::sLive > 0; ++guard)
            Post(Exit);
        EXPECT_EQ(0, TestDocumentMode::sLive) << stage.where;
        EXPECT_EQ(0, Firmware().ScreenCount()) << stage.where;
        // In the clash stage the existing file was never overwritten.
        EXPECT_EQ("mine", ReadFile(UserFile("patterns/FactoryDoc.tnpt"))) << stage.where;
    }
}

// A clean mode leaves on Exit with no prompt. A forced leave of a dirty child never asks and saves
// nothing.
TEST_F(EditableExit, ACleanModeLeavesAtOnceAndAForcedOneNeverAsks)
{
    StartChild(UserDocument("Groove", "old"));
    Post(Exit);
    EXPECT_EQ(0, TestDocumentMode::sLive);
    EXPECT_EQ(&parent->fScreen, Firmware().TopScreen());

    TestDocumentMode* dirty = new TestDocumentMode(Dirty(UserDocument("Other", "old"), "new"), AModeController::DelayBus);
    ASSERT_TRUE(parent->ActivateChildController(dirty));
    parent->Deactivate(true);
    EXPECT_EQ(0, TestDocumentMode::sLive);
    EXPECT_EQ("old", ReadFile(UserFile("patterns/Other.tnpt")));
}

TEST_F(EditableExit, AModeKeyWaitsForThePromptsAnswer)
{
    TestDocumentMode* mode = StartMode(UserDocument("Groove", "beat"));
    Post(Delete);
    ASSERT_EQ("Are you sure you want to delete Groove?", TopMessage());
    // A mode key while the delete question is up changes nothing: the mode stays on top and the
    // question stays.
    Post(SongMode);
    EXPECT_EQ(mode, Firmware().TopmostModeController());
    EXPECT_EQ("Are you sure you want to delete Groove?", TopMessage());
    SoftKey(AScreen::kFButton4);
    EXPECT_FALSE(FileExists(UserFile("patterns/Groove.tnpt")));
    // Once the question is answered, the same key switches to Song.
    Post(SongMode);
    EXPECT_EQ(0, TestDocumentMode::sLive);
    EXPECT_EQ(AModeController::Song, Firmware().Mode());
}

// The mode is loading another item while its old one is unsaved.
TEST_F(EditableExit, ALeaveUnderTheLoadQuestionAsksAboutTheUnsavedItem)
{
    TestDocument* document = Dirty(UserDocument("Groove", "old"), "changed");
    delete UserDocument("Next", "next");
    TestDocumentMode* mode = StartChild(document);
    mode->HandleLoad(AHardwareFile("patterns/Next.tnpt", User()));
    Draw();
    ASSERT_EQ(kLoadQuestion, TopMessage());

    // Closed by its parent while the question is up: the question goes, the exit question
    // asks about the changes that would otherwise be lost.
    parent->DeleteChildController();
    Pump();
    Draw();
    EXPECT_EQ(kExitQuestion, TopMessage());
    EXPECT_EQ(document, mode->UnsavedObject());
    SoftKey(AExitPromptScreen::kYes);
    EXPECT_EQ("changed", ReadFile(UserFile("patterns/Groove.tnpt")));
    // Yes saves only the old item; Next keeps its file text.
    EXPECT_EQ("next", ReadFile(UserFile("patterns/Next.tnpt")));
    EXPECT_EQ(0, TestDocumentMode::sLive);
    EXPECT_EQ(&parent->fScreen, Firmware().TopScreen());
}

// ---- A quit that a mode's Cancel calls off ----

namespace
{
    // A mode that stays behind its (imagined) exit question: every leave is pending.
    class PendingMode : public ParentMode
    {
    public:
        // Counts each leave request and refuses it, as a mode waiting on an exit question would.
        bool Deactivate(bool) override
        {
            ++fAsked;
            return false;
        }
        int fAsked = 0;
    };
}

TEST_F(EditableExit, ACancelledExitCallsOffTheQuitThatWaitedForIt)
{
    PendingMode* mode = new PendingMode;
    mode->Activate();
    // The quit asks the mode once; the mode refuses, so one event action waits for the next
    // ModeDeactivate.
    Firmware().Shutdown(false, 1);
    EXPECT_EQ(1, mode->fAsked);
    ASSERT_EQ(1u, Firmware().EventActions().Count());

    // The user stays: the next mode leaving does not resume the quit.
    Firmware().CancelShutdown();
    // After CancelShutdown, a mode leaving does not ask again, and no action is left queued.
    Dispatch(AFirmwareEvent(ModeDeactivate, nullptr, 0, nullptr, kNoModifiers));
    EXPECT_EQ(1, mode->fAsked);
    EXPECT_EQ(0u, Firmware().EventActions().Count());

    // A later quit waits and resumes as before.
    Firmware().Shutdown(false, 1);
    EXPECT_EQ(2, mode->fAsked);
    // A new quit is still pending, so this dispatch resumes it and asks the mode a third time.
    Dispatch(AFirmwareEvent(ModeDeactivate, nullptr, 0, nullptr, kNoModifiers));
    EXPECT_EQ(3, mode->fAsked);

    Firmware().CancelShutdown();
    Dispatch(AFirmwareEvent(ModeDeactivate, nullptr, 0, nullptr, kNoModifiers));
    EXPECT_EQ(3, mode->fAsked);
    EXPECT_EQ(0u, Firmware().EventActions().Count());
    // The mode never left, so its screen is popped by hand before the mode is deleted.
    Firmware().PopScreen(&mode->fScreen);
    delete mode;
}
