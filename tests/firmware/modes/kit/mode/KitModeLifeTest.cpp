// Kit mode's life through the firmware: the last kit kept in the settings document, instrument
// mode, what leaving releases, and edits that cannot apply.

#include "KitModeTestSupport.h"

#include "engine/core/facade/CorePluginMode.h"
#include "firmware/modes/kit/mode/AAuditionKitScreen.h"
#include "firmware/modes/kit/mode/AEditKitScreen.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/pattern/APatternModeController.h"
#include "firmware/modes/kit/properties/KitPropertyHandlers.h"
#include "firmware/lcd/controls/AScreenButton.h"
#include "firmware/lcd/widgets/AScreenHeader.h"

using namespace KitModeTest;

namespace
{
    class KitModeLife : public KitModeFixture
    {
    };
}

TEST_F(KitModeLife, LeavingKeepsTheLastKitAndTheNextKitModeStartsOnIt)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    CloseEverything();

    const std::string settings =
        TestSupport::ReadTextFile(Platform::SettingsDocumentPath(Core::IsPluginMode() ? "plugIn." : ""));
    const size_t kitMode = settings.find("<KitMode>");
    ASSERT_NE(std::string::npos, kitMode) << settings;
    const size_t lastKit = settings.find("<LastKit>", kitMode);
    const size_t lastInstrument = settings.find("<LastInstrument>", kitMode);
    ASSERT_NE(std::string::npos, lastKit);
    ASSERT_NE(std::string::npos, lastInstrument);
    EXPECT_LT(lastKit, lastInstrument); // the own submode's file first
    EXPECT_NE(std::string::npos, settings.find("drumkits/Test.tndk", lastKit));

    ASSERT_TRUE(Firmware().SetMode(AModeController::Kit, false));
    Pump();
    mode = Mode();
    ASSERT_NE(nullptr, mode);
    ASSERT_NE(nullptr, mode->Kit());
    EXPECT_EQ(fUserKit, mode->Kit()->GetFile());
    EXPECT_EQ(0, mode->KitPathIndex());
}

// The last kit damaged since (cut short, nested past any kit, markup the program never writes):
// kit mode starts on the blank kit, says which kit could not be loaded, and the settings keep
// naming the user's kit.
TEST_F(KitModeLife, ALastKitThatCannotBeLoadedIsNamedAndKept)
{
    std::string deep = "<drumkit_info><instrumentList>";
    for (int i = 0; i < 100000; ++i)
        deep += "<instrument>";
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"cut short", "<drumkit_info><name>Test</name><instrumentList><instrument><id>0</id><na"},
        {"nested too deeply", deep},
        {"a declaration inside an element",
         "<drumkit_info><instrumentList><instrument><?xml version='></instrument>'?></instrument></instrumentList>"
         "</drumkit_info>"},
    };
    const std::string settingsPath = Platform::SettingsDocumentPath(Core::IsPluginMode() ? "plugIn." : "");
    const std::string original = TestSupport::ReadTextFile(UserPath("drumkits/Test.tndk"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(nullptr, StartKitMode());
        CloseEverything();
        ASSERT_NE(std::string::npos, TestSupport::ReadTextFile(settingsPath).find("drumkits/Test.tndk"));
        ASSERT_TRUE(TestSupport::WriteTextFile(UserPath("drumkits/Test.tndk"), c.text));

        ASSERT_TRUE(Firmware().SetMode(AModeController::Kit, false));
        Pump();
        EXPECT_EQ("The kit Test could not be loaded.", TopMessage());
        DismissNotices();
        AKitModeController* mode = Mode();
        ASSERT_NE(nullptr, mode);
        ASSERT_NE(nullptr, mode->Kit());
        EXPECT_EQ(AKitModeController::DefaultKit(), mode->Kit()->GetFile());
        CloseEverything();

        const std::string settings = TestSupport::ReadTextFile(settingsPath);
        const size_t lastKit = settings.find("<LastKit>");
        const size_t end = settings.find("</LastKit>", lastKit);
        ASSERT_NE(std::string::npos, end) << settings;
        const std::string named = settings.substr(lastKit, end - lastKit);
        EXPECT_NE(std::string::npos, named.find("<FilePath>drumkits/Test.tndk</FilePath>")) << settings;

        // Mended, it is the kit the next start opens.
        ASSERT_TRUE(TestSupport::WriteTextFile(UserPath("drumkits/Test.tndk"), original));
        ASSERT_TRUE(Firmware().SetMode(AModeController::Kit, false));
        Pump();
        ASSERT_NE(nullptr, Mode());
        ASSERT_NE(nullptr, Mode()->Kit());
        EXPECT_EQ(fUserKit, Mode()->Kit()->GetFile());
        CloseEverything();
    }
}

