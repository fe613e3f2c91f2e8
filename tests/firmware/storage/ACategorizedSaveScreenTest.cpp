// The save-name screen and its store chooser, answered through firmware events on the real
// screen stack.

#include "../core/EditableObjectTestSupport.h"

#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/storage/ACategorizedSaveScreen.h"
#include "firmware/storage/ASaveLocationMixin.h"

#include <functional>
#include <set>

using namespace EditableTest;

namespace
{
    // What the save screen reported.
    struct Answer
    {
        // Counts how often the callback ran, so a test can catch a double or a missing report.
        int fCalls = 0;
        std::string fName;
        std::string fGroup;
        AFilesystem fLocation;
        // Set from the callback's last argument; Open passes &answer here, so a test can check the
        // pointer arrives unchanged.
        void* fSecond = nullptr;
    };

    // The callback handed to GetNewFileName. It casts `answer` back to Answer and records every
    // value it receives.
    void RecordAnswer(const std::string& name, const std::string& group, const AFilesystem& location, void* answer,
                void* second)
    {
        Answer* a = static_cast<Answer*>(answer);
        ++a->fCalls;
        a->fName = name;
        a->fGroup = group;
        a->fLocation = location;
        a->fSecond = second;
    }

    // A plain screen with the chooser mixed in; records how it ended.
    class ChooserScreen : public AScreen, public ASaveLocationMixin
    {
    public:
        // The mixin is given this screen, and its soft keys act on it.
        ChooserScreen() : ASaveLocationMixin(this) {}
        // Draws nothing of its own, only the chooser's pre- and post-draw.
        void Display(ADisplay& display) override
        {
            PreDraw(display);
            PostDraw(display);
        }
        // Records the ending index together with the location selected at that moment. After
        // Cancel (index 3), the location is kInvalidFilesystem.
        void End(int index) override
        {
            fEnds.push_back(index);
            fChosen = SelectedLocation();
        }
        std::vector<int> fEnds;
        AFilesystem fChosen;
    };
}

class SaveScreen : public EditableFixture
{
protected:
    // GetNewFileName puts the save screen on the firmware stack. Draw runs before Top fetches the
    // topmost screen of that type.
    ACategorizedSaveScreen* Open(const AHardwareFile& file, const std::string& prompt = "Name your sample")
    {
        ACategorizedSaveScreen::GetNewFileName(nullptr, file, RecordAnswer, &answer, &answer, prompt);
        Draw();
        return Top<ACategorizedSaveScreen>();
    }

    Answer answer;
};

TEST_F(SaveScreen, OpensWithThePromptTheNameAndTheGroupOfTheFile)
{
    ACategorizedSaveScreen* screen = Open(AHardwareFile("patterns/FactoryDoc.tnpt", FactoryStore()));
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ("Name your sample", screen->Prompt());
    EXPECT_EQ("FactoryDoc", screen->Name());
    // The name drops ".tnpt", and the group falls back to USER.
    EXPECT_EQ("USER", screen->Group()); // a factory file has no group
    EXPECT_EQ(FactoryStore(), screen->HeaderLocation());
    EXPECT_EQ(" FILE", screen->Header().Title().Text());
    // Identifier -1 is the name field, -2 the group field, and 0 to 3 are the soft keys.
    EXPECT_EQ(-1, screen->SelectedWidget()->Identifier()); // the name field has the cursor
    // The first screen is cancelled so the second Open is not stacked on top of it.
    SoftKey(ASaveLocationMixin::kCancelIndex);

    ASSERT_TRUE(TestSupport::WriteTextFile(UserFile("patterns/DRUMS.Kick.tnpt"), "x"));
    screen = Open(AHardwareFile("patterns/DRUMS.Kick.tnpt", User()));
    EXPECT_EQ("Kick", screen->Name());
    EXPECT_EQ("DRUMS", screen->Group());
    EXPECT_EQ("drums", screen->CategoryImage().ImageName());
}

