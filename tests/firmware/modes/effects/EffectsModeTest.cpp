// The effects mode through the firmware: opened over a parent mode by its bus key, its pages
// and selection, its titles and on/off key, its preset files answered through the prompts, and
// the bus presets the firmware keeps across a restart.

#include "FakeEffectManager.h"

#include "../../core/EditableObjectTestSupport.h"
#include "desktop/shell/keys/ABlinkable.h"
#include "firmware/leds/ALedManager.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/modes/effects/AAuditionEffectPresetScreen.h"
#include "firmware/modes/effects/AEditEffectPresetScreen.h"
#include "firmware/modes/effects/AEffectPresetPropertyHandler.h"
#include "firmware/modes/effects/AEffectsModeController.h"
#include "firmware/core/events/EffectBusNames.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace EditableTest;
using EffectsModeTest::FakeEffectManager;

namespace
{
    // Drives AEffectsModeController the way the panel does, through posted firmware events, soft
    // keys and data steps, on top of EditableFixture, with a FakeEffectManager scripting the
    // effect and ports each bus runs. SetUp forgets each bus's remembered preset, installs an LED
    // manager with one lamp per bus, copies each bus's factory blank into the test's factory store
    // and scripts the four buses. Each test opens the mode over a ParentMode with the bus key plus
    // Edit. It then checks the top screen's titles and labels, the fake's port values and enabled
    // flags, the files on disk and the LCD messages. The last tests feed the firmware's
    // persistent-settings XML and the mode's state XML back in to check what a restart restores.
    constexpr int kUserStoreKey = 0; // the save screen's first store: the only writable one here

    // One lamp is created per bus name in SetUp, after the LED manager is installed. Blink does
    // nothing, so only the lit state checked through the LED manager matters.
    class Lamp : public ABlinkable
    {
    public:
        explicit Lamp(const char* name) : ABlinkable(name) {}

    protected:
        void Blink() override {}
    };

    // Counts a broadcast.
    class Spy : public AListener
    {
    public:
        // Registers in the constructor, so a spy counts only broadcasts of its id sent after it
        // was built; tests compare fCount before and after an action.
        explicit Spy(BroadcastMessageId id) { ABroadcaster::AddListenerForMessage(id, this); }
        void ListenerMessage(const MessageInfo&) override { ++fCount; }
        int fCount = 0;
    };

    class EffectsModeTest : public EditableFixture
    {
    protected:
        // Order matters here: the base fixture first, then the remembered files are cleared, the
        // LED manager and lamps are set up, the blanks are copied and the buses scripted.
        void SetUp() override
        {
            EditableFixture::SetUp();
            // No preset remembered from an earlier test: each bus opens on the first of its list.
            for (const char* bus : {"delay", "reverb", "freak", "compEq"})
                Firmware().SetEffectPresetFile(bus, AHardwareFile());
            // Installed before the lamps are built; TearDown destroys the lamps before
            // uninstalling it.
            ALedManager::Install(&fLeds);
            for (const char* name : {"delay", "reverb", "freak", "compEq"})
                fLamps.push_back(std::make_unique<Lamp>(name));
            // Each bus folder in the factory store gets the blank NewEffectPreset.tnep from the
            // source tree, and that is the file each mode opens on once the remembered files are
            // cleared.
            for (const char* bus : {"compEq", "delay", "freak", "reverb"})
            {
                const std::string folder = Factory() + "/effects/" + bus;
                std::filesystem::create_directories(folder);
                std::filesystem::copy_file(std::string(TANDOR_SOURCE_FACTORY_DIR) + "/effects/" + bus +
                                               "/NewEffectPreset.tnep",
                                           folder + "/NewEffectPreset.tnep");
            }
            ScriptBuses();
            // Adds TAP Vibrato to the freak effects. The freak blank opens on it, and its Freq
            // then reads 10 instead of the scripted 5, so the blank's value wins.
            fBuses.fFreakEffects["TAP Vibrato"] = {{"Freq", 0, 20, 5, false, false, true}, {"Depth", 0, 100, 16}};
        }
        // The fixed buses run the effects the blank presets name.
        void ScriptBuses()
        {
            // The scripted values differ from the blanks' values. Delay [ms] starts at 300 but
            // reads 500 once the delay blank loads, which is how the tests see that a load
            // happened. The missing plug-in test calls this again to restore all four buses.
            fBuses.Script(FakeEffectManager::kDelay, "TAP Stereo Echo",
                          {{"Delay [ms]", 0, 2000, 300, false, false, true}, {"Feedback [%]", 0, 100, 30}});
            fBuses.Script(FakeEffectManager::kReverb, "Freeverb (Version 3)",
                          {{"Size", 0, 1, 0.2f}, {"Damping", 0, 1, 0.2f}, {"Width", 0, 1, 0.2f}});
            fBuses.Script(FakeEffectManager::kCompressor, "Foo Lookahead Limiter", {{"Input Gain", -10, 20, 0}});
            fBuses.Script(FakeEffectManager::kEq, "4-band parametric filter", {{"Gain 1", -50, 50, 0}});
        }
        // The base teardown runs while the LED manager is still installed; the lamps go next and
        // the manager is uninstalled last.
        void TearDown() override
        {
            EditableFixture::TearDown();
            fLamps.clear();
            ALedManager::Install(nullptr);
        }

