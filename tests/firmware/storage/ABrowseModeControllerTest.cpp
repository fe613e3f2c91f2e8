// Browse mode opened from a mode, driven through the firmware with keys, clicks and the data
// dial; the browse screen draws into a real LCD image after every step.

#include "../core/EditableObjectTestSupport.h"
#include "../../engine/support/WaveFiles.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Instrument.h"
#include "engine/prefs/Preferences.h"
#include "engine/sampler/Sampler.h"
#include "base/errors/AFileException.h"
#include "firmware/modes/sample/ASample.h"
#include "firmware/modes/sample/ASampleModeController.h"

#include "base/files/AFileMessage.h"
#include "firmware/lcd/widgets/AScreenHeader.h"
#include "firmware/core/framework/ABrowseModeController.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>

#include <tinyxml.h>

using namespace EditableTest;

namespace
{
    // Row identifiers on the 500 x 240 LCD: the location selector, the category row, file row r.
    constexpr int32_t kLocation = -8;
    // The category row is one above the location selector. MinPropertyIndex is the location, -8.
    constexpr int32_t kCategoryRow = -7;
    // Maps a screen file row, counted from 1, to its property index. Row 1 is -6 and row 6 is -1,
    // matching the SelectedRow minus 7 check in the first test.
    int32_t FileRow(int row)
    {
        return row - 7;
    }
}

class BrowseMode : public EditableFixture
{
protected:
    void SetUp() override
    {
        EditableFixture::SetUp();
        // Each file holds its own name as text. A dotted name puts the file in the group before
        // the dot and shows the rest, so DRUMS.Kick shows as Kick in DRUMS. A subfolder names the
        // group, as FILLS/Roll does. Beta, with neither, falls in USER.
        for (const char* name : {"Beta", "DRUMS.Kick", "DRUMS.Snare", "FILLS/Roll"})
            ASSERT_TRUE(TestSupport::WriteTextFile(UserFile(std::string("patterns/") + name + ".tnpt"), name));
        // The parent is a document mode editing the user file Alpha, whose text is "alpha".
        mode = StartMode(UserDocument("Alpha", "alpha"));
    }

    ABrowseModeController* Open()
    {
        // Browse only posts the change of mode. Pump lets the firmware act on it, and Draw fills
        // the screen cells that the helpers read back.
        mode->Browse();
        Pump();
        Draw();
        return Browser();
    }

    // The dynamic_cast gives null whenever the topmost controller is not a browser, such as after
    // the browser has closed.
    ABrowseModeController* Browser() { return dynamic_cast<ABrowseModeController*>(Firmware().TopmostModeController()); }

    std::string Group() { return Browser()->Screen().CategoryCell().Text(); }

    // Steps the category row to the group, from the first group on.
    void ShowGroup(const std::string& group)
    {
        Click(kCategoryRow);
        // The guard caps the search at ten steps, so a group that never appears cannot loop
        // forever. The ASSERT then reports it.
        for (int guard = 0; guard < 10 && Group() != "Group: " + group; ++guard)
            PostData(DataStep, 1.0f);
        ASSERT_EQ("Group: " + group, Group());
    }

    std::set<std::string> Shown()
    {
        // Rows 1..NumObjectRows are read and empty cells skipped. A set makes the comparison blind
        // to order and to blank rows at the end.
        std::set<std::string> names;
        ACategorizedBrowseScreen& screen = Browser()->Screen();
        for (unsigned row = 1; row <= screen.NumObjectRows(); ++row)
            if (!screen.FileCell(row).Name().empty())
                names.insert(screen.FileCell(row).Name());
        return names;
    }

    // Clicks the file row showing that name.
    void ClickFile(const std::string& name)
    {
        ACategorizedBrowseScreen& screen = Browser()->Screen();
        // Only rows on screen are searched. A file scrolled out of view is reported as not shown.
        for (unsigned row = 1; row <= screen.NumObjectRows(); ++row)
            if (screen.FileCell(row).Name() == name)
            {
                Click(FileRow(static_cast<int>(row)));
                return;
            }
        ADD_FAILURE() << name << " is not shown";
    }