TEST_F(SaveScreen, CancelAndExitReportNoStoreAndAStoreKeyReportsTheStore)
{
    // Both the Cancel soft key and the Exit event must report exactly once, with no store, and
    // leave no screen up.
    for (auto cancel : {std::function<void()>([this] { SoftKey(ASaveLocationMixin::kCancelIndex); }),
                        std::function<void()>([this] { Post(Exit); })})
    {
        // Reset the answer so each round counts from zero.
        answer = Answer();
        Open(AHardwareFile("patterns/FactoryDoc.tnpt", FactoryStore()));
        TypeName("Edited");
        cancel();
        EXPECT_EQ(1, answer.fCalls);
        EXPECT_EQ("Edited", answer.fName);
        EXPECT_EQ("USER", answer.fGroup);
        EXPECT_EQ(AFilesystem::kInvalidFilesystem, answer.fLocation);
        EXPECT_EQ(0, Firmware().ScreenCount());
    }

    answer = Answer();
    Open(AHardwareFile("patterns/FactoryDoc.tnpt", FactoryStore()));
    TypeGroup("LOOPS");
    // Soft key 0 is the User store, the only writable one.
    SoftKey(0);
    EXPECT_EQ(1, answer.fCalls);
    EXPECT_EQ("FactoryDoc", answer.fName);
    EXPECT_EQ("LOOPS", answer.fGroup);
    EXPECT_EQ(User(), answer.fLocation);
    EXPECT_EQ(&answer, answer.fSecond);
    EXPECT_EQ(0, Firmware().ScreenCount());
}

TEST_F(SaveScreen, AnEmptyNameIsRefusedAndTheScreenStays)
{
    Open(AHardwareFile("patterns/FactoryDoc.tnpt", FactoryStore()));
    // An empty name must not reach the callback.
    TypeName("");
    SoftKey(0);
    EXPECT_EQ(0, answer.fCalls);
    EXPECT_EQ("Please enter a valid name.", TopMessage());
    // F4 dismisses the message, and the save screen underneath stays open to be named again.
    SoftKey(AScreen::kFButton4);
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    TypeName("Named");
    SoftKey(0);
    EXPECT_EQ("Named", answer.fName);
}

TEST_F(SaveScreen, TabWalksNameGroupAndTheStoreKeysSkippingKeysWithoutAStore)
{
    ACategorizedSaveScreen* screen = Open(AHardwareFile("patterns/FactoryDoc.tnpt", FactoryStore()));
    // One writable store: F2 and F3 have none.
    EXPECT_EQ("User", screen->FButtonLabel(AScreen::kFButton1));
    EXPECT_EQ("", screen->FButtonLabel(AScreen::kFButton2));
    EXPECT_EQ("", screen->FButtonLabel(AScreen::kFButton3));
    std::vector<int32_t> walk;
    for (int i = 0; i < 5; ++i)
    {
        walk.push_back(screen->SelectedWidget()->Identifier());
        Key(juce::KeyPress::tabKey);
    }
    // Tab goes from the name to the group to key 0, skips keys 1 and 2 because they have no store,
    // then reaches 3. Tabbing past key 3 stays on it.
    EXPECT_EQ((std::vector<int32_t>{-1, -2, 0, 3, 3}), walk);
    // No text field is current while a soft key has the cursor.
    EXPECT_EQ(nullptr, screen->CurrentField());
    // Five Shift+Tabs walk back past the start and stay on the name field.
    for (int i = 0; i < 5; ++i)
        Key(juce::KeyPress::tabKey, kShiftKeyPressed);
    EXPECT_EQ(-1, screen->SelectedWidget()->Identifier());

    // The data button presses the selected soft key, and does nothing on a field.
    Post(DataButton);
    EXPECT_EQ(0, answer.fCalls);
    Key(juce::KeyPress::tabKey);
    // Two tabs from the name reach soft key 0, the User store, which the data button then presses.
    Key(juce::KeyPress::tabKey);
    Post(DataButton);
    EXPECT_EQ(1, answer.fCalls);
    EXPECT_EQ(User(), answer.fLocation);
}

TEST_F(SaveScreen, KeysEditTheFieldUnderTheCursor)
{
    ACategorizedSaveScreen* screen = Open(AHardwareFile("patterns/FactoryDoc.tnpt", FactoryStore()));
    TypeName("ab");
    Key('x', kShiftKeyPressed);
    Key(' ');
    Key('.');
    // Shift makes 'x' upper case, while space and '.' are stored as '-', giving "abX--".
    EXPECT_EQ("abX--", screen->Name());
    Key(juce::KeyPress::backspaceKey);
    Key(juce::KeyPress::homeKey);
    Key(juce::KeyPress::deleteKey);
    // BackSpace removes the last '-', then Home and Delete remove 'a', leaving "bX-".
    EXPECT_EQ("bX-", screen->Name());
    Key(juce::KeyPress::F1Key); // a key that types nothing
    EXPECT_EQ("bX-", screen->Name());

    // With a soft key selected, Delete edits the group.
    Key(juce::KeyPress::tabKey);
    Key(juce::KeyPress::tabKey);
    Post(Delete);
    // Delete applies to the group even with a soft key selected, removing its first letter: "USER"
    // becomes "SER".
    EXPECT_EQ("SER", screen->Group());
}