        // The bus's mode, opened by its key with Edit held over a parent mode.
        AEffectsModeController* Open(const char* bus)
        {
            // The parent must be active for the effects mode to open over it. The bus name pointer
            // travels as the event's integer data, and kEditButtonPressed marks Edit as held.
            // Without that modifier the same key only toggles the bus.
            ParentMode* parent = new ParentMode();
            parent->Activate();
            Post(EffectMode, reinterpret_cast<intptr_t>(bus), kEditButtonPressed);
            return Mode();
        }
        // Null whenever the topmost mode is not an effects mode, for example after the mode exits.
        AEffectsModeController* Mode() { return dynamic_cast<AEffectsModeController*>(Firmware().TopmostModeController()); }
        AEditEffectPresetScreen* EditScreen() { return Top<AEditEffectPresetScreen>(); }
        AAuditionEffectPresetScreen* AuditionScreen() { return Top<AAuditionEffectPresetScreen>(); }
        // The top screen is assumed to be an effect preset screen; the cast result is used
        // unchecked.
        std::string Title() { return dynamic_cast<AEffectPresetScreen*>(Firmware().TopScreen())->Header().Title().Text(); }
        // Reads the soft-key label of the top screen; key 3 is On/Off on both the audition and
        // edit screens.
        std::string Label(int key) { return dynamic_cast<AScreen*>(Firmware().TopScreen())->FButtonLabel(AScreen::FButtonIndex(key)); }
        AHardwareFile Blank(const std::string& bus)
        {
            // Path of a bus's blank relative to the application data filesystem, for remembering
            // it as the bus's preset.
            return AHardwareFile("effects/" + bus + "/NewEffectPreset.tnep", Manager().GetApplicationDataFilesystem());
        }
        std::string UserPresetPath(const std::string& bus, const std::string& name)
        {
            // Absolute path of a user preset, for checking the file on disk directly; presets
            // themselves use relative paths with the User() filesystem.
            return UserPath() + "/effects/" + bus + "/" + name + ".tnep";
        }

        // Declared first, so JUCE is initialised before the LED manager and buses are built and
        // shut down after they are destroyed.
        juce::ScopedJuceInitialiser_GUI fJuce;
        ALedManager fLeds;
        std::vector<std::unique_ptr<Lamp>> fLamps;
        // Every port value and enabled flag the tests check is read from here, and the presets
        // loaded by the mode write to it.
        FakeEffectManager fBuses;
    };

