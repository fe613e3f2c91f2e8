/*
 * Checks the sample mode controller end to end. It covers which screen and page each key shows,
 * edits and undo rewriting the file on disk, and the amplify preview. It also covers read-only
 * refusals on a factory sample, naming of copies and saves, delete, record arming with the input
 * thru, and gauge drags. Each test opens either a 100-frame stereo ramp from Kick or a factory
 * file through StartOn. It then posts keys and reads back the controller's state or the file
 * itself. Press looks for a label across both soft-key pages, so tests don't depend on which page
 * a button sits on.
 */
#include "SampleTestSupport.h"

#include "engine/model/Instrument.h"
#include "firmware/modes/sample/dialogs/AAmplifyScreen.h"
#include "firmware/modes/sample/screens/AAuditionSampleScreen.h"
#include "firmware/modes/sample/screens/AEditSampleScreen.h"
#include "firmware/modes/sample/screens/ARecordSampleScreen.h"
#include "firmware/modes/sample/screens/ATrimSampleScreen.h"
#include "firmware/modes/system/ASystemSettings.h"

using namespace SampleTest;

namespace
{
    constexpr int kUserStoreKey = 0; // the first store on the save screen: the user store
}

class SampleMode : public SampleFixture
{
protected:
    // Kick.wav: a stereo ramp of 100 frames in the user store's KICKS category.
    AHardwareFile Kick() { return Wav("samples/KICKS/Kick.wav", Ramp(100, 2), 2); }

    // Like selecting a file from the audition screen: no Edit key is posted, so the mode stays on
    // that screen.
    ASampleModeController* StartOn(const AHardwareFile& file)
    {
        ASampleModeController* mode = StartSampleMode();
        if (mode == nullptr)
            return nullptr;
        mode->SelectSamplePath(file);
        Pump();
        return mode;
    }

    // The soft key labelled `label` on the shown page, pressed.
    bool Press(ASampleModeController* mode, const std::string& label)
    {
        // Checks the four slots of the shown page, then flips to the next page with soft key 6. A
        // match stops on the page where the label was found, and a miss flips twice and returns
        // false.
        for (int page = 0; page < 2; ++page)
        {
            for (int slot = 0; slot < 4; ++slot)
            {
                if (mode->ShownScreen()->FButtonLabel(AScreen::FButtonIndex(slot)) == label)
                {
                    SoftKey(slot);
                    return true;
                }
            }
            SoftKey(6);
        }
        return false;
    }
};

TEST_F(SampleMode, StartsOnTheAuditionScreenWithTheCategorySelected)
{
    ASampleModeController* mode = StartSampleMode();
    ASSERT_NE(nullptr, mode);
    EXPECT_EQ(ASampleModeController::kAuditionScreen, mode->ScreenIndex());
    EXPECT_EQ(ASampleModeController::kCategoryIndex, mode->SelectedPropertyIndex());
    EXPECT_FALSE(mode->Editing());
    EXPECT_EQ(mode->Screen(ASampleModeController::kAuditionScreen), Firmware().TopScreen());
    const char* labels[] = {"File", "Edit", "New", "Browse"};
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(labels[slot], mode->ShownScreen()->FButtonLabel(AScreen::FButtonIndex(slot)));
}

TEST_F(SampleMode, ScreensFollowTheKeys)
{
    ASampleModeController* mode = StartOn(Kick());
    ASSERT_NE(nullptr, mode);
    struct Step
    {
        FirmwareEventType key;
        intptr_t data;
        ASampleModeController::MajorScreenIndex screen;
        bool editing;
    };
    // Exit from trim or record returns to the edit screen, and Exit from edit returns to audition
    // and ends editing. New from audition goes straight to the record screen and starts editing.
    const Step steps[] = {
        {Edit, 0, ASampleModeController::kEditScreen, true},
        {FunctionButton, 2, ASampleModeController::kTrimScreen, true}, // "Trim"
        {Exit, 0, ASampleModeController::kEditScreen, true},
        {FunctionButton, 0, ASampleModeController::kRecordScreen, true}, // "Record"
        {Exit, 0, ASampleModeController::kAuditionScreen, false},
        {New, 0, ASampleModeController::kRecordScreen, true},
    };
    for (const Step& step : steps)
    {
        Post(step.key, step.data);
        // Clears any notice a key raised, so the top screen can be compared with the mode's
        // screen.
        DismissNotices();
        EXPECT_EQ(step.screen, mode->ScreenIndex());
        EXPECT_EQ(step.editing, mode->Editing());
        EXPECT_EQ(mode->ShownScreen(), Firmware().TopScreen());
    }
}