// The last kit names samples that are there but cannot be read: the next kit mode says so once
// as it starts, counting each file once and naming the first; kit edit shows those layers in
// red, as it shows a missing sample, and the samples that were read in white.
TEST_F(KitModeLife, ALastKitWithUnreadableSamplesSaysSoOnceAsItStarts)
{
    const AHardwareFile good = Wav("samples/Broken/Good.wav", 400);
    const AHardwareFile noRate = DamagedWav("samples/Broken/NoRate.wav", WavDamage::NoRate);
    const AHardwareFile missing("samples/Broken/Missing.wav", User());
    const AHardwareFile text = DamagedWav("samples/Broken/Text.wav", WavDamage::NotAWav);
    const AHardwareFile kit = KitNaming("Broken", {good, noRate, missing, text, noRate});
    ASSERT_NE(nullptr, StartKitMode());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Mode()->SelectKitPath(kit));
    Pump();
    DismissNotices();
    CloseEverything();

    ASSERT_TRUE(Firmware().SetMode(AModeController::Kit, false));
    Pump();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("2 samples of Broken could not be read: NoRate.wav", TopMessage());
    Yes();
    EXPECT_EQ(nullptr, Top<AConfirmationScreen>()) << "said once: " << TopMessage();
    AKitModeController* mode = Mode();
    ASSERT_NE(nullptr, mode);
    ASSERT_NE(nullptr, mode->Kit());
    EXPECT_EQ(kit, mode->Kit()->GetFile());

    Post(Edit);
    const DisplayColors colors[] = {kDisplayColorWhite, kDisplayColorRed, kDisplayColorRed, kDisplayColorRed,
                                    kDisplayColorRed};
    for (int pad = 0; pad < 5; ++pad)
    {
        SCOPED_TRACE(pad);
        Pad(pad, 100);
        Pad(pad, 0);
        ASSERT_EQ(pad, mode->CurrentPad());
        EXPECT_EQ(colors[pad], mode->EditScreen()->SampleName().TextColor());
    }
}

TEST_F(KitModeLife, InstrumentModeWorksOnTheInstrumentsFolder)
{
    AKitModeController* mode = StartKitMode(true);
    ASSERT_NE(nullptr, mode);
    EXPECT_TRUE(mode->IsInstrumentMode());
    EXPECT_EQ(AModeController::Instrument, mode->GetModeType());
    ASSERT_NE(nullptr, mode->Kit());
    EXPECT_EQ("instruments/", mode->Kit()->GetFile().GetRelativePath().substr(0, 12));
    EXPECT_EQ(" AUDITION INSTRUMENT", mode->AuditionScreen()->Header().Title().Text());
    CloseEverything();
    // The instrument is kept first; the last kit is kept too.
    const std::string settings =
        TestSupport::ReadTextFile(Platform::SettingsDocumentPath(Core::IsPluginMode() ? "plugIn." : ""));
    const size_t kitMode = settings.find("<KitMode>");
    ASSERT_NE(std::string::npos, kitMode);
    EXPECT_LT(settings.find("<LastInstrument>", kitMode), settings.find("<LastKit>", kitMode));
}