    TEST_F(EffectsModeTest, TheBusKeyWithEditOpensTheModeOnTheBlankPreset)
    {
        // Opening with Edit held lands on the audition screen of the delay bus's blank.
        AEffectsModeController* mode = Open(EffectBusNames::kDelay);
        ASSERT_NE(nullptr, mode);
        ASSERT_NE(nullptr, AuditionScreen());
        EXPECT_EQ("AUDITION DELAY", Title());
        EXPECT_EQ("NewEffectPreset", AuditionScreen()->PresetNameText().Text());
        EXPECT_EQ("TAP Stereo Echo", AuditionScreen()->EffectNameText().Text());
        EXPECT_EQ((std::vector<std::string>{"File", "Edit", "New", "On/Off"}),
                  (std::vector<std::string>{Label(0), Label(1), Label(2), Label(3)}));
        // Loading the blank set the bus.
        EXPECT_FLOAT_EQ(500.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
        // -2 is the selection the mode starts on; the cursor test steps from it to 0 and back.
        EXPECT_EQ(-2, mode->SelectedPropertyIndex());
    }

    TEST_F(EffectsModeTest, TitlesNameTheBusAndCompEqIsBang)
    {
        // Each case opens the bus, checks the audition title, enters Edit, checks that title, then
        // closes everything so that the next bus opens afresh over a new parent.
        const struct
        {
            const char* bus;
            const char* audition;
            const char* edit;
        } cases[] = {{"reverb", "AUDITION REVERB", "EDIT REVERB"}, {"compEq", "AUDITION BANG", "EDIT BANG"}};
        for (const auto& c : cases)
        {
            Open(c.bus);
            EXPECT_EQ(c.audition, Title()) << c.bus;
            Post(Edit);
            EXPECT_EQ(c.edit, Title()) << c.bus;
            CloseEverything();
        }
    }

    TEST_F(EffectsModeTest, FiveParametersMakeThreePagesThatWrap)
    {
        // Five handlers result, because Delay [ms] gains a Sync handler. Two parameter keys per
        // page give the pages Delay/Sync, Feedback/Mix and Tone, three in all, with F3 left blank
        // and F4 always On/Off.
        fBuses.Script(FakeEffectManager::kDelay, "TAP Stereo Echo",
                      {{"Delay [ms]", 0, 2000, 300, false, false, true},
                       {"Feedback [%]", 0, 100, 30},
                       {"Mix", 0, 1, 0.5f},
                       {"Tone", 0, 10, 5, true}});
        AEffectsModeController* mode = Open(EffectBusNames::kDelay);
        SoftKey(1); // Edit
        ASSERT_NE(nullptr, EditScreen());
        EXPECT_EQ(3, mode->PropertyPageCount());
        EXPECT_EQ((std::vector<std::string>{"Delay [ms]", "Sync", "", "On/Off"}),
                  (std::vector<std::string>{Label(0), Label(1), Label(2), Label(3)}));
        // On the first page the second gauge shows Sync. On the last page nothing fills it, so it
        // has no ticks.
        EXPECT_EQ(8, EditScreen()->FilterParamTwoGauge().NumTicks());
        SoftKey(AScreen::kNextArrowIdentifier);
        SoftKey(AScreen::kNextArrowIdentifier);
        EXPECT_EQ(2, mode->CurrentPage());
        EXPECT_EQ((std::vector<std::string>{"Tone", "", "", "On/Off"}),
                  (std::vector<std::string>{Label(0), Label(1), Label(2), Label(3)}));
        EXPECT_EQ(0, EditScreen()->FilterParamTwoGauge().NumTicks());
        // Next from the last page wraps to 0, and previous from page 0 wraps back to 2.
        SoftKey(AScreen::kNextArrowIdentifier);
        EXPECT_EQ(0, mode->CurrentPage());
        SoftKey(AScreen::kPreviousArrowIdentifier);
        EXPECT_EQ(2, mode->CurrentPage());
    }

    TEST_F(EffectsModeTest, SoftKeysAndTheDataStepChangeTheRunningEffect)
    {
        AEffectsModeController* mode = Open(EffectBusNames::kDelay);
        SoftKey(1);
        SoftKey(0); // selects "Delay [ms]"
        EXPECT_EQ(0, mode->SelectedPropertyIndex());
        // From the blank's 500, one data step adds 0.01 and gives 500.01. One Data unit then adds
        // 200, a tenth of the 0 to 2000 range, giving 700.01.
        PostData(DataStep, 1);
        EXPECT_FLOAT_EQ(500.01f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
        PostData(Data, 1);
        EXPECT_FLOAT_EQ(700.01f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
        EXPECT_EQ("700.01", EditScreen()->FButton(AScreen::kFButton1)->Value());
        // The gauge shows the value as a fraction of the range: 700.01 / 2000 is about 0.35.
        EXPECT_NEAR(0.35f, EditScreen()->FilterParamOneGauge().FloatValue(), 1e-4);
        EXPECT_TRUE(mode->EffectPreset()->IsDirty());
        // A gauge drag moves the parameter it shows by its change.
        mode->ScreenControlChanged(0.0f, 0.5f, "Feedback [%]");
        // Lets queued events run before the port is read.
        Pump();
        EXPECT_FLOAT_EQ(55.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Feedback [%]"));
    }

    TEST_F(EffectsModeTest, TheCursorSkipsTheEffectNameExceptOnTheFreakBus)
    {
        AEffectsModeController* mode = Open(EffectBusNames::kDelay);
        SoftKey(1);
        // On the delay bus one step from -2 goes straight to 0, passing over -1, the effect-name
        // slot; one step back returns to -2.
        Dispatch(AFirmwareEvent(CursorStep, AFirmwareEvent::IntData(1), 0, nullptr, kNoModifiers));
        EXPECT_EQ(0, mode->SelectedPropertyIndex());
        Dispatch(AFirmwareEvent(CursorStep, AFirmwareEvent::IntData(-1), 0, nullptr, kNoModifiers));
        EXPECT_EQ(-2, mode->SelectedPropertyIndex());
        // An absolute cursor at 1.0 reaches the last slot.
        Dispatch(AFirmwareEvent(Cursor, new float(1.0f), 0, nullptr, kNoModifiers));
        EXPECT_EQ(3, mode->SelectedPropertyIndex()); // the blank F3 passes on to "On/Off"
        CloseEverything();

        // On the freak bus the effect name can be selected, so one step from -2 lands on -1.
        mode = Open(EffectBusNames::kFreak);
        SoftKey(1);
        Dispatch(AFirmwareEvent(CursorStep, AFirmwareEvent::IntData(1), 0, nullptr, kNoModifiers));
        EXPECT_EQ(-1, mode->SelectedPropertyIndex());
    }

    TEST_F(EffectsModeTest, TheOnOffKeyTogglesTheBusItsLedAndTellsEveryone)
    {
        // Built before opening, so the count covers only the toggle below.
        Spy toggled(kMsgEffectBusToggled);
        Open(EffectBusNames::kReverb);
        EXPECT_EQ("REVERB\nON", AuditionScreen()->BusState().Text());
        // Soft key 3 is On/Off. It disables reverb, broadcasts once, unlights the reverb LED and
        // updates the bus state text.
        SoftKey(3);
        EXPECT_FALSE(fBuses.EffectEnabled(FakeEffectManager::kReverb));
        EXPECT_EQ(1, toggled.fCount);
        EXPECT_FALSE(fLeds.LedIsLit("reverb"));
        EXPECT_EQ("REVERB\nOFF", AuditionScreen()->BusState().Text());
        // The panel's bus key alone does the same.
        Post(EffectMode, reinterpret_cast<intptr_t>(EffectBusNames::kReverb));
        // Without Edit held the bus key turns reverb back on while the mode stays open, and the
        // audition screen's text follows.
        EXPECT_TRUE(fBuses.EffectEnabled(FakeEffectManager::kReverb));
        EXPECT_EQ("REVERB\nON", AuditionScreen()->BusState().Text());
    }

    TEST_F(EffectsModeTest, CompEqHalvesFlipEachOnTheirOwn)
    {
        // The compressor starts on and the eq off. One compEq toggle inverts each half, leaving
        // the compressor off and the eq on, so it does not set both to one state.
        fBuses.fEnabled[FakeEffectManager::kCompressor] = true;
        fBuses.fEnabled[FakeEffectManager::kEq] = false;
        AEffectsModeController::ToggleEffectBus("compEq");
        EXPECT_FALSE(fBuses.EffectEnabled(FakeEffectManager::kCompressor));
        EXPECT_TRUE(fBuses.EffectEnabled(FakeEffectManager::kEq));
        // With the compressor off and the eq on, the compEq bus as a whole reports not enabled.
        EXPECT_FALSE(AEffectsModeController::IsBusEnabled("compEq"));
    }

    TEST_F(EffectsModeTest, ChoosingAnotherFreakEffectSwapsItsParameters)
    {
        AEffectsModeController* mode = Open(EffectBusNames::kFreak);
        EXPECT_EQ("TAP Vibrato", fBuses.SelectedFreakEffect());
        EXPECT_FLOAT_EQ(10.0f, fBuses.PortValue(FakeEffectManager::kFreak, "Freq"));
        // The freak list comes in this order, and a step of -1 moves back one name through it.
        EXPECT_EQ((std::vector<std::string>{"Crush", "Nothing", "TAP Vibrato", "Wobble"}), mode->EffectNameList());
        SoftKey(1);
        // Selecting -1 puts the data steps onto the effect name.
        Dispatch(AFirmwareEvent(CursorStep, AFirmwareEvent::IntData(1), 0, nullptr, kNoModifiers));
        ASSERT_EQ(-1, mode->SelectedPropertyIndex());
        const bool wasOn = fBuses.EffectEnabled(FakeEffectManager::kFreak);
        // TAP Vibrato to Nothing: Nothing has no ports, so no handlers and no pages.
        PostData(DataStep, -1);
        EXPECT_EQ("Nothing", fBuses.SelectedFreakEffect());
        EXPECT_EQ(0, mode->PropertyPageCount());
        // Nothing to Crush: its three handlers fill two pages at two per page and Bits labels F1.
        // The enabled state is kept, and the preset now names only Crush.
        PostData(DataStep, -1);
        EXPECT_EQ("Crush", fBuses.SelectedFreakEffect());
        EXPECT_EQ("Crush", EditScreen()->EffectNameText().Text());
        EXPECT_EQ(wasOn, fBuses.EffectEnabled(FakeEffectManager::kFreak));
        EXPECT_EQ(2, mode->PropertyPageCount());
        EXPECT_EQ("Bits", Label(0));
        EXPECT_EQ((std::vector<std::string>{"Crush"}),
                  std::vector<std::string>(mode->EffectPreset()->EffectNamesBegin(), mode->EffectPreset()->EffectNamesEnd()));
    }

    TEST_F(EffectsModeTest, SavingTheBlankAsksForANameAndWritesTheUserPreset)
    {
        AEffectsModeController* mode = Open(EffectBusNames::kDelay);
        SoftKey(1);
        SoftKey(0);
        PostData(Data, 1); // 700 ms
        // Saving the blank asks for a new name; the user store key then writes the file and the
        // mode switches to it.
        Post(Save);
        EXPECT_EQ("Enter a name for the new effect preset.", SavePrompt());
        TypeName("Slapback");
        SoftKey(kUserStoreKey);
        const std::string path = UserPresetPath("delay", "Slapback");
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ("Slapback", mode->EffectPreset()->Name());
        EXPECT_TRUE(mode->EffectPreset()->Writable());
        // The firmware now remembers the saved file as the delay bus's preset.
        EXPECT_EQ("effects/delay/Slapback.tnep", Firmware().GetEffectPresetFile("delay").GetRelativePath());
        AEffectPreset saved(mode->EffectPreset()->Path());
        // The port is set to 1 so that the separate reload has to bring back 700, showing that the
        // file holds the edited value.
        fBuses.SetPortValue(FakeEffectManager::kDelay, "Delay [ms]", 1);
        ASSERT_TRUE(saved.Load());
        EXPECT_FLOAT_EQ(700.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
    }

    TEST_F(EffectsModeTest, ACopyIsOfferedUnderTheCopyName)
    {
        Open(EffectBusNames::kReverb);
        // InsertCopy offers the save screen with _copy added to the current name. Saving to the
        // user store writes the file, and the mode switches to the copy.
        Post(InsertCopy);
        ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
        EXPECT_EQ("NewEffectPreset_copy", Top<ACategorizedSaveScreen>()->Name());
        SoftKey(kUserStoreKey);
        EXPECT_TRUE(std::filesystem::exists(UserPresetPath("reverb", "NewEffectPreset_copy")));
        // Rename of the factory blank is a copy too.
        AEffectsModeController* mode = Mode();
        ASSERT_NE(nullptr, mode);
        EXPECT_EQ("NewEffectPreset_copy", mode->EffectPreset()->Name());
        // After this selection Rename shows the new-preset prompt, not the rename prompt that a
        // user file gets.
        mode->SetEffectPresetByIndex(-1);
        Post(Rename);
        EXPECT_EQ("Enter a name for the new effect preset.", SavePrompt());
    }

    TEST_F(EffectsModeTest, AFolderThatRefusesTheFileKeepsThePresetUnsaved)
    {
        AEffectsModeController* mode = Open(EffectBusNames::kDelay);
        const std::string folder = UserPath() + "/effects/delay";
        std::filesystem::create_directories(folder);
        // LockFolder fails where the process can write anyway, as root can, and then the test
        // skips.
        if (!LockFolder(folder))
            GTEST_SKIP() << "this file system lets root write into any folder";
        Post(Save);
        TypeName("Refused");
        // The write fails: no file appears and the preset keeps the blank's name.
        SoftKey(kUserStoreKey);
        EXPECT_FALSE(std::filesystem::exists(UserPresetPath("delay", "Refused")));
        EXPECT_EQ("NewEffectPreset", mode->EffectPreset()->Name());
    }

    TEST_F(EffectsModeTest, LoadingAnotherPresetAsksAboutTheChangedOneWithWhatWasHeard)
    {
        AEffectsModeController* mode = Open(EffectBusNames::kDelay);
        SoftKey(1);
        SoftKey(0);
        PostData(Data, 1); // the blank at 700 ms, unsaved
        SoftKey(2);        // nothing: the blank key
        Post(Exit);
        // Loading the blank while the edited preset is unsaved asks first, and the bus already
        // plays the blank's 500 while the question is shown.
        SoftKey(2); // "New" loads the blank again
        EXPECT_NE(std::string::npos, TopMessage().find("Do you want to save your changes before loading"));
        EXPECT_FLOAT_EQ(500.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
        // The old preset has no user file, so answering Yes asks for a name before saving.
        SoftKey(3); // Yes: the old one needs a name
        TypeName("Heard");
        SoftKey(kUserStoreKey);
        // Loading Heard brings back 700. What was saved is the edited preset heard before, not the
        // blank now on the bus.
        AEffectPreset saved(AHardwareFile("effects/delay/Heard.tnep", User()));
        ASSERT_TRUE(saved.Load());
        EXPECT_FLOAT_EQ(700.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
        EXPECT_NE(nullptr, mode->EffectPreset());
    }

    // A damaged preset file (cut short, nested past any preset, markup the program never
    // writes) is refused aloud; the preset and its screen stay.
    TEST_F(EffectsModeTest, AFailedLoadKeepsThePresetAndItsScreen)
    {
        // Opens 100000 nested EffectList elements and never closes them.
        std::string deep = "<EffectPreset><Version>1</Version>";
        for (int i = 0; i < 100000; ++i)
            deep += "<EffectList>";
        const struct
        {
            const char* name;
            std::string text;
        } cases[] = {
            {"Broken", "<EffectPreset><Version>"},
            {"Deep", deep},
            {"Hidden", "<EffectPreset><EffectList><?xml version='></EffectList>'?></EffectList></EffectPreset>"},
        };
        AEffectsModeController* mode = Open(EffectBusNames::kDelay);
        for (const auto& c : cases)
        {
            const AHardwareFile file(std::string("effects/delay/") + c.name + ".tnep", User());
            // Writes the damaged text; FileAdded then puts the file into the mode's list so that
            // it can be selected.
            StoreTest::Touch(UserPresetPath("delay", c.name), c.text);
            mode->FileAdded(file);
            // A value the blank does not set, so any write by the failed load would show.
            fBuses.SetPortValue(FakeEffectManager::kDelay, "Delay [ms]", 321);
            // Selection still reports true; the failure surfaces only as the LCD message.
            EXPECT_TRUE(mode->SelectEffectPresetPath(file));
            EXPECT_EQ(std::string("The effect preset ") + c.name + " could not be loaded.", TopMessage()) << c.name;
            // Dismissing the message leaves the blank loaded with its audition screen shown and
            // the port still at 321.
            SoftKey(3); // OK
            EXPECT_FLOAT_EQ(321.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
            ASSERT_NE(nullptr, mode->EffectPreset());
            EXPECT_EQ("NewEffectPreset", mode->EffectPreset()->Name());
            ASSERT_NE(nullptr, AuditionScreen()) << c.name;
            EXPECT_EQ("NewEffectPreset", AuditionScreen()->PresetNameText().Text());
        }
    }

    // A preset naming a plug-in that is not installed, or a bus the program does not have, is
    // loaded all the same: the LCD says what cannot run, what the preset's other buses hold
    // is heard, and the load leaves the file as it was.
    TEST_F(EffectsModeTest, APresetNamingWhatIsMissingSaysSoAndLoadsTheRest)
    {
        const struct
        {
            const char* bus;
            int missingSlot;  // the slot whose plug-in is taken away first, or -1
            const char* name;
            const char* text;
            const char* message;
            // Slot and port whose value shows that the rest of the preset was heard, or -1 when
            // there is nothing to check.
            int heardSlot;
            const char* heardPort;
            // Expected value of that port after the load.
            float heard;
        } cases[] = {
            {"delay", FakeEffectManager::kDelay, "NoEcho",
             "<EffectPreset><EffectBus>delay</EffectBus><EffectList><Effect><Name>TAP Stereo Echo</Name>"
             "<Delay__ms_>123</Delay__ms_></Effect></EffectList></EffectPreset>",
             "The plug-in TAP Stereo Echo is not installed: the delay bus stays empty.", -1, "", 0},
            {"freak", -1, "Elsewhere",
             "<EffectPreset><EffectBus>freak</EffectBus><EffectList><Effect><Name>Far Flanger</Name>"
             "<Rate>3</Rate></Effect></EffectList></EffectPreset>",
             "The plug-in Far Flanger is not installed: the freak bus keeps TAP Vibrato.", FakeEffectManager::kFreak,
             "Freq", 10},
            {"compEq", FakeEffectManager::kCompressor, "HalfBang",
             "<EffectPreset><EffectBus>compEq</EffectBus><EffectList>"
             "<Effect><Name>4-band parametric filter</Name><Gain_1>7</Gain_1></Effect>"
             "<Effect><Name>Foo Lookahead Limiter</Name><Input_Gain>3</Input_Gain></Effect>"
             "</EffectList></EffectPreset>",
             "The plug-in Foo Lookahead Limiter is not installed: the bang bus keeps 4-band parametric filter.",
             FakeEffectManager::kEq, "Gain 1", 7},
            {"delay", -1, "Chorused",
             "<EffectPreset><EffectBus>chorus</EffectBus><EffectList><Effect><Name>TAP Stereo Echo</Name>"
             "<Delay__ms_>321</Delay__ms_></Effect></EffectList></EffectPreset>",
             "The preset Chorused names a bus chorus the program does not have.", FakeEffectManager::kDelay,
             "Delay [ms]", 321},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Restores all four plug-ins, since the previous case took one away.
            ScriptBuses();
            if (c.missingSlot >= 0)
                fBuses.Script(c.missingSlot, "", {});
            AEffectsModeController* mode = Open(c.bus);
            ASSERT_NE(nullptr, mode);
            while (!TopMessage().empty())
                SoftKey(3); // a blank naming the missing plug-in says so too
            const std::string path = UserPresetPath(c.bus, c.name);
            StoreTest::Touch(path, c.text);
            const AHardwareFile file(std::string("effects/") + c.bus + "/" + c.name + ".tnep", User());
            mode->FileAdded(file);
            // Selection succeeds. The message names what cannot run and, for the freak and compEq
            // cases, what the bus keeps; compEq is called the bang bus there.
            EXPECT_TRUE(mode->SelectEffectPresetPath(file));
            EXPECT_EQ(c.message, TopMessage());
            SoftKey(3); // OK
            EXPECT_EQ("", TopMessage());
            ASSERT_NE(nullptr, mode->EffectPreset());
            // Unlike a failed load, which keeps the blank, the preset takes the file's name.
            EXPECT_EQ(c.name, mode->EffectPreset()->Name());
            ASSERT_NE(nullptr, AuditionScreen());
            EXPECT_EQ(c.name, AuditionScreen()->PresetNameText().Text());
            // In HalfBang the limiter's slot is empty, so only the filter loads and Gain 1 reads
            // 7. Far Flanger is not a freak effect, so Freq keeps the blank's 10.
            if (c.heardSlot >= 0)
            {
                EXPECT_FLOAT_EQ(c.heard, fBuses.PortValue(c.heardSlot, c.heardPort));
            }
            // The file text is unchanged: loading does not rewrite the parts that cannot run out
            // of the file.
            EXPECT_EQ(c.text, TestSupport::ReadTextFile(path));
            CloseEverything();
        }
    }

    // At start the settings' presets load bus by bus: one naming a missing plug-in says so
    // and leaves the file as it was; the other buses' presets are heard.
    TEST_F(EffectsModeTest, AtStartAPresetNamingAMissingPlugInSaysSoAndTheOtherBusesLoad)
    {
        const std::string missing = "<EffectPreset><EffectBus>delay</EffectBus><EffectList><Effect>"
                                    "<Name>Gone Echo</Name><Delay__ms_>1</Delay__ms_></Effect></EffectList></EffectPreset>";
        StoreTest::Touch(UserPresetPath("delay", "Gone"), missing);
        StoreTest::Touch(UserPresetPath("reverb", "Room"),
                         "<EffectPreset><EffectBus>reverb</EffectBus><EffectList><Effect>"
                         "<Name>Freeverb (Version 3)</Name><Size>0.75</Size></Effect></EffectList></EffectPreset>");
        // Builds the settings element the firmware reads, with one enabled EffectPreset per bus
        // giving BusName and PresetFile; delay points at Gone and reverb at Room.
        TiXmlElement node("AFirmware");
        for (const char* bus : {"delay", "reverb"})
        {
            TiXmlElement preset("EffectPreset");
            preset.SetAttribute("enabled", 1);
            TiXmlElement busName("BusName");
            busName.InsertEndChild(TiXmlText(bus));
            preset.InsertEndChild(busName);
            TiXmlElement presetFile("PresetFile");
            presetFile << AHardwareFile(std::string("effects/") + bus + "/" + (bus[0] == 'd' ? "Gone" : "Room") + ".tnep",
                                        User());
            preset.InsertEndChild(presetFile);
            node.InsertEndChild(preset);
        }
        // Neither preset can set 42, so it survives only if the delay load writes nothing.
        fBuses.SetPortValue(FakeEffectManager::kDelay, "Delay [ms]", 42);
        Firmware().ReadPersistentSettings(node);
        // Lets queued work run before the LCD and the ports are checked.
        Pump();
        EXPECT_EQ("The plug-in Gone Echo is not installed: the delay bus keeps TAP Stereo Echo.", TopMessage());
        EXPECT_FLOAT_EQ(42.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
        EXPECT_FLOAT_EQ(0.75f, fBuses.PortValue(FakeEffectManager::kReverb, "Size"));
        // The delay bus still remembers Gone, and the file's text is left as written.
        EXPECT_EQ("effects/delay/Gone.tnep", Firmware().GetEffectPresetFile("delay").GetRelativePath());
        EXPECT_EQ(missing, TestSupport::ReadTextFile(UserPresetPath("delay", "Gone")));
        SoftKey(3);
        EXPECT_EQ("", TopMessage());
    }

    TEST_F(EffectsModeTest, AStoreThatGoesAwayIsHandledOnTheFirmwareThread)
    {
        // A second store whose folder lies under the test root's stores/card.
        const AFilesystem card = AddStore("card", "card-id");
        const std::string folder = fRoot / "stores/card";
        StoreTest::Touch(folder + "/effects/delay/OnCard.tnep",
                         "<EffectPreset><Version>1</Version><EffectBus>delay</EffectBus></EffectPreset>");
        AEffectsModeController* mode = Open(EffectBusNames::kDelay);
        ASSERT_TRUE(mode->SelectEffectPresetPath(AHardwareFile("effects/delay/OnCard.tnep", card)));
        ASSERT_EQ("OnCard", mode->EffectPreset()->Name());
        // The unmount is announced from another thread and joined, so the announcement has
        // finished before the first check. The preset is unchanged until Pump runs queued work on
        // this thread, and after that the mode is back on the blank.
        std::thread mountWatcher([&] { StoreTest::AnnounceUnmount(folder); });
        mountWatcher.join();
        EXPECT_EQ("OnCard", mode->EffectPreset()->Name());
        Pump();
        EXPECT_EQ("NewEffectPreset", mode->EffectPreset()->Name());
    }

    TEST_F(EffectsModeTest, AUserPresetIsRenamedAndDeleted)
    {
        StoreTest::Touch(UserPresetPath("delay", "Mine"),
                         "<EffectPreset><Version>1</Version><EffectBus>delay</EffectBus></EffectPreset>");
        // The mode opens on the blank, whichever store the list puts first.
        Firmware().SetEffectPresetFile(EffectBusNames::kDelay, Blank(EffectBusNames::kDelay));
        AEffectsModeController* mode = Open(EffectBusNames::kDelay);
        ASSERT_TRUE(mode->SelectEffectPresetPath(AHardwareFile("effects/delay/Mine.tnep", User())));
        // Renaming a user file asks with a different prompt than the blank does. The file moves
        // from Mine to Yours, and the preset follows it.
        Post(Rename);
        EXPECT_EQ("Enter a new name for the preset.", SavePrompt());
        TypeName("Yours");
        SoftKey(kUserStoreKey);
        EXPECT_FALSE(std::filesystem::exists(UserPresetPath("delay", "Mine")));
        ASSERT_TRUE(std::filesystem::exists(UserPresetPath("delay", "Yours")));
        EXPECT_EQ("Yours", mode->EffectPreset()->Name());

        // Delete asks for confirmation; Yes removes the file and leaves the mode without a preset.
        Post(Delete);
        EXPECT_EQ("Are you sure you want to delete Yours?", TopMessage());
        SoftKey(3);
        EXPECT_FALSE(std::filesystem::exists(UserPresetPath("delay", "Yours")));
        EXPECT_EQ(nullptr, mode->EffectPreset());
        // Stepping the name loads a preset of the list again: only the blank is left, neither
        // the deleted file nor the name it had before the rename.
        for (int step = 0; step < 2; ++step)
        {
            // With no preset loaded, each step picks the only entry left, the blank, and raises no
            // message.
            PostData(DataStep, 1);
            EXPECT_EQ("", TopMessage());
            ASSERT_NE(nullptr, mode->EffectPreset());
            EXPECT_EQ("NewEffectPreset", mode->EffectPreset()->Name());
        }
    }

    TEST_F(EffectsModeTest, DeleteInEditWithANameSelectedIsRefused)
    {
        Open(EffectBusNames::kDelay);
        Post(Edit);
        // Edit opens with the name selected, and Delete is refused for it with a message.
        Post(Delete);
        EXPECT_EQ("You can't delete or clear the selected property.", TopMessage());
    }

    TEST_F(EffectsModeTest, ExitInAuditionClosesTheChildMode)
    {
        Spy changed(kMsgModeStateChanged);
        Open(EffectBusNames::kDelay);
        Post(Edit);
        // The first Exit only leaves Edit for audition; the second closes the mode and broadcasts
        // a mode state change.
        Post(Exit);
        EXPECT_NE(nullptr, AuditionScreen());
        const int before = changed.fCount;
        Post(Exit);
        EXPECT_EQ(nullptr, Mode());
        EXPECT_GT(changed.fCount, before);
    }

    TEST_F(EffectsModeTest, LeavingWithAChangedPresetAsksToSaveIt)
    {
        Open(EffectBusNames::kDelay);
        SoftKey(1);
        SoftKey(0);
        // Edits Delay [ms], which makes the preset dirty.
        PostData(Data, 1);
        Post(Exit); // back to audition
        // Leaving with the dirty preset asks to save it and keeps the mode open until the question
        // is answered.
        Post(Exit); // leave
        EXPECT_NE(std::string::npos, TopMessage().find("Do you want to save your effect preset?")) << TopMessage();
        EXPECT_NE(nullptr, Mode());
    }

    TEST_F(EffectsModeTest, TheModeStateKeepsThePreset)
    {
        AEffectsModeController* mode = Open(EffectBusNames::kDelay);
        TiXmlElement parent("State");
        // WriteState adds a Mode element named Effects with the bus and an EffectPreset child.
        // Applying it reloads that preset, so the 42 set in the meantime goes back to the blank's
        // 500.
        mode->WriteState(parent);
        const TiXmlElement* state = parent.FirstChildElement("Mode");
        ASSERT_NE(nullptr, state);
        EXPECT_STREQ("Effects", state->Attribute("name"));
        EXPECT_STREQ("delay", state->Attribute("bus"));
        ASSERT_NE(nullptr, state->FirstChildElement("EffectPreset"));
        fBuses.SetPortValue(FakeEffectManager::kDelay, "Delay [ms]", 42);
        EXPECT_TRUE(mode->ApplyModeState(*state));
        EXPECT_FLOAT_EQ(500.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
        EXPECT_EQ("NewEffectPreset", mode->EffectPreset()->Name());
    }

    TEST_F(EffectsModeTest, TheBusPresetsComeBackAfterARestart)
    {
        AEffectsModeController* mode = Open(EffectBusNames::kDelay);
        SoftKey(1);
        SoftKey(0);
        PostData(Data, 1);
        Post(Save);
        TypeName("Kept");
        SoftKey(kUserStoreKey);
        // Soft key 3 on the audition screen turns the bus off after the save, so the settings
        // record it as off.
        SoftKey(3); // the bus goes off
        ASSERT_EQ("Kept", mode->EffectPreset()->Name());
        TiXmlElement node("AFirmware");
        Firmware().WritePersistentSettings(node);
        CloseEverything();

        // Changes the port, the enabled flag and the remembered file, so that reading the settings
        // has to restore all three.
        fBuses.SetPortValue(FakeEffectManager::kDelay, "Delay [ms]", 5);
        fBuses.EnableEffect(FakeEffectManager::kDelay, true);
        Firmware().SetEffectPresetFile("delay", AHardwareFile());
        Firmware().ReadPersistentSettings(node);
        EXPECT_FLOAT_EQ(700.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
        EXPECT_FALSE(fBuses.EffectEnabled(FakeEffectManager::kDelay));
        EXPECT_EQ("effects/delay/Kept.tnep", Firmware().GetEffectPresetFile("delay").GetRelativePath());

        // Damaged since: the bus stays as it is, and the LCD says why.
        StoreTest::Touch(UserPresetPath("delay", "Kept"), "<EffectPreset><Version>1</Version><EffectList><Eff");
        // The file is now cut short. Reading the same settings again leaves the port at 5, shows a
        // message after Pump and keeps Kept as the remembered file.
        fBuses.SetPortValue(FakeEffectManager::kDelay, "Delay [ms]", 5);
        Firmware().ReadPersistentSettings(node);
        Pump();
        EXPECT_FLOAT_EQ(5.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
        EXPECT_EQ("The effect preset Kept could not be loaded.", TopMessage());
        EXPECT_EQ("effects/delay/Kept.tnep", Firmware().GetEffectPresetFile("delay").GetRelativePath());
    }
}