TEST_F(SampleMode, PagesWrapAndTheCursorWalksTheItems)
{
    ASampleModeController* mode = StartOn(Kick());
    ASSERT_NE(nullptr, mode);
    Post(Edit);
    SoftKey(5); // previous page from page 1: page 2
    EXPECT_EQ(1, mode->PageIndex());
    EXPECT_EQ("Amplify", mode->ShownScreen()->FButtonLabel(AScreen::kFButton1));
    // Soft key 6 moves to the next page, wrapping from the second page to the first.
    SoftKey(6);
    EXPECT_EQ(0, mode->PageIndex());
    Post(Exit);
    // Audition: soft key 0 <- category <- name, and back.
    mode->SelectPagePropertyAtIndex(0);
    Cursor(-1);
    EXPECT_EQ(ASampleModeController::kCategoryIndex, mode->SelectedPropertyIndex());
    Cursor(-1);
    EXPECT_EQ(ASampleModeController::kSampleNameIndex, mode->SelectedPropertyIndex());
    Cursor(1);
    Cursor(1);
    // Two steps forward from the name pass the category and come back to soft key 0.
    EXPECT_EQ(0, mode->SelectedPropertyIndex());
}

TEST_F(SampleMode, EditsRewriteTheFileAndUndoTakesThemBack)
{
    const AHardwareFile file = Kick();
    ASampleModeController* mode = StartOn(file);
    ASSERT_NE(nullptr, mode);
    Post(Edit);
    ASSERT_TRUE(Press(mode, "Reverse"));
    // The ramp's first frame is 0.005 and, reversed, 0.5 takes its place. Normalizing then doubles
    // 0.005 to 0.01, which lifts 0.5 to 1.
    EXPECT_NEAR(0.5f, Read(file).At(0, 0), 2e-4f);
    EXPECT_TRUE(mode->Sample()->IsDirty());
    Post(Undo);
    // Undo rewrites the file too, putting back the first frame of 0.005.
    EXPECT_NEAR(0.005f, Read(file).At(0, 0), 2e-4f);
    ASSERT_TRUE(Press(mode, "Normalize"));
    EXPECT_NEAR(0.01f, Read(file).At(0, 0), 2e-4f);
}

TEST_F(SampleMode, AmplifyPreviewsOnTheInstrumentAndCancelLeavesTheFile)
{
    const AHardwareFile file = Kick();
    ASampleModeController* mode = StartOn(file);
    ASSERT_NE(nullptr, mode);
    Post(Edit);
    ASSERT_TRUE(Press(mode, "Amplify"));
    AAmplifyScreen* dialog = Top<AAmplifyScreen>();
    ASSERT_NE(nullptr, dialog);
    Step(1);
    Step(1);
    EXPECT_EQ("+2 dB", dialog->ValueText().Text());
    // The preview sets the instrument's gain to 10^(2/20), about 1.259, while the file stays as it
    // was.
    EXPECT_NEAR(std::pow(10.0f, 2.0f / 20.0f), mode->Instrument()->get_gain(), 1e-4f);
    // Cancelling puts the gain back to 1, leaves the file untouched and leaves the sample clean.
    No();
    EXPECT_FLOAT_EQ(1.0f, mode->Instrument()->get_gain());
    EXPECT_NEAR(0.005f, Read(file).At(0, 0), 2e-4f);
    EXPECT_FALSE(mode->Sample()->IsDirty());

    ASSERT_TRUE(Press(mode, "Amplify"));
    for (int i = 0; i < 6; ++i)
        Step(-1);
    Yes();
    // Accepting -6 dB writes the gain into the file: 0.005 × 10^(-6/20) is about 0.0025.
    EXPECT_NEAR(0.005f * std::pow(10.0f, -6.0f / 20.0f), Read(file).At(0, 0), 2e-4f);
}

