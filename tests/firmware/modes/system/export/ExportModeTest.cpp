// Export mode over a stand-in pattern mode: what it shows, its two soft-key properties, its
// settings node, arming with Record and which keys it leaves to the parent.

#include "ExportTestSupport.h"

#include "base/errors/AImplementationException.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/core/framework/AModeSwitching.h"
#include "firmware/lcd/screens/AScreenManager.h"

#include <tinyxml.h>

using ExportTest::Fixture;

namespace
{
    class ExportMode : public Fixture
    {
    protected:
        std::string Value(AScreen::FButtonIndex key) const
        {
            // A key with no button gives null, and Value then reports an empty string instead of
            // dereferencing it.
            const AScreenButton* button = Mode()->Screen().FButton(key);
            return button != nullptr ? button->Value() : std::string();
        }
        // Reads the LED recorder kept by the fixture.
        bool Lit(const char* led) const { return fLeds.LedIsLit(led); }
    };
}

TEST_F(ExportMode, OpensOverPatternModeWithTheObjectAndItsTwoSoftKeys)
{
    OneBarPattern();
    AExportModeController* mode = Open();
    ASSERT_NE(nullptr, mode);
    EXPECT_EQ(fParent, mode->GetParentController());
    EXPECT_EQ(AModeController::Pattern, mode->ExportedMode());
    // The header title has a leading space.
    EXPECT_EQ(" EXPORT", const_cast<AExportScreen&>(mode->Screen()).Header().Title().Text());
    EXPECT_EQ("Beat", mode->Screen().ObjectName().Text());
    EXPECT_EQ("Export Mode", mode->Screen().FButtonLabel(AScreen::kFButton1));
    EXPECT_EQ("Bit Depth", mode->Screen().FButtonLabel(AScreen::kFButton2));
    EXPECT_EQ("", mode->Screen().FButtonLabel(AScreen::kFButton3));
    // These are the defaults on entry: Mixdown mode and 16-bit depth.
    EXPECT_EQ("Mixdown", Value(AScreen::kFButton1));
    EXPECT_EQ("16", Value(AScreen::kFButton2));
    EXPECT_EQ(0, mode->SelectedPropertyIndex());
    EXPECT_EQ("", mode->Screen().ProgressText().Text());
    EXPECT_TRUE(Lit("Export"));
    // The solo state the object had on entry is what every run returns to.
    EXPECT_EQ(1, fParent->fSnapshots);

    // The top screen is drawn into a display while the screen manager's lock is held. The test
    // passes if drawing completes without throwing.
    ADisplay display;
    AScreenManager::ScopedLock lock(*AFirmware::getInstance());
    AScreenManager::Installed()->TopScreen()->Display(display);
}

TEST_F(ExportMode, DataStepsOnTheFirstKeyCycleTheExportModeBothWays)
{
    OneBarPattern();
    Open();
    struct Case
    {
        float step;
        const char* shown;
    };
    // -1 goes back; any other step, -2 too, goes forwards.
    const Case cases[] = {{-1, "Pads"}, {-1, "Tracks"}, {-1, "Live"}, {-1, "Mixdown"}, {1, "Live"},
                          {-2, "Tracks"}, {3, "Pads"},  {0.5f, "Mixdown"}};
    // Starting from Mixdown, going back steps through Pads, Tracks, Live and back to Mixdown.
    // Going forward from Mixdown gives Live; -2 then moves forward to Tracks, 3 to Pads, and 0.5
    // wraps to Mixdown. Each event moves one place, whatever its size.
    for (const Case& c : cases)
    {
        Step(c.step);
        EXPECT_EQ(c.shown, Value(AScreen::kFButton1)) << "step " << c.step;
    }
}

TEST_F(ExportMode, TheSecondKeyTogglesTheBitDepthAndWritesTheSystemSetting)
{
    // The depth is set before Open so the screen reads 24 on entry.
    Settings().SetExportBitDepth(24);
    OneBarPattern();
    AExportModeController* mode = Open();
    EXPECT_EQ("24", Value(AScreen::kFButton2));
    // Selecting the second property makes data steps change the bit depth.
    SoftKey(1);
    EXPECT_EQ(1, mode->SelectedPropertyIndex());
    for (const char* shown : {"16", "24", "16"})
    {
        Step(-1);
        EXPECT_EQ(shown, Value(AScreen::kFButton2));
        EXPECT_EQ(std::stoi(shown), Settings().ExportBitDepth());
    }
    // The other keys select nothing.
    SoftKey(2);
    EXPECT_EQ(1, mode->SelectedPropertyIndex());
    SoftKey(0);
    EXPECT_EQ(0, mode->SelectedPropertyIndex());
}

