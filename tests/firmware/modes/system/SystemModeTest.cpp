// System mode through the firmware: opened over a mode, its rows and their values, the cursor
// and scrolling, data steps, and leaving, which writes the settings document.

#include "SystemTestSupport.h"

#include "engine/core/facade/CoreLevels.h"
#include "engine/core/facade/CoreTransport.h"

#include "firmware/lcd/screens/AAboutScreen.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/modes/system/ASystemModeController.h"
#include "platform/AtomicFile.h"
#include "firmware/core/framework/AModeSwitching.h"
#include "firmware/lcd/screens/AScreenManager.h"

#include <fstream>
#include <sstream>

using ModeTest::Dispatch;
using ModeTest::Event;

namespace
{
    // The fixture opens system mode through real firmware events over a recording parent mode, and
    // its helpers read the rows back from the screen the mode shows.
    class SystemModeScreen : public SystemTest::Fixture
    {
    protected:
        // System mode over a stand-in pattern mode.
        ASystemModeController* Open()
        {
            // A RecordingMode keeps the events it is given, in fEvents. Activating it makes it
            // topmost, so the SystemMode event opens system mode above it.
            fParent = new ModeTest::RecordingMode(AModeController::Pattern);
            fParent->Activate();
            Dispatch(Event(::SystemMode));
            return Mode();
        }
        ASystemModeController* Mode() const
        {
            // The cast gives null whenever the topmost mode is not system mode, so tests use it to
            // check whether the mode is still open.
            return dynamic_cast<ASystemModeController*>(AModeSwitching::Installed()->TopmostModeController());
        }
        std::vector<std::string> Names() const
        {
            std::vector<std::string> names;
            // Only the visible rows are read, kNumRows of them; the tests expect six names.
            for (int row = 0; row < ASystemScreen::kNumRows; ++row)
                names.push_back(Mode()->Screen().Row(row).NameText().Text());
            return names;
        }
        std::string Value(int row) const { return Mode()->Screen().Row(row).ValueText().Text(); }
        std::string SelectedName() const { return Mode()->Screen().Row(Mode()->Screen().SelectedRow()).NameText().Text(); }
        void Cursor(int step) { Dispatch(Event(CursorStep, AFirmwareEvent::IntData(step))); }
        void Step(float delta, FirmwareEventModifiers modifiers = kNoModifiers)
        {
            // The step's size is the second DataInfo value; a modifier such as Shift changes how
            // far a step moves.
            Dispatch(Event(DataStep, new DataInfo(0.0f, delta), modifiers));
        }

        ModeTest::RecordingMode* fParent = nullptr;
    };
}

TEST_F(SystemModeScreen, ShowsTheFirstSixRowsWithTheTopOneSelected)
{
    ASystemModeController* mode = Open();
    ASSERT_NE(nullptr, mode);
    EXPECT_EQ(mode->GetParentController(), fParent);
    // The trailing space in the first name is part of the text the row shows.
    EXPECT_EQ(std::vector<std::string>({"Receive Multi-Timbral ", "MIDI In Channel", "MIDI Root Note", "Send Clock",
                                        "Slave To MIDI Clock", "Latency"}),
              Names());
    EXPECT_EQ(std::vector<std::string>({"false", "Omni", "0", "No", "false", "116.1 ms"}),
              std::vector<std::string>({Value(0), Value(1), Value(2), Value(3), Value(4), Value(5)}));
    EXPECT_EQ(0, mode->Screen().SelectedRow());
    // With row 0 selected, SelectedPropertyIndex reads -6, so it does not equal the row number.
    EXPECT_EQ(-6, mode->SelectedPropertyIndex());
    EXPECT_EQ("About", mode->Screen().FButtonLabel(AScreen::kFButton1));
    EXPECT_EQ("Exit", mode->Screen().FButtonLabel(AScreen::kFButton4));
    EXPECT_EQ(" SYSTEM", const_cast<ASystemScreen&>(mode->Screen()).Header().Title().Text());
    EXPECT_EQ("Setting", mode->Screen().HeaderTable().CellAt(0, 0)->Text());

    // It draws.
    ADisplay display;
    // The screen is drawn while the firmware's screen lock is held, the way the screen manager
    // requires.
    AScreenManager::ScopedLock lock(*AFirmware::getInstance());
    AScreenManager::Installed()->TopScreen()->Display(display);
}