TEST_F(SampleMode, AFactorySampleRefusesEditsButNotUndo)
{
    const AHardwareFile factory("samples/Kick/CircuitKick_Hard.wav", Factory());
    ASampleModeController* mode = StartOn(factory);
    ASSERT_NE(nullptr, mode);
    ASSERT_EQ(factory, mode->Sample()->File());
    Post(Edit);
    // Each of these actions shows the read-only message. Accepting it leaves the mode on the edit
    // screen.
    for (const char* label : {"Reverse", "Record", "Autochop", "Amplify"})
    {
        SCOPED_TRACE(label);
        ASSERT_TRUE(Press(mode, label));
        EXPECT_EQ("This sample is read-only. Make a copy to perform edits.", TopMessage());
        Yes();
        EXPECT_EQ(ASampleModeController::kEditScreen, mode->ScreenIndex());
    }
    Post(Undo);
    // Undo raises no message on a factory sample: the mode's own screen stays on top.
    EXPECT_EQ(mode->ShownScreen(), Firmware().TopScreen());
}

TEST_F(SampleMode, ACopyIsNamedInTheUserStoreAndACancelledNameLeavesNoFile)
{
    const AHardwareFile file = Kick();
    ASampleModeController* mode = StartOn(file);
    ASSERT_NE(nullptr, mode);
    Post(InsertCopy);
    ACategorizedSaveScreen* screen = Top<ACategorizedSaveScreen>();
    ASSERT_NE(nullptr, screen);
    Post(Exit); // cancel
    // A cancelled name writes no copy.
    EXPECT_FALSE(std::filesystem::exists(UserPath("samples/KICKS/Kick_copy.wav")));

    Post(InsertCopy);
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    // Accepts the proposed name, which puts the copy next to the source as Kick_copy.
    SoftKey(kUserStoreKey);
    Pump();
    DismissNotices();
    // The file is checked only after TimedWaitComplete has been posted.
    Post(TimedWaitComplete);
    EXPECT_TRUE(std::filesystem::exists(UserPath("samples/KICKS/Kick_copy.wav")));
    // After the copy, the mode edits the copy rather than the original.
    EXPECT_EQ("samples/KICKS/Kick_copy.wav", mode->Sample()->File().GetRelativePath());

    // Copying the copy gives Kick_copy2.
    Post(InsertCopy);
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    SoftKey(kUserStoreKey);
    Pump();
    DismissNotices();
    Post(TimedWaitComplete);
    EXPECT_TRUE(std::filesystem::exists(UserPath("samples/KICKS/Kick_copy2.wav")));
}

TEST_F(SampleMode, AFactorySampleIsSavedAsACopyInTheUserStore)
{
    const AHardwareFile factory("samples/Kick/CircuitKick_Hard.wav", Factory());
    ASampleModeController* mode = StartOn(factory);
    ASSERT_NE(nullptr, mode);
    Post(Save);
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    TypeName("MyKick");
    SoftKey(kUserStoreKey);
    Pump();
    DismissNotices();
    Post(TimedWaitComplete);
    // The copy keeps the factory sample's group folder.
    EXPECT_TRUE(std::filesystem::exists(UserPath("samples/Kick/MyKick.wav")));
    // Saving moves the mode's sample into the user store and leaves the factory file in place.
    EXPECT_EQ(User(), mode->Sample()->File().GetFilesystem());
    EXPECT_TRUE(factory.Exists());
}

TEST_F(SampleMode, DeleteAsksAndRemovesTheFileButNotFromTheTrimScreen)
{
    const AHardwareFile file = Kick();
    ASampleModeController* mode = StartOn(file);
    ASSERT_NE(nullptr, mode);
    Post(Edit);
    SoftKey(2); // Trim
    ASSERT_EQ(ASampleModeController::kTrimScreen, mode->ScreenIndex());
    // Delete is ignored on the trim screen: no question is shown.
    Post(Delete);
    EXPECT_EQ(mode->ShownScreen(), Firmware().TopScreen());
    Post(Exit);
    Post(Delete);
    // The question names the sample without its folder or extension.
    EXPECT_EQ("Are you sure you want to delete Kick?", TopMessage());
    Yes();
    DismissNotices();
    EXPECT_FALSE(file.Exists());
}