    // Replaced whenever a test closes the stack and starts a new document mode.
    TestDocumentMode* mode = nullptr;
};

TEST_F(BrowseMode, OpensOnTheParentsFileWithItsTitleAndKeys)
{
    ABrowseModeController* browser = Open();
    ASSERT_NE(nullptr, browser);
    EXPECT_EQ(mode, browser->GetParentController());
    ACategorizedBrowseScreen& screen = browser->Screen();
    EXPECT_EQ(&screen, Firmware().TopScreen());
    EXPECT_EQ("BROWSE DOCUMENTS", screen.Header().Title().Text());
    EXPECT_EQ("File", screen.FButtonLabel(AScreen::kFButton1));
    EXPECT_EQ("Edit", screen.FButtonLabel(AScreen::kFButton2));
    EXPECT_EQ("Load", screen.FButtonLabel(AScreen::kFButton3));
    EXPECT_EQ("Cancel", screen.FButtonLabel(AScreen::kFButton4));
    EXPECT_EQ("Group: USER", Group());
    ASSERT_GE(screen.SelectedRow(), 1u);
    EXPECT_EQ("Alpha", screen.FileCell(screen.SelectedRow()).Name());
    // The browser's property index for the highlighted file row is that row minus 7, the same
    // mapping FileRow uses.
    EXPECT_EQ(static_cast<int>(screen.SelectedRow()) - 7, browser->SelectedPropertyIndex());
    EXPECT_EQ(kLocation, browser->MinPropertyIndex());
}

TEST_F(BrowseMode, MovesThroughStoresAndCategories)
{
    Open();
    // kInvalidFilesystem in the header stands for all stores at once. From there one step selects
    // the user store alone and a second returns to all stores.
    EXPECT_EQ(AFilesystem::kInvalidFilesystem, Browser()->Screen().HeaderLocation()) << "all stores at first";
    EXPECT_EQ((std::set<std::string>{"Alpha", "Beta"}), Shown());

    // The location selector: the user store alone, then all stores again; the group stays.
    Click(kLocation);
    EXPECT_EQ(kLocation, Browser()->SelectedPropertyIndex());
    PostData(DataStep, 1.0f);
    EXPECT_EQ(User(), Browser()->Screen().HeaderLocation());
    EXPECT_EQ((std::set<std::string>{"Alpha", "Beta"}), Shown());
    PostData(DataStep, 1.0f);
    EXPECT_EQ(AFilesystem::kInvalidFilesystem, Browser()->Screen().HeaderLocation());
    EXPECT_EQ("Group: USER", Group());
    PostData(DataStep, -1.0f);
    EXPECT_EQ(User(), Browser()->Screen().HeaderLocation());

    // The category row: one group at a time, round and round.
    Click(kCategoryRow);
    // There are three groups here, so four steps pass each once and wrap to the first. A step back
    // from that point lands on the third.
    std::vector<std::string> groups;
    for (int step = 0; step < 4; ++step)
    {
        PostData(DataStep, 1.0f);
        groups.push_back(Group());
        const std::set<std::string> shown = Shown();
        if (Group() == "Group: DRUMS")
            EXPECT_EQ((std::set<std::string>{"Kick", "Snare"}), shown);
        else if (Group() == "Group: FILLS")
            EXPECT_EQ((std::set<std::string>{"Roll"}), shown);
        else
            EXPECT_EQ((std::set<std::string>{"Alpha", "Beta"}), shown) << Group();
    }
    // Only the set of the first three is compared, so the order in which groups come round is not
    // fixed.
    EXPECT_EQ((std::set<std::string>(groups.begin(), groups.begin() + 3)),
              (std::set<std::string>{"Group: DRUMS", "Group: FILLS", "Group: USER"}));
    EXPECT_EQ(groups[0], groups[3]);
    PostData(DataStep, -1.0f);
    EXPECT_EQ(groups[2], Group());
}