TEST_F(ExportMode, TheSettingsNodeKeepsTheExportMode)
{
    AExportModeController mode(AModeController::Pattern, fParent);
    struct Case
    {
        const char* stored; // null: no "ExportMode" element
        AExportModeController::ExportMode read;
    };
    // Names match case-sensitively. Lowercase "tracks", an empty text and a missing element all
    // read as Mixdown.
    const Case cases[] = {{"Live", AExportModeController::kExportModeLive},
                          {"Tracks", AExportModeController::kExportModeTracks},
                          {"Pads", AExportModeController::kExportModePads},
                          {"Mixdown", AExportModeController::kExportModeMixdown},
                          {"tracks", AExportModeController::kExportModeMixdown},
                          {"", AExportModeController::kExportModeMixdown},
                          {nullptr, AExportModeController::kExportModeMixdown}};
    for (const Case& c : cases)
    {
        // Resetting to Pads before each read makes a fallback to Mixdown visible, so it cannot be
        // a leftover from the previous case.
        mode.SetExportMode(AExportModeController::kExportModePads);
        TiXmlElement node(AExportModeController::kPersistentSettingsNode);
        if (c.stored != nullptr)
        {
            TiXmlElement child("ExportMode");
            child.InsertEndChild(TiXmlText(c.stored));
            node.InsertEndChild(child);
        }
        // Reading returns true even when the stored text is unrecognised.
        EXPECT_TRUE(mode.ReadPersistentSettings(node));
        EXPECT_EQ(c.read, mode.GetExportMode()) << (c.stored != nullptr ? c.stored : "none");

        TiXmlElement written(AExportModeController::kPersistentSettingsNode);
        EXPECT_TRUE(mode.WritePersistentSettings(written));
        ASSERT_NE(nullptr, written.FirstChildElement("ExportMode"));
        // Whatever was read is written back by its canonical name, so a bad value is stored as
        // "Mixdown".
        EXPECT_STREQ(AExportModeController::ExportModeName(c.read), written.FirstChildElement("ExportMode")->GetText());
    }
    mode.SetExportMode(AExportModeController::kExportModeLive);
    // The defaults restore Mixdown even from Live.
    mode.UseDefaultSettings();
    EXPECT_EQ(AExportModeController::kExportModeMixdown, mode.GetExportMode());
}

TEST_F(ExportMode, LeavingWritesTheNodeAndTheNextVisitReadsIt)
{
    OneBarPattern();
    Open();
    // One step back from Mixdown is Pads.
    Step(-1); // Pads
    Send(Exit);
    EXPECT_EQ(nullptr, Mode());
    // Leaving saved the settings document to the file the file manager names, with the node under
    // the root element.
    TiXmlDocument document(SettingsFile().c_str());
    ASSERT_TRUE(document.LoadFile());
    const TiXmlElement* node = document.RootElement()->FirstChildElement("ExportModeController");
    ASSERT_NE(nullptr, node);
    EXPECT_STREQ("Pads", node->FirstChildElement("ExportMode")->GetText());

    // Opening again reads the saved node, so the first key shows Pads.
    Open();
    EXPECT_EQ("Pads", Value(AScreen::kFButton1));
}

TEST_F(ExportMode, RecordOnAnEmptyPatternExplainsAndStaysUnarmed)
{
    Open();
    // The pattern was never filled here, so there is nothing to export. Record reports this and
    // leaves the mode unarmed.
    Send(Record);
    EXPECT_EQ("The object cannot be exported because it is empty.", TopMessage());
    EXPECT_FALSE(Mode()->RecordArmed());
    EXPECT_FALSE(Lit("Record"));
}

TEST_F(ExportMode, RecordArmsAndLeavingDarkensItsLed)
{
    OneBarPattern();
    AExportModeController* mode = Open();
    Send(Record);
    EXPECT_TRUE(mode->RecordArmed());
    EXPECT_TRUE(Lit("Record"));
    // RecordOn while armed keeps the armed state. RecordOff disarms and RecordOn arms again, with
    // the LED following each change.
    Send(RecordOn); // already armed
    EXPECT_TRUE(mode->RecordArmed());
    Send(RecordOff);
    EXPECT_FALSE(mode->RecordArmed());
    EXPECT_FALSE(Lit("Record"));
    Send(RecordOn);
    EXPECT_TRUE(Lit("Record"));

    // Counting before Exit isolates the single revert that leaving performs.
    const int reverts = fParent->fReverts;
    Send(Exit);
    EXPECT_EQ(nullptr, Mode());
    EXPECT_EQ(fParent, AModeSwitching::Installed()->TopmostModeController());
    EXPECT_EQ(nullptr, fParent->GetChildController());
    EXPECT_FALSE(Lit("Record"));
    EXPECT_FALSE(Lit("Export"));
    EXPECT_EQ(reverts + 1, fParent->fReverts);
}