TEST_F(KitModeLife, LeavingReleasesSoundingAndLatchedNotesAndTheirKits)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    ADrumkit* kit = mode->Kit();
    kit->AddRef();
    kit->InstrumentForNote(0, false)->set_trigger_mode(2);
    Pad(0, 100);
    Post(HoldBegin); // latched
    Pad(0, 0);
    Firmware().HandleRealtimeEvent(AFirmwareEvent(PadPress, new PadInfo{1, 90}, 0, nullptr, kNoModifiers)); // sounding
    EXPECT_EQ(2u, mode->NotePlayer().SoundingNotes().size());
    CloseEverything();
    EXPECT_EQ(1, kit->RefCount()); // only the test's own reference is left
    // The latched gate voice was released too: every voice runs out.
    EXPECT_EQ(0, RunVoicesOut(400));
    kit->InstrumentForNote(0, false)->set_trigger_mode(0);
    kit->ReleaseRef();
}

TEST_F(KitModeLife, AStepOnAPropertyOfALayerThatIsNotThereChangesNothing)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    Post(Edit);
    ADrumkit* kit = mode->Kit();
    const float pitch = kit->InstrumentForNote(0, false)->get_layer(0)->get_pitch();
    Click(-1);
    Step(-1); // layer 16: empty on this pad
    ASSERT_EQ(15, mode->CurrentLayerIndex());
    SoftKey(2); // "Pitch"
    ASSERT_EQ(&sPitchHandler, mode->SelectedPropertyHandler());
    EXPECT_NO_THROW(mode->HandleEventImpl(AFirmwareEvent(DataStep, new DataInfo(0.0f, 1.0f), 0, nullptr, kNoModifiers)));
    EXPECT_NO_THROW(mode->HandleEventImpl(AFirmwareEvent(DataStep, new DataInfo(0.0f, -1.0f), 0, nullptr, kShiftKeyPressed)));
    EXPECT_EQ(pitch, kit->InstrumentForNote(0, false)->get_layer(0)->get_pitch());
    EXPECT_FALSE(kit->InstrumentForNote(0, false)->ValidLayer(15));
}

TEST_F(KitModeLife, AsAChildOfPatternModeItEditsThePatternsOwnKitAndRevertsItOnNo)
{
    ASSERT_TRUE(Firmware().SetMode(AModeController::Pattern, false));
    Pump();
    auto* patternMode = dynamic_cast<APatternModeController*>(Firmware().TopmostModeController());
    ASSERT_NE(nullptr, patternMode);
    ADrumkit* kit = ADrumkit::load(fUserKit, kMsgKitLoadProgress, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, kit);
    APattern* pattern = new APattern(AHardwareFile());
    pattern->AssignKitToTrack(kit, 0);
    kit->ReleaseRef(); // the pattern's track holds it now
    patternMode->LockPattern(pattern);

    Post(KitMode, 0, kEditButtonPressed);
    auto* mode = dynamic_cast<AKitModeController*>(patternMode->GetChildController());
    ASSERT_NE(nullptr, mode);
    EXPECT_TRUE(mode->KitIsLocked());
    EXPECT_EQ(kit, mode->Kit());
    EXPECT_TRUE(mode->Editing());
    EXPECT_EQ(AKitModeController::kEditScreen, mode->CurrentScreenIndex());
    EXPECT_EQ(-4, mode->SelectedPropertyIndex());
    EXPECT_FALSE(mode->WantsChildMode(AModeController::Pattern)); // no pattern inside a pattern's kit

    // The kit cannot be changed here: its name field hands the selection to the pad.
    Click(-5);
    EXPECT_TRUE(mode->EditScreen()->PadName().Selected());
    EXPECT_FALSE(mode->EditScreen()->KitName().Selected());

    SoftKey(1); // "Pan"
    const int saved = sPanProperty.Value(kit, 0, 0);
    Step(4);
    EXPECT_NE(saved, sPanProperty.Value(kit, 0, 0));
    Post(Stop); // pattern mode's key while kit mode is its child
    Post(Exit);
    EXPECT_EQ("\nExiting...\n\n\n\nDo you want to save your changes?", TopMessage());
    No();
    EXPECT_EQ(nullptr, patternMode->GetChildController());
    ADrumkit* track0 = pattern->KitForTrack(0);
    ASSERT_EQ(kit, track0);
    EXPECT_EQ(saved, sPanProperty.Value(kit, 0, 0)); // the pattern plays the saved kit again
    track0->ReleaseRef();
}