// The computer keyboard edits the suggested name as a text field does: typing replaces the
// suggestion, BackSpace deletes before the cursor and Delete under it once the name is the
// user's own, Home and End go to the start and behind the end.
TEST_F(SaveScreen, KeySequencesEditTheNameAsATextField)
{
    const int kBackSpace = juce::KeyPress::backspaceKey;
    const int kDelete = juce::KeyPress::deleteKey;
    const int kHome = juce::KeyPress::homeKey;
    const int kEnd = juce::KeyPress::endKey;
    const int kLeft = juce::KeyPress::leftKey;
    const int kRight = juce::KeyPress::rightKey;
    struct Case
    {
        const char* what;
        std::vector<int> keys;  // key codes; a printable one is typed
        const char* name;
    };
    // Each character is widened through unsigned char, so a byte above 127 becomes a positive key
    // code instead of a negative one.
    auto typed = [](std::vector<int> keys, const std::string& text) {
        for (char c : text)
            keys.push_back(static_cast<unsigned char>(c));
        return keys;
    };
    // Appends `times` copies of `key` to the given sequence.
    auto repeated = [](std::vector<int> keys, int key, int times) {
        keys.insert(keys.end(), static_cast<std::size_t>(times), key);
        return keys;
    };
    // Every case starts from the suggested name "Pattern_copy", which has 12 characters, so 30
    // BackSpaces are more than enough to empty it.
    const Case cases[] = {
        {"typing replaces the suggestion", typed({}, "MyBeat"), "MyBeat"},
        {"BackSpace clears the suggestion", {kBackSpace}, ""},
        {"a name typed after BackSpace lands as typed", typed({kBackSpace}, "Groove"), "Groove"},
        {"Delete clears the suggestion", typed({kDelete}, "ab"), "ab"},
        {"End then BackSpace deletes from the end", {kEnd, kBackSpace, kBackSpace}, "Pattern_co"},
        {"End then 30 BackSpaces empty the name", repeated({kEnd}, kBackSpace, 30), ""},
        {"End, 30 BackSpaces and a name", typed(repeated({kEnd}, kBackSpace, 30), "Fill"), "Fill"},
        {"End then typing appends", typed({kEnd}, "2"), "Pattern_copy2"},
        {"Home then typing inserts at the start", typed({kHome}, "My"), "MyPattern_copy"},
        {"Home then Delete deletes under the cursor", {kHome, kDelete, kDelete}, "ttern_copy"},
        {"BackSpace at the start after Home does nothing", {kHome, kBackSpace}, "Pattern_copy"},
        {"the arrows move", typed({kRight, kRight, kRight, kLeft}, "X"), "PaXttern_copy"},
        {"BackSpace after an arrow deletes before the cursor", {kRight, kRight, kBackSpace}, "Pttern_copy"},
        {"Delete at the end does nothing", {kEnd, kDelete}, "Pattern_copy"},
        {"ASCII DEL is the Delete key", {kHome, 0x7f}, "attern_copy"},
        {"a second word goes on after the first", typed(typed({}, "Big"), "Beat"), "BigBeat"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case opens a fresh screen, so no edit carries into the next case.
        ACategorizedSaveScreen* screen = Open(AHardwareFile("patterns/Pattern_copy.tnpt", FactoryStore()));
        ASSERT_NE(nullptr, screen);
        ASSERT_EQ("Pattern_copy", screen->Name());
        for (int key : c.keys)
            Key(key);
        EXPECT_EQ(c.name, screen->Name());
        SoftKey(ASaveLocationMixin::kCancelIndex);
        // The screen must be closed before the next case opens another.
        ASSERT_EQ(nullptr, Top<ACategorizedSaveScreen>());
    }
}

// A key held with Ctrl, Alt or Super is a shortcut: it reaches its command on the desktop and
// changes neither field; Escape cancels the screen as Exit does.
TEST_F(SaveScreen, ShortcutsTypeNothingAndEscapeCancels)
{
    // These modifier sets are how the tests press Ctrl, Alt, Ctrl+Shift and Super on the firmware.
    const FirmwareEventModifiers ctrl = kMuteButtonPressed;
    const FirmwareEventModifiers alt = kSoloButtonPressed | kCursorDialPressed;
    const FirmwareEventModifiers ctrlShift = kMuteButtonPressed | kKitButtonPressed | kShiftKeyPressed;
    const FirmwareEventModifiers super = kDeleteButtonPressed;
    struct Case
    {
        const char* what;
        int key;
        FirmwareEventModifiers modifiers;
    };
    const Case cases[] = {
        {"Ctrl+Q", 'q', ctrl},
        {"Ctrl+S", 's', ctrl},
        {"Ctrl+Shift+A", 'a', ctrlShift},
        {"Alt+X", 'x', alt},
        {"Super+K", 'k', super},
        {"Ctrl+BackSpace", juce::KeyPress::backspaceKey, ctrl},
        {"Alt+Delete", juce::KeyPress::deleteKey, alt},
        {"Ctrl+Home", juce::KeyPress::homeKey, ctrl},
    };
    // The same shortcuts are tried with the cursor on each field.
    for (bool group : {false, true})
    {
        SCOPED_TRACE(group ? "on the group" : "on the name");
        answer = Answer();
        ACategorizedSaveScreen* screen = Open(AHardwareFile("patterns/FactoryDoc.tnpt", FactoryStore()));
        ASSERT_NE(nullptr, screen);
        TypeName("Beat");
        // One Tab moves the cursor from the name to the group.
        if (group)
            Key(juce::KeyPress::tabKey);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            Key(c.key, c.modifiers);
            ASSERT_EQ(screen, Top<ACategorizedSaveScreen>());
            EXPECT_EQ("Beat", screen->Name());
            EXPECT_EQ("USER", screen->Group());
        }
        Key('z'); // a plain key still types
        EXPECT_EQ(group ? "Beat" : "Beatz", screen->Name());
        EXPECT_EQ(group ? "z" : "USER", screen->Group()); // typing replaces the offered group
        // Escape closes the screen and reports the name as typed, with no store.
        Key(juce::KeyPress::escapeKey);
        EXPECT_EQ(nullptr, Top<ACategorizedSaveScreen>());
        EXPECT_EQ(0, Firmware().ScreenCount());
        EXPECT_EQ(1, answer.fCalls);
        EXPECT_EQ(group ? "Beat" : "Beatz", answer.fName);
        EXPECT_EQ(AFilesystem::kInvalidFilesystem, answer.fLocation);
    }
}