// The parent's list holds every group; the browse list shows the one group its "Group: " row
// names: the group of the parent's file, or of the first file when that one is not listed.
TEST_F(BrowseMode, TheGroupRowNamesTheGroupTheListShows)
{
    // The group each listed name belongs to, used to check that every name shown belongs to the
    // group in the heading.
    const std::map<std::string, std::string> groupOf = {{"Alpha", "USER"}, {"Beta", "USER"},
                                                        {"Kick", "DRUMS"}, {"Snare", "DRUMS"},
                                                        {"Roll", "FILLS"}, {"FactoryDoc", "<none>"}};
    struct Case
    {
        const char* file;  // the parent's file, in the user store
        bool listed;
        const char* group;
    };
    // Unsaved.tnpt is not among the written files. For it, the heading is not checked against a
    // fixed group, only against the names it lists.
    const Case cases[] = {
        {"patterns/Alpha.tnpt", true, "USER"},
        {"patterns/DRUMS.Snare.tnpt", true, "DRUMS"},
        {"patterns/FILLS/Roll.tnpt", true, "FILLS"},
        {"patterns/Unsaved.tnpt", false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Closing the eldest parent takes down the whole stack. Pump lets that finish before the
        // next mode starts.
        mode->GetEldestParentController()->Deactivate(true);
        Pump();
        TestDocument* document = new TestDocument;
        document->fFile = AHardwareFile(c.file, User());
        document->fText = "x";
        mode = StartMode(document);
        ASSERT_NE(nullptr, Open());
        const std::string heading = Group();
        // Cases with a null group skip this check. The loop below still ties every shown name to
        // the heading.
        if (c.group != nullptr)
        {
            EXPECT_EQ(std::string("Group: ") + c.group, heading);
        }
        const std::set<std::string> shown = Shown();
        ASSERT_FALSE(shown.empty());
        // Groups are told apart without regard to case.
        auto upper = [](std::string text) {
            // toupper gets unsigned char values, since passing a negative char to it is undefined.
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
            return text;
        };
        for (const std::string& name : shown)
            EXPECT_EQ(upper(heading), upper("Group: " + groupOf.at(name))) << name;
        if (c.listed)
        {
            EXPECT_EQ(c.file, Browser()->Screen().SelectedObject().GetRelativePath());
        }
        // Closes the browser so the new mode is topmost before the next case closes the stack.
        SoftKey(3);
        ASSERT_EQ(mode, Firmware().TopmostModeController());
    }
}

TEST_F(BrowseMode, LoadHandsTheSelectedFileToTheParentAndCloses)
{
    const struct
    {
        const char* how;
        std::function<void()> press;
    } ways[] = {
        {"Load key", [this] { SoftKey(AScreen::kFButton3); }},
        {"data button", [this] { Post(DataButton); }},
        {"Return", [this] { Key(juce::KeyPress::returnKey); }},
    };
    for (const auto& way : ways)
    {
        // Cleared for each way, so each check sees exactly the one load call that way made.
        mode->fBrowsed.clear();
        Open();
        ClickFile("Beta");
        way.press();
        EXPECT_EQ(std::vector<std::string>{"load patterns/Beta.tnpt"}, mode->fBrowsed) << way.how;
        EXPECT_EQ(mode, Firmware().TopmostModeController()) << way.how;
        // Each file's text is its own name, so "Beta" here shows the parent really read Beta.tnpt.
        EXPECT_EQ("Beta", mode->Object()->fText) << way.how;
        EXPECT_EQ(&mode->fScreen, Firmware().TopScreen()) << way.how;
    }
}

TEST_F(BrowseMode, LoadingOverUnsavedChangesShowsTheNewItemAndThenAsksAboutTheOld)
{
    mode->Object()->fText = "changed";
    mode->Object()->fDirty = true;
    Open();
    ClickFile("Beta");
    // The document is dirty, yet the new item is loaded and the browser closed first. Only after
    // that is the question about the old changes asked.
    SoftKey(AScreen::kFButton3);
    EXPECT_EQ("Beta", mode->Object()->fText);
    EXPECT_EQ(nullptr, mode->GetChildController());
    EXPECT_EQ("\nLoading another item...\n\n\n\nDo you want to save your changes before loading the new item?",
              TopMessage());
    SoftKey(AScreen::kFButton4); // Yes: saved where it was
    // Answering yes writes the old text to the old file, Alpha.tnpt, while the parent keeps
    // showing Beta.
    EXPECT_EQ("changed", ReadFile(UserFile("patterns/Alpha.tnpt")));
    EXPECT_EQ("Beta", mode->Object()->fText);
    EXPECT_EQ(&mode->fScreen, Firmware().TopScreen());
}

TEST_F(BrowseMode, FileAndEditGoToTheParentAndCancelCallsNothing)
{
    Open();
    ShowGroup("DRUMS");
    ClickFile("Kick");
    // File hands a rename of the selected path to the parent and closes the browser.
    SoftKey(AScreen::kFButton1);
    EXPECT_EQ(std::vector<std::string>{"rename patterns/DRUMS.Kick.tnpt"}, mode->fBrowsed);
    EXPECT_EQ(mode, Firmware().TopmostModeController());

    Open();
    ShowGroup("DRUMS");
    ClickFile("Snare");
    SoftKey(AScreen::kFButton2);
    // back() because fBrowsed still holds the rename from the File key above.
    EXPECT_EQ("edit patterns/DRUMS.Snare.tnpt", mode->fBrowsed.back());
    EXPECT_EQ(mode, Firmware().TopmostModeController());

    mode->fBrowsed.clear();
    // Three ways to cancel: the fourth soft key, Exit and the cursor button. None of them may call
    // the parent.
    for (auto cancel : {std::function<void()>([this] { SoftKey(AScreen::kFButton4); }),
                        std::function<void()>([this] { Post(Exit); }),
                        std::function<void()>([this] { Post(CursorButton); })})
    {
        Open();
        cancel();
        EXPECT_EQ(mode, Firmware().TopmostModeController());
        EXPECT_EQ(nullptr, mode->GetChildController());
    }
    EXPECT_TRUE(mode->fBrowsed.empty());
    EXPECT_EQ("alpha", mode->Object()->fText);
}

TEST_F(BrowseMode, WithoutFileAndEditThoseKeysAreBlankAndDoNothing)
{
    // With File and Edit not offered, those two keys get blank labels and are ignored. The browser
    // stays open and only Load reaches the parent.
    mode->fOfferFileAndEdit = false;
    ABrowseModeController* browser = Open();
    EXPECT_EQ("", browser->Screen().FButtonLabel(AScreen::kFButton1));
    EXPECT_EQ("", browser->Screen().FButtonLabel(AScreen::kFButton2));
    SoftKey(AScreen::kFButton1);
    SoftKey(AScreen::kFButton2);
    EXPECT_EQ(browser, Firmware().TopmostModeController());
    EXPECT_TRUE(mode->fBrowsed.empty());
    SoftKey(AScreen::kFButton3);
    EXPECT_EQ(1u, mode->fBrowsed.size());
}

TEST_F(BrowseMode, CursorStepsScrollPastTheEndsAndSkipEmptyRows)
{
    // Twelve files, File10 to File21, all in group LONG, give more than one screen of rows.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(TestSupport::WriteTextFile(UserFile("patterns/LONG.File" + std::to_string(10 + i) + ".tnpt"), "x"));
    ABrowseModeController* browser = Open();
    Click(kCategoryRow);
    // The loop has no guard and depends on the LONG group written just above being present.
    while (Group() != "Group: LONG")
        PostData(DataStep, 1.0f);
    ACategorizedBrowseScreen& screen = browser->Screen();
    EXPECT_EQ(0, screen.TopIndex());

    // Down to the last row, then on: the list moves, the highlight stays.
    Click(FileRow(6));
    // At top index 0, rows 1–6 hold File10..File15. A step down from the last row scrolls to top
    // index 1, so row 6 now holds File16 and the highlight stays on row 6.
    Post(CursorStep, 1);
    EXPECT_EQ(6u, screen.SelectedRow());
    EXPECT_EQ(1, screen.TopIndex());
    EXPECT_EQ("File16", screen.FileCell(6).Name());

    // Up past the location selector: back one file each time, never before the first.
    Click(kLocation);
    // With the location selector selected, a step up scrolls the list back one file. At top index
    // 0 it cannot go further, and the selection stays on the selector.
    Post(CursorStep, -1);
    EXPECT_EQ(0, screen.TopIndex());
    Post(CursorStep, -1);
    EXPECT_EQ(0, screen.TopIndex());
    EXPECT_EQ(kLocation, browser->SelectedPropertyIndex());

    // A short group: a step onto an empty row leaves the cursor where it was.
    Click(kCategoryRow);
    // FILLS holds only Roll, so row 2 is empty. A step down onto it leaves both the property index
    // and the screen row on row 1.
    while (Group() != "Group: FILLS")
        PostData(DataStep, 1.0f);
    Click(FileRow(1));
    Post(CursorStep, 1);
    EXPECT_EQ(FileRow(1), browser->SelectedPropertyIndex());
    EXPECT_EQ(1u, screen.SelectedRow());
}

TEST_F(BrowseMode, TheDataDialMovesOneFileAtATimeOnAFileRow)
{
    ABrowseModeController* browser = Open();
    Click(kLocation);
    PostData(DataStep, 1.0f); // the user store: five files
    Click(FileRow(1));
    const std::string first = browser->Screen().FileCell(1).Name();
    // On a file row even a shifted step moves one file. Top index 1 means the list scrolled by
    // one, so row 1 shows the next name.
    PostData(DataStep, 1.0f, kShiftKeyPressed); // ten with shift, still one row
    EXPECT_EQ(1, browser->Screen().TopIndex());
    EXPECT_NE(first, browser->Screen().FileCell(1).Name());
    PostData(DataStep, -1.0f);
    EXPECT_EQ(first, browser->Screen().FileCell(1).Name());
}

TEST_F(BrowseMode, OnlyReturnTabAndTheArrowsDoAnythingOnTheKeyboard)
{
    ABrowseModeController* browser = Open();
    const int before = browser->SelectedPropertyIndex();
    // Neither key may change mode or selection.
    Key('p'); // a key the framework would turn into a command
    Key(' ');
    EXPECT_EQ(browser, Firmware().TopmostModeController());
    EXPECT_EQ(before, browser->SelectedPropertyIndex());
    // Tab acts as a cursor step, so the selected property index moves.
    Key(juce::KeyPress::tabKey); // a cursor step
    EXPECT_NE(before, browser->SelectedPropertyIndex());
}

TEST_F(BrowseMode, ADroppedFileOfTheListIsSelectedAndAnotherChangesNothing)
{
    ABrowseModeController* browser = Open();
    auto drop = [this](const AHardwareFile& file) {
        // The file arrives as a ChangeFile event carrying an AFileMessage. Draw afterwards so the
        // screen cells show the result.
        Dispatch(AFirmwareEvent(ChangeFile, new AFileMessage(file), 0, nullptr, kNoModifiers));
        Draw();
    };
    // Snare is in the user store's DRUMS group, and dropping it selects it in the list.
    drop(AHardwareFile("patterns/DRUMS.Snare.tnpt", User()));
    ACategorizedBrowseScreen& screen = browser->Screen();
    EXPECT_EQ("Snare", screen.FileCell(screen.SelectedRow()).Name());

    const unsigned row = screen.SelectedRow();
    const int top = screen.TopIndex();
    // A sample file is not in this pattern list, so the selected row and the scroll position stay
    // as they were.
    drop(AHardwareFile("samples/kick.wav", User()));
    EXPECT_EQ(row, screen.SelectedRow());
    EXPECT_EQ(top, screen.TopIndex());
}

TEST_F(BrowseMode, AStoreComingOrGoingRefreshesTheList)
{
    Open();
    EXPECT_FALSE(Shown().count("OnStick"));
    // The store's folder and pattern are written before AddStore, so the new store is already
    // populated when it is announced.
    const std::string stick = fRoot / "stores/Stick";
    ASSERT_TRUE(TestSupport::WriteTextFile(stick + "/patterns/OnStick.tnpt", "x"));
    AddStore("Stick", "0aaaaaaa-0000-0000-0000-000000000001");
    Draw();
    EXPECT_TRUE(Shown().count("OnStick"));
    // After the unmount is announced and the screen redrawn, the store's file is no longer listed.
    StoreTest::AnnounceUnmount(stick);
    Draw();
    EXPECT_FALSE(Shown().count("OnStick"));
}

TEST_F(BrowseMode, PlayAndStopEndHereAndPadsStopButMidiNotesPass)
{
    ABrowseModeController* browser = Open();
    // The browser consumes Play and Stop itself: both return true.
    EXPECT_TRUE(browser->HandleEvent(AFirmwareEvent(Play, nullptr, 0, nullptr, kNoModifiers)));
    EXPECT_TRUE(browser->HandleEvent(AFirmwareEvent(Stop, nullptr, 0, nullptr, kNoModifiers)));
    // Pad presses and pitch bend are consumed by the realtime handler. Note on, note off, control
    // change and pitch wheel return false, so they pass on to other handlers.
    EXPECT_TRUE(browser->HandleRealtimeEvent(AFirmwareEvent(PadPress, new PadInfo{3, 100}, 0, nullptr, kNoModifiers)));
    EXPECT_TRUE(browser->HandleRealtimeEvent(AFirmwareEvent(PitchBend, new float(0.5f), 0, nullptr, kNoModifiers)));
    for (FirmwareEventType type : {NoteOn, NoteOff, ControlChange, PitchWheel})
        EXPECT_FALSE(browser->HandleRealtimeEvent(AFirmwareEvent(type, nullptr, 0, nullptr, kNoModifiers))) << type;
    EXPECT_EQ(browser, Firmware().TopmostModeController());
}

TEST_F(BrowseMode, TheBrowserWritesNoStateAndItsParentGetsItsChildLinkBack)
{
    ABrowseModeController* browser = Open();
    TiXmlElement element("Mode");
    // The browser adds no child elements when asked for its state.
    browser->WriteState(element);
    EXPECT_EQ(nullptr, element.FirstChild());
    // While the browser is open, the parent links to it as its child. Cancel clears that link.
    EXPECT_EQ(browser, mode->GetChildController());
    SoftKey(AScreen::kFButton4);
    EXPECT_EQ(nullptr, mode->GetChildController());
}

// ---- Playing samples while browsing from sample mode ----

namespace
{
    // Sample mode opening the browser on the samples, as the mode does.
    class BrowsingSampleMode : public ASampleModeController
    {
    public:
        // Both constructor arguments are null.
        BrowsingSampleMode() : ASampleModeController(nullptr, nullptr) {}
        bool ActivateBrowseChild(AModeController* child) override
        {
            // Any child that is not a browser is refused by returning false.
            ABrowseModeController* browser = dynamic_cast<ABrowseModeController*>(child);
            if (browser == nullptr)
                return false;
            browser->Activate();
            // Configured to list all stores, titled "BROWSE SAMPLES", with the sample-mode
            // arguments shown here.
            browser->Configure("BROWSE SAMPLES", AFilesystem::kInvalidFilesystem, "SampleMode", true);
            // The unique_ptr owns the sample name list and destroys it when this method returns,
            // after BrowseObjects has been given it.
            std::unique_ptr<AFileList::AContext> context(AHardwareFileManager::Installed()->SampleNameList());
            browser->BrowseObjects(context.get());
            return true;
        }
    };
}

class SampleAudition : public BrowseMode
{
protected:
    void SetUp() override
    {
        BrowseMode::SetUp();
        // Two valid mono WAVs of 2000 frames at 44100 Hz, 16-bit, plus Broken.wav, which holds
        // only text and is not a sample.
        for (const char* name : {"Clap", "Hat"})
            ASSERT_TRUE(WaveFiles::Write(UserFile(std::string("samples/") + name + ".wav"),
                                         std::vector<float>(2000, 0.5f), 1, 44100, 16));
        ASSERT_TRUE(TestSupport::WriteTextFile(UserFile("samples/Broken.wav"), "not a sample"));
        // The driver and metronome preferences are set before get_instance is called on the next
        // lines.
        D2Urod::Preferences* preferences = D2Urod::Preferences::getInstance();
        preferences->m_sAudioDriver = "APluginDriver";
        preferences->m_bUseMetronome = false;
        D2Urod::Vozozuzu::get_instance();
        // The document mode from the base fixture is closed so the sample mode becomes the parent
        // of the browser.
        mode->GetEldestParentController()->Deactivate(true);
        Pump();
        sampleMode = new BrowsingSampleMode();
        sampleMode->Activate();
    }

    void TearDown() override
    {
        // The base fixture is torn down before the instance is deleted.
        BrowseMode::TearDown();
        D2Urod::Vozozuzu::delete_instance();
    }

    ABrowseModeController* OpenSamples()
    {
        // The browser is opened from the sample mode, so its ActivateBrowseChild override
        // configures it.
        sampleMode->Browse();
        Pump();
        Draw();
        return Browser();
    }

    // The voices once what was sent is taken up: no cycle runs by itself here, so the test
    // does what a cycle does first.
    int Playing() const
    {
        D2Urod::Sampler* sampler = D2Urod::AudioEngine::get_instance()->get_sampler();
        // Without this call, notes sent since the last cycle would not yet be counted.
        sampler->ApplyWaitingOperations();
        return sampler->NumPlayingNotes();
    }

    BrowsingSampleMode* sampleMode = nullptr;
};

TEST_F(SampleAudition, PlayLoadsTheSelectedSampleOnceAndPlaysItThroughACopyOfTheModesInstrument)
{
    ABrowseModeController* browser = OpenSamples();
    ASSERT_NE(nullptr, browser);
    // The sample mode's first layer is kept to show that auditioning leaves it in place.
    const boost::shared_ptr<D2Urod::InstrumentLayer> ownLayer = sampleMode->Instrument()->get_layer(0);
    ClickFile("Clap");
    Post(Play);
    // Play loads the selected file into the browser's AuditionedSample and starts one voice.
    const ABrowseModeController::AuditionedSample* clap = browser->AuditionSample();
    ASSERT_NE(nullptr, clap);
    EXPECT_EQ("samples/Clap.wav", browser->AuditionedFile().GetRelativePath());
    EXPECT_EQ(1, Playing());

    // The same file again: the same sample, played anew.
    Post(Play);
    // The same pointer as before: playing the same file again does not load it a second time.
    EXPECT_EQ(clap, browser->AuditionSample());
    EXPECT_EQ(1, Playing());

    // Another file: that one is loaded in its place.
    ClickFile("Hat");
    Post(Play);
    EXPECT_EQ("samples/Hat.wav", browser->AuditionedFile().GetRelativePath());
    EXPECT_EQ(1, Playing());
    // Auditioning plays through a copy of the mode's instrument, so the mode's own layer pointer
    // is the same afterwards.
    EXPECT_EQ(ownLayer, sampleMode->Instrument()->get_layer(0)) << "sample mode's own instrument is untouched";

    // A file that is no sample plays nothing, and the browser goes on.
    ClickFile("Broken");
    Post(Play);
    ASSERT_NE(nullptr, browser->AuditionSample());
    // A file that fails to load still yields an AuditionedSample, but with no sample in it.
    // Nothing plays and the browser stays open.
    EXPECT_FALSE(browser->AuditionSample()->Sample());
    EXPECT_EQ("samples/Broken.wav", browser->AuditionedFile().GetRelativePath());
    EXPECT_EQ(browser, Firmware().TopmostModeController());
}

TEST_F(SampleAudition, OtherParentsPlayNothing)
{
    sampleMode->GetEldestParentController()->Deactivate(true);
    Pump();
    // With a document mode as parent, Play neither creates an audition sample nor starts a voice.
    mode = StartMode(UserDocument("Alpha", "alpha"));
    ABrowseModeController* browser = Open();
    Post(Play);
    EXPECT_EQ(nullptr, browser->AuditionSample());
    EXPECT_EQ(0, Playing());
}

// ---- Stores and groups while browsing from sample mode ----

class SampleStores : public SampleAudition
{
protected:
    void SetUp() override
    {
        // Before the sample list is first read.
        StoreTest::MakeFolder(Factory() + "/samples/Kick");
        // The factory store gets a Kick subfolder with two samples, plus one sample at its top
        // level.
        for (const char* path : {"samples/Kick/Boom.wav", "samples/Kick/Thud.wav", "samples/NewSample.wav"})
            ASSERT_TRUE(WaveFiles::Write(Factory() + "/" + path, std::vector<float>(2000, 0.5f), 1, 44100, 16));
        SampleAudition::SetUp();
        // The browsing sample mode from the base fixture is closed and a plain
        // ASampleModeController takes its place.
        sampleMode->GetEldestParentController()->Deactivate(true);
        Pump();
        realMode = new ASampleModeController(nullptr, nullptr);
        realMode->Activate();
    }

    ASampleModeController* realMode = nullptr;
};

TEST_F(SampleStores, EveryStoreChosenShowsAGroupOfItsOwnFiles)
{
    // Opened on a factory sample of a group the user store does not have.
    ASSERT_TRUE(realMode->SelectSamplePath(AHardwareFile("samples/Kick/Boom.wav", FactoryStore())));
    // The path selected is a factory sample in group Kick, which the user store lacks. The browser
    // still opens on that group, shown as "KICK".
    realMode->Browse();
    Pump();
    Draw();
    ASSERT_NE(nullptr, Browser());
    EXPECT_EQ("Group: KICK", Group());
    Click(kLocation);
    // Round the selector twice, both ways: each store shows its own files, whichever group
    // the store shown before was on.
    for (float direction : {1.0f, -1.0f})
        for (int step = 0; step < 6; ++step)
        {
            // Six steps each way take the selector round its stores more than once. Every store
            // must list some samples, whichever group the store before it showed.
            PostData(DataStep, direction);
            const AFilesystem store = Browser()->Screen().HeaderLocation();
            SCOPED_TRACE(store.GetName() + ", " + Group());
            EXPECT_FALSE(Shown().empty()) << "every store holds samples";
            // The user store shows its three samples under USER. Everything the factory store
            // shows must be one of its three samples.
            if (store == User())
            {
                EXPECT_EQ((std::set<std::string>{"Broken", "Clap", "Hat"}), Shown());
                EXPECT_EQ("Group: USER", Group());
            }
            else if (store == FactoryStore())
            {
                const std::set<std::string> factory{"Boom", "NewSample", "Thud"};
                for (const std::string& name : Shown())
                    EXPECT_TRUE(factory.count(name)) << name;
            }
        }
}