TEST_F(ExportMode, KeysTheModeLeavesToItsParent)
{
    OneBarPattern();
    struct Case
    {
        bool armed;
        AExportModeController::ExportMode mode;
        FirmwareEventType key;
        bool parentSeesIt;
    };
    // Unarmed, the transport keys reach the parent. Armed, the mode keeps SeekToBeginning and Edit
    // in Mixdown and SeekForward in Tracks. Stop in Mixdown and SeekBackward in Live still reach
    // the parent.
    const Case cases[] = {
        {false, AExportModeController::kExportModeMixdown, ::Play, true},
        {false, AExportModeController::kExportModeMixdown, Stop, true},
        {true, AExportModeController::kExportModeMixdown, Stop, true}, // no run under way
        {false, AExportModeController::kExportModeMixdown, SeekToBeginning, true},
        {true, AExportModeController::kExportModeMixdown, SeekToBeginning, false},
        {true, AExportModeController::kExportModeTracks, SeekForward, false},
        {true, AExportModeController::kExportModeLive, SeekBackward, true},
        {true, AExportModeController::kExportModeMixdown, Edit, false},
    };
    for (const Case& c : cases)
    {
        // Each case opens a fresh mode and ends with Exit, so the parent is back on top for the
        // next case.
        AExportModeController* mode = Open();
        ASSERT_NE(nullptr, mode);
        mode->SetExportMode(c.mode);
        if (c.armed)
            Send(Record);
        fParent->fEvents.clear();
        Send(c.key);
        const bool seen = std::find(fParent->fEvents.begin(), fParent->fEvents.end(), c.key) != fParent->fEvents.end();
        EXPECT_EQ(c.parentSeesIt, seen) << "event " << c.key << " armed " << c.armed << " mode " << c.mode;
        // None of these keys starts a run, not even Play while armed.
        EXPECT_FALSE(Mode()->Exporting());
        Send(Exit);
    }
}

TEST_F(ExportMode, EditAndSampleBeforeAnyExportDoesNothing)
{
    OneBarPattern();
    AExportModeController* mode = Open();
    fParent->fEvents.clear();
    // Before any export there is no file to open. The mode stays on top and the parent sees no
    // event.
    Send(SampleMode, kEditButtonPressed);
    EXPECT_EQ(mode, AModeSwitching::Installed()->TopmostModeController());
    EXPECT_TRUE(fParent->fEvents.empty());
}

TEST_F(ExportMode, NamedAfterConstructionItTakesThePatternAsFromPatternMode)
{
    OneBarPattern();
    Settings().SetExportBitDepth(24);
    // Entered over Mixx mode: built for Mixx, then handed pattern mode's controller.
    AExportModeController mode(AModeController::Mixx, nullptr);
    EXPECT_EQ(0, fParent->fSnapshots);
    EXPECT_EQ(nullptr, mode.Exportable());
    // Handing over pattern mode takes the snapshot and reads the bit-depth setting; a depth of 24
    // means Export16Bit is false.
    mode.SetExportedMode(AModeController::Pattern, fParent);
    EXPECT_EQ(1, fParent->fSnapshots);
    EXPECT_FALSE(mode.Export16Bit());
    EXPECT_EQ(&fParent->fPattern, mode.Pattern());
    EXPECT_EQ(fParent, mode.ExportedController());
    EXPECT_EQ(1, mode.NumberOfExports());
    mode.SetExportMode(AExportModeController::kExportModePads);
    // The export count changes only when UpdateNumberOfExports is called after the mode is set.
    mode.UpdateNumberOfExports();
    EXPECT_EQ(3, mode.NumberOfExports()); // pads 36 and 38, and the instrument track
    mode.SetExportMode(AExportModeController::kExportModeTracks);
    mode.UpdateNumberOfExports();
    EXPECT_EQ(2, mode.NumberOfExports());
}

TEST_F(ExportMode, OnlyAPatternExportAsksForPatternMode)
{
    AExportModeController song(AModeController::Song, nullptr);
    try
    {
        song.PatternController();
        FAIL() << "no exception";
    }
    catch (const AImplementationException& e)
    {
        // Only a substring of what() is checked, so text around the message does not matter.
        EXPECT_NE(std::string(e.what()).find(
                      "ExportModeController: Pattern mode controller requested for a mode that cannot provide it."),
                  std::string::npos);
    }
    AExportModeController pattern(AModeController::Pattern, fParent);
    EXPECT_EQ(nullptr, pattern.PatternController()); // a stand-in, not pattern mode's controller
}

TEST_F(ExportMode, ARunWithNothingToWriteShowsNoProgress)
{
    // An empty pattern in Tracks mode: no file to write, and no division by that count.
    AExportModeController* mode = Open();
    // Open ran without OneBarPattern, so the pattern is empty and Tracks finds no file to write.
    mode->SetExportMode(AExportModeController::kExportModeTracks);
    mode->UpdateNumberOfExports();
    EXPECT_EQ(0, mode->NumberOfExports());
    EXPECT_EQ(0.0f, mode->PercentComplete());
    // With zero exports, the progress bar stays at 0 and the text stays empty.
    mode->DisplayProgressStatus();
    EXPECT_EQ(0.0f, mode->Screen().ProgressBar().FloatValue());
    EXPECT_EQ("", mode->Screen().ProgressText().Text());
}