TEST_F(SaveScreen, TheGroupFieldTakesKeysAsTheNameDoes)
{
    ACategorizedSaveScreen* screen = Open(AHardwareFile("patterns/FactoryDoc.tnpt", FactoryStore()));
    // Tab puts the cursor on the group field before typing.
    Key(juce::KeyPress::tabKey);
    for (char c : std::string("FILLS"))
        Key(static_cast<unsigned char>(c));
    EXPECT_EQ("FILLS", screen->Group());
    Key(juce::KeyPress::backspaceKey);
    EXPECT_EQ("FILL", screen->Group());
    // Editing the group leaves the name untouched.
    EXPECT_EQ("FactoryDoc", screen->Name());

    // The wheel makes the name the user's own: typing then goes in at the cursor.
    Key(juce::KeyPress::tabKey, kShiftKeyPressed);
    PostData(DataStep, 1.0f);
    // The data step changes the first character of the name.
    EXPECT_EQ("gactoryDoc", screen->Name());
    Key('x');
    // After the wheel, 'x' is inserted before the cursor instead of replacing the whole
    // suggestion.
    EXPECT_EQ("xgactoryDoc", screen->Name());
}

TEST_F(SaveScreen, TheDataDialStepsTheGroupThroughTheGroupsOfTheKind)
{
    // Two grouped files and one ungrouped file give the user store the groups DRUMS, FILLS and
    // USER.
    for (const char* name : {"DRUMS.A", "FILLS.B", "C"})
        ASSERT_TRUE(TestSupport::WriteTextFile(UserFile(std::string("patterns/") + name + ".tnpt"), "x"));
    ACategorizedSaveScreen* screen = Open(AHardwareFile("patterns/DRUMS.A.tnpt", User()));
    Key(juce::KeyPress::tabKey);
    // Four groups of patterns: DRUMS, FILLS, USER, and the factory's none ("<none>" in the
    // field's characters); a change of 0 steps forward, round to where it started.
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i)
    {
        PostData(Data, 0.0f);
        seen.push_back(screen->Group());
    }
    // After four steps the group is back to DRUMS, the group the screen opened with.
    EXPECT_EQ("DRUMS", seen.back());
    EXPECT_EQ((std::set<std::string>{"DRUMS", "FILLS", "USER", "-NONE-"}), std::set<std::string>(seen.begin(), seen.end()));
    PostData(Data, -1.0f);
    // seen holds the three other groups followed by DRUMS, so one step back from DRUMS gives
    // seen[2].
    EXPECT_EQ(seen[2], screen->Group());
    // On the name field the dial turns the character under the cursor.
    Key(juce::KeyPress::tabKey, kShiftKeyPressed);
    const std::string before = screen->Name();
    // A change of 0 leaves the name's character as it is, while a change of 1 alters it.
    PostData(Data, 0.0f);
    EXPECT_EQ(before, screen->Name());
    PostData(Data, 1.0f);
    EXPECT_NE(before, screen->Name());
}