// The highlight moves down to row 5 first; after that, each step scrolls the list instead.
TEST_F(SystemModeScreen, TheCursorScrollsFromTheSixthStep)
{
    ASystemModeController* mode = Open();
    // A step above the first row at offset 0 changes neither the row nor the offset.
    Cursor(-1); // above the top with the list at its start
    EXPECT_EQ(0, mode->Screen().SelectedRow());
    EXPECT_EQ(0, mode->ScrollOffset());
    for (int i = 0; i < 5; ++i)
        Cursor(1);
    EXPECT_EQ(5, mode->Screen().SelectedRow());
    EXPECT_EQ("Latency", SelectedName());
    Cursor(1);
    EXPECT_EQ(5, mode->Screen().SelectedRow());
    EXPECT_EQ(1, mode->ScrollOffset());
    EXPECT_EQ("New Pattern PPQ", SelectedName());
    // The list stops at offset 4, so only the first three of these six steps scroll; Beat
    // Indicator is the last row.
    for (int i = 0; i < 6; ++i)
        Cursor(1);
    EXPECT_EQ(4, mode->ScrollOffset());
    EXPECT_EQ("Beat Indicator", SelectedName());
    EXPECT_EQ("Off", Value(5));
    // Back up: the highlight moves to the top, then the list scrolls back.
    for (int i = 0; i < 7; ++i)
        Cursor(-1);
    EXPECT_EQ(0, mode->Screen().SelectedRow());
    EXPECT_EQ(2, mode->ScrollOffset());
    // A click on a row selects it.
    Dispatch(Event(MouseDown, AFirmwareEvent::IntData(-4)));
    EXPECT_EQ(2, mode->Screen().SelectedRow());
    EXPECT_EQ("Slave To MIDI Clock", SelectedName());
}

TEST_F(SystemModeScreen, DataStepsChangeTheSelectedSettingAtOnce)
{
    ASystemModeController* mode = Open();
    ASystemSettings& s = Settings();
    // MIDI In Channel starts at 0, shown as Omni. One step up gives 1, and steps down stop at
    // Omni.
    Cursor(1); // MIDI In Channel
    Step(1.0f);
    EXPECT_EQ("1", Value(1));
    EXPECT_EQ(1u, s.MidiInputChannel());
    Step(-1.0f);
    Step(-1.0f); // stays at Omni
    EXPECT_EQ("Omni", Value(1));
    // Two Shift steps from Omni reach 16, the highest channel.
    Step(1.0f, kShiftKeyPressed);
    Step(1.0f, kShiftKeyPressed);
    EXPECT_EQ("16", Value(1));

    Cursor(1); // MIDI Root Note switches transposition
    // A Shift step on the root note moves it from 0 to 12, and a root note other than zero turns
    // transposition on.
    Step(1.0f, kShiftKeyPressed);
    EXPECT_EQ(12u, s.MidiRootNote());
    EXPECT_TRUE(s.MidiInputShouldTranspose());

    // From row 2, these steps fill the last rows and then scroll, bringing Pitch Bend Range into
    // view.
    for (int i = 0; i < 5; ++i)
        Cursor(1); // Pitch Bend Range, scrolled in
    EXPECT_EQ("Pitch Bend Range", SelectedName());
    // A Shift step moves the bend range from 12 to 24.
    Step(1.0f, kShiftKeyPressed);
    EXPECT_EQ(24u, s.PitchBendRange());
    EXPECT_EQ("24", Value(mode->Screen().SelectedRow()));

    // Latency: a step of ten lands on the last size.
    for (int i = 0; i < 2; ++i)
        Cursor(-1);
    EXPECT_EQ("Latency", SelectedName());
    Step(1.0f, kShiftKeyPressed);
    EXPECT_EQ(4096u, s.BufferSize());
    // The shown figures equal five times the buffer length at 44100 Hz: 1024 gives 116.1 ms and
    // 4096 gives 464.4 ms.
    EXPECT_EQ("464.4 ms", Value(mode->Screen().SelectedRow()));
}

TEST_F(SystemModeScreen, F4WritesTheSettingsAndReturnsToTheModeBelow)
{
    Open();
    Step(1.0f); // Receive Multi-Timbral on
    ASSERT_TRUE(Settings().MultiTimbral());
    // Button data counts from zero, so 1 and 2 are F2 and F3, and 3 is F4.
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(2))); // F2, F3: nothing
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(1)));
    ASSERT_NE(nullptr, Mode());
    // F4 writes the settings document, closes system mode, and shows the parent's screen again.
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(3)));
    EXPECT_EQ(fParent, AModeSwitching::Installed()->TopmostModeController());
    EXPECT_EQ(&fParent->fScreen, AScreenManager::Installed()->TopScreen());

    std::ifstream file(SettingsFile());
    std::stringstream text;
    text << file.rdbuf();
    // Only the setting changed here is searched for, in the text of the saved file.
    EXPECT_NE(std::string::npos, text.str().find("<MultiTimbral>true</MultiTimbral>")) << text.str();
}

TEST_F(SystemModeScreen, TakesEverythingButTheDeviceWideEvents)
{
    ASystemModeController* mode = Open();
    // The parent's events from the opening are cleared, so only events that reach it afterwards
    // are counted.
    fParent->fEvents.clear();
    for (FirmwareEventType type : {::Play, ::Save, ::PadPress, ::Stop})
        Dispatch(Event(type));
    Dispatch(Event(KeyPress, AFirmwareEvent::IntData(' ')));
    EXPECT_TRUE(fParent->fEvents.empty());
    // Play is not passed through, so the transport is still stopped.
    EXPECT_TRUE(Core::Stopped());
    // The master volume slider still reaches the engine.
    Dispatch(Event(MasterVolume, new float(0.5f)));
    EXPECT_FLOAT_EQ(0.5f, Core::MasterVolume());
    EXPECT_EQ(mode, Mode());

    // F1 lays the about screen over it.
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(0)));
    EXPECT_NE(nullptr, dynamic_cast<AAboutScreen*>(AScreenManager::Installed()->TopScreen()));
}