TEST_F(SampleMode, RecordArmsOnlyOnTheRecordScreenAndOwnsTheThruItSwitchedOn)
{
    ASampleModeController* mode = StartOn(Kick());
    ASSERT_NE(nullptr, mode);
    const bool thruBefore = Firmware().ExternalInputEnabled();
    ASSERT_FALSE(thruBefore);
    // Record does nothing away from the record screen.
    Post(Record);
    EXPECT_FALSE(mode->RecordArmed());
    Post(Edit);
    ASSERT_TRUE(Press(mode, "Record"));
    EXPECT_EQ(ASampleModeController::kRecordScreen, mode->ScreenIndex());
    EXPECT_TRUE(Firmware().ExternalInputEnabled());
    // Opening the record screen switches the thru on and records that the mode did so.
    EXPECT_TRUE(mode->ThruAutoenabled());
    Post(Record);
    EXPECT_TRUE(mode->RecordArmed());
    // While armed the thru key is taken.
    EXPECT_TRUE(mode->HandleTrackButton(10));
    Post(Stop);
    // Stop does not disarm; a second Record does.
    EXPECT_TRUE(mode->RecordArmed());
    Post(Record);
    EXPECT_FALSE(mode->RecordArmed());
    // Disarming switches off the thru, because the mode was the one that switched it on.
    EXPECT_FALSE(Firmware().ExternalInputEnabled());
}

TEST_F(SampleMode, LeavingSwitchesOffTheThruItSwitchedOn)
{
    ASampleModeController* mode = StartOn(Kick());
    ASSERT_NE(nullptr, mode);
    // New opens the record screen, and that switches the thru on.
    Post(New);
    EXPECT_TRUE(Firmware().ExternalInputEnabled());
    mode->Deactivate(true);
    // The thru goes off only once the work queued by Deactivate has run.
    Pump();
    EXPECT_FALSE(Firmware().ExternalInputEnabled());
}

TEST_F(SampleMode, GaugeDragsMoveThePropertyOnTheFirmwareThread)
{
    ASampleModeController* mode = StartOn(Kick());
    ASSERT_NE(nullptr, mode);
    Post(New);
    mode->Sample()->SetFreakSend(10);
    // A drag of 20/128 of the gauge adds 20 to the send: 10 becomes 30. The change is queued until
    // Pump runs the firmware thread.
    mode->ScreenControlChanged(0.5f, 20.0f / 128.0f, "Freak Send");
    EXPECT_EQ(10, mode->Sample()->FreakSend()); // not before the firmware thread runs
    Pump();
    EXPECT_EQ(30, mode->Sample()->FreakSend());
    // An unknown property name changes nothing.
    mode->ScreenControlChanged(0.5f, 0.5f, "No Such Thing");
    Pump();
    EXPECT_EQ(30, mode->Sample()->FreakSend());
}

TEST_F(SampleMode, ARecordScreenSendIsTheInputsSendToThatBus)
{
    ASampleModeController* mode = StartOn(Kick());
    ASSERT_NE(nullptr, mode);
    Post(New);
    ASSERT_EQ(ASampleModeController::kRecordScreen, mode->ScreenIndex());
    ASystemSettings* settings = ASystemSettings::Installed();
    struct Case
    {
        const char* send;
        int bus; // index into the input sends below
    };
    // Reads the three input sends from the installed system settings, in bus order.
    auto inputs = [settings] {
        return std::vector<uint32_t>{settings->InputFreakSend(), settings->InputDelaySend(),
                                     settings->InputVerbSend()};
    };
    int level = 20;
    for (const Case& c : {Case{"Freak Send", 0}, Case{"Delay Send", 1}, Case{"Verb Send", 2}})
    {
        SCOPED_TRACE(c.send);
        std::vector<uint32_t> expected = inputs();
        level += 10;
        // A drag from 0 to the level, in steps of 1/128 of the gauge.
        mode->Sample()->SetFreakSend(c.bus == 0 ? 0 : mode->Sample()->FreakSend());
        mode->Sample()->SetDelaySend(c.bus == 1 ? 0 : mode->Sample()->DelaySend());
        mode->Sample()->SetVerbSend(c.bus == 2 ? 0 : mode->Sample()->VerbSend());
        mode->ScreenControlChanged(0.5f, static_cast<float>(level) / 128.0f, c.send);
        Pump();
        // On the record screen the drag sets the input's send in the system settings to the level,
        // here 30, 40 and 50, and leaves the other two alone.
        expected[static_cast<size_t>(c.bus)] = static_cast<uint32_t>(level);
        EXPECT_EQ(expected, inputs());
    }
}