TEST_F(SaveScreen, ModeKeysAreRefusedWhileItIsUp)
{
    TestDocumentMode* mode = StartMode(UserDocument("Doc", "x"));
    Open(AHardwareFile("patterns/Doc.tnpt", User()));
    // Song mode is asked for while the save screen is up; the running mode must stay on top.
    Post(SongMode);
    EXPECT_EQ(mode, Firmware().TopmostModeController());
    EXPECT_NE(nullptr, Top<ACategorizedSaveScreen>());
}

TEST_F(SaveScreen, DrawsIntoTheLcdImage)
{
    ACategorizedSaveScreen* screen = Open(AHardwareFile("patterns/FactoryDoc.tnpt", FactoryStore()));
    ADisplay display;
    // RedrawAll marks everything for drawing, and Display must then clear the dirty state.
    screen->RedrawAll();
    screen->Display(display);
    EXPECT_FALSE(screen->IsDirty());
    const juce::Image& image = display.Buffer();
    // At x 250, y 40 lies in the prompt row and y 100 in the name field; the two must not draw the
    // same.
    EXPECT_NE(image.getPixelAt(250, 40), image.getPixelAt(250, 100)); // prompt row and name field
}

// ---- The store chooser ----

class SaveLocations : public EditableFixture
{
protected:
    // Labels of all four function buttons; the fourth is Cancel.
    std::vector<std::string> Labels(const AScreen& screen)
    {
        std::vector<std::string> labels;
        for (int i = 0; i < 4; ++i)
            labels.push_back(screen.FButtonLabel(static_cast<AScreen::FButtonIndex>(i)));
        return labels;
    }
    // Enabled state of the three store keys only.
    std::vector<bool> Wanted(const AScreen& screen)
    {
        std::vector<bool> wanted;
        for (int i = 0; i < 3; ++i)
            wanted.push_back(screen.FButton(static_cast<AScreen::FButtonIndex>(i))->Enabled());
        return wanted;
    }
    // Sends the function-button event straight to the chooser rather than through the firmware
    // stack.
    void Press(ChooserScreen& chooser, int index)
    {
        chooser.HandleFunctionButtonEvent(
            AFirmwareEvent(FunctionButton, AFirmwareEvent::IntData(index), 0, nullptr, kNoModifiers));
    }
};

// Three added stores plus User make four, shown three to a page.
TEST_F(SaveLocations, FourStoresMakeTwoPagesThatWrapAround)
{
    AddStore("A", "10000000-0000-0000-0000-000000000000");
    AddStore("B", "20000000-0000-0000-0000-000000000000");
    AddStore("C", "30000000-0000-0000-0000-000000000000");
    ChooserScreen chooser;
    EXPECT_EQ(4, chooser.SaveLocationCount());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "Cancel"}), Labels(chooser));

    Press(chooser, ASaveLocationMixin::kNextPageIndex);
    // The second page holds User alone, and its two empty keys are disabled.
    EXPECT_EQ((std::vector<std::string>{"User", "", "", "Cancel"}), Labels(chooser));
    EXPECT_EQ((std::vector<bool>{true, false, false}), Wanted(chooser));

    // A key without a store says so and chooses nothing.
    Press(chooser, 2);
    EXPECT_EQ("There is no storage at that location.", TopMessage());
    EXPECT_FALSE(chooser.ValidLocationSelected());
    EXPECT_TRUE(chooser.fEnds.empty());
    // F4 dismisses the message.
    SoftKey(AScreen::kFButton4);

    // Key 0 on the second page picks User and ends with index 0.
    Press(chooser, 0);
    EXPECT_EQ(std::vector<int>{0}, chooser.fEnds);
    EXPECT_EQ(User(), chooser.fChosen);

    Press(chooser, ASaveLocationMixin::kNextPageIndex);
    // Going to the next page from the last page wraps to the first, starting at 0.
    EXPECT_EQ(0, chooser.PageStart());
    EXPECT_EQ((std::vector<bool>{true, true, true}), Wanted(chooser));
    Press(chooser, ASaveLocationMixin::kPreviousPageIndex);
    // The previous-page key still leaves the page start at 0.
    EXPECT_EQ(0, chooser.PageStart());

    Press(chooser, ASaveLocationMixin::kCancelIndex);
    EXPECT_EQ((std::vector<int>{0, 3}), chooser.fEnds);
    // Cancel ends with index 3 and leaves no location selected.
    EXPECT_EQ(AFilesystem::kInvalidFilesystem, chooser.fChosen);
}

TEST_F(SaveLocations, ExactlyThreeStoresStayOnOnePage)
{
    AddStore("A", "10000000-0000-0000-0000-000000000000");
    AddStore("B", "20000000-0000-0000-0000-000000000000");
    ChooserScreen chooser;
    // Two added stores plus User fill a single page exactly, so the next-page key leaves the
    // labels unchanged.
    Press(chooser, ASaveLocationMixin::kNextPageIndex);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "User", "Cancel"}), Labels(chooser));
    EXPECT_TRUE(chooser.SelectLocationWithMatchingGuid(User()));
    EXPECT_EQ(2, chooser.SelectedIndex());
    // The factory store is never offered as a save location, so it has no match.
    EXPECT_FALSE(chooser.SelectLocationWithMatchingGuid(FactoryStore()));
}

TEST_F(SaveLocations, AStoreListChangeGoesBackToTheFirstPageAndSaysSo)
{
    AddStore("A", "10000000-0000-0000-0000-000000000000");
    AddStore("B", "20000000-0000-0000-0000-000000000000");
    AddStore("C", "30000000-0000-0000-0000-000000000000");
    ChooserScreen chooser;
    Press(chooser, ASaveLocationMixin::kNextPageIndex);
    ASSERT_EQ(3, chooser.PageStart());
    testing::internal::CaptureStdout();
    // Mounting a store while the chooser is open prints a notice and resets the chooser to the
    // first page.
    AddStore("D", "40000000-0000-0000-0000-000000000000");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, chooser.PageStart());
    EXPECT_EQ(5, chooser.SaveLocationCount());
    EXPECT_EQ("Save location change to " + (fRoot / "stores/D") + "\n", printed);
}

TEST_F(SaveLocations, CardsAndUsbAreNamedByWhereTheyAreMounted)
{
    // Nothing at the first card root: a store on the second card keeps its own name.
    const AFilesystem second = MountCard("card2", "20000000-0000-0000-0000-000000000000");
    {
        ChooserScreen chooser;
        EXPECT_EQ("card2", chooser.DisplayName(second));
        EXPECT_EQ("User", chooser.DisplayName(User()));
    }
    // Once a card sits at the first root, cards are named SD1 and SD2 and the USB store is named
    // USB.
    const AFilesystem first = MountCard("card1", "10000000-0000-0000-0000-000000000000");
    const AFilesystem usb = MountCard("usb", "30000000-0000-0000-0000-000000000000");
    ChooserScreen chooser;
    EXPECT_EQ("SD1", chooser.DisplayName(first));
    EXPECT_EQ("SD2", chooser.DisplayName(second));
    EXPECT_EQ("USB", chooser.DisplayName(usb));
    EXPECT_EQ((std::vector<std::string>{"SD1", "SD2", "USB", "Cancel"}), Labels(chooser));
}
