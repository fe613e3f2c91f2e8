// Volume mode through the firmware: the input rows over the mode below, selection and
// scrolling, data steps, gauge drags (message 2402) and the meter fed from the port timer.

#include "SystemTestSupport.h"

#include "ManualPortTimer.h"
#include "MessageCounter.h"

#include "engine/core/facade/CoreLevels.h"
#include "firmware/modes/system/AVolumeModeController.h"
#include "firmware/core/framework/AModeSwitching.h"
#include "firmware/modes/system/ASystemSettings.h"

using ModeTest::Dispatch;
using ModeTest::Event;

namespace
{
    // The four values are left level, right level, left peak and right peak, as linear amplitudes.
    // On the -60 to -9 dB input scale a level maps to (dB + 60) / 51. For example, 0.1 is -20 dB,
    // giving 40/51, and 0.0316228 is -30 dB, giving 30/51. These are the figures checked in the
    // meter test.
    AVolumeModeController::MeterLevels Scripted()
    {
        // Left -20 dB, right -40 dB; peaks -12 and -30 dB.
        return {0.1f, 0.01f, 0.251189f, 0.0316228f};
    }

    class VolumeModeOverlay : public SystemTest::Fixture
    {
    protected:
        // Builds a recording mode as the Kit parent and activates it, so the volume mode opens as
        // its child. The Volume button event then opens the overlay. The result is null if the
        // button did not leave a volume controller on top.
        AVolumeModeController* Open()
        {
            fParent = new ModeTest::RecordingMode(AModeController::Kit);
            fParent->Activate();
            Dispatch(Event(VolumeButton));
            return Mode();
        }
        AVolumeModeController* Mode() const
        {
            // The dynamic_cast gives null whenever the topmost controller is not volume mode, for
            // example after Exit returns to the parent.
            return dynamic_cast<AVolumeModeController*>(AModeSwitching::Installed()->TopmostModeController());
        }
        // Reads the name of every visible row, so the list follows the scroll offset given by
        // FirstProperty and not the property count.
        std::vector<std::string> Names() const
        {
            std::vector<std::string> names;
            for (int row = 0; row < AVolumeScreen::kNumRows; ++row)
                names.push_back(Mode()->Screen().Row(row).NameText().Text());
            return names;
        }
        std::string Value(int row) const { return Mode()->Screen().Row(row).ValueText().Text(); }
        // The key index travels as the event's int data. In these tests key 0 moves the selection
        // up, key 1 moves it down, and keys 2, 5 and 6 leave it alone.
        void SoftKey(int key) { Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(key))); }
        // Only the delta of the DataInfo is used here. With Shift a gain step is 6 dB, so one step
        // from 0 dB gives 10^(6/20) = 1.995262. Without Shift a step is 1 dB, giving 1.122018.
        void Step(float delta, FirmwareEventModifiers modifiers = kNoModifiers)
        {
            Dispatch(Event(DataStep, new DataInfo(0.0f, delta), modifiers));
        }

        ModeTest::RecordingMode* fParent = nullptr;
    };
}

TEST_F(VolumeModeOverlay, OpensOnTheInputRowsOverTheModeBelow)
{
    AVolumeModeController* mode = Open();
    ASSERT_NE(nullptr, mode);
    EXPECT_EQ(fParent, mode->GetParentController());
    EXPECT_EQ(std::vector<std::string>({"Input Gain", "Input Config", "Input Pan"}), Names());
    EXPECT_EQ(std::vector<std::string>({"0 dB", "Stereo", "0"}), std::vector<std::string>({Value(0), Value(1), Value(2)}));
    EXPECT_EQ(0, mode->Screen().SelectedRow());
    EXPECT_EQ("Input", mode->Screen().MeterLabel().Text());
    EXPECT_EQ("Edit Volumes", const_cast<AVolumeScreen&>(mode->Screen()).Header().Title().Text());
    EXPECT_EQ("Scroll Down", mode->Screen().FButtonLabel(AScreen::kFButton2));
    // These two points pin the meter scale: 0.001 is -60 dB and sits at 0, and 0.354813 is -9 dB
    // and sits at 1.
    EXPECT_FLOAT_EQ(0.0f, mode->Screen().Meter().Scale(0.001f)); // -60 dB at the bottom
    EXPECT_FLOAT_EQ(1.0f, mode->Screen().Meter().Scale(0.354813f)); // -9 dB at the top
    EXPECT_EQ(2, mode->Screen().Row(1).Gauge().NumTicks());

    // A pad goes on to the mode below.
    fParent->fEvents.clear();
    // The overlay does not consume pad presses, so the RecordingMode parent records the event.
    Dispatch(Event(PadPress, new PadInfo{1, 100}));
    EXPECT_EQ(std::vector<FirmwareEventType>({PadPress}), fParent->fEvents);
}

TEST_F(VolumeModeOverlay, SoftKeysMoveTheSelectionAndScrollTheRows)
{
    AVolumeModeController* mode = Open();
    // Row 0 is selected and FirstProperty is 0, so moving up has nowhere to go.
    SoftKey(0); // at the top of the list: nothing
    EXPECT_EQ(0, mode->Screen().SelectedRow());
    SoftKey(1);
    SoftKey(1);
    EXPECT_EQ(2, mode->Screen().SelectedRow());
    EXPECT_EQ("Input Pan", Names()[2]);
    // Two presses reached row 2; the next presses scroll instead. Scrolling stops with
    // FirstProperty at 3 and row 2 selected, so property index 5 is the last one reachable.
    for (int i = 0; i < 5; ++i)
        SoftKey(1);
    EXPECT_EQ(2, mode->Screen().SelectedRow());
    EXPECT_EQ(3, mode->FirstProperty());
    EXPECT_EQ(std::vector<std::string>({"Input Freak Send", "Input Delay Send", "Input Verb Send"}), Names());
    SoftKey(2);
    SoftKey(5);
    SoftKey(6);
    EXPECT_EQ(2, mode->Screen().SelectedRow());
    // Moving up goes from row 2 to row 0, and the third press scrolls FirstProperty from 3 down to
    // 2.
    for (int i = 0; i < 3; ++i)
        SoftKey(0);
    EXPECT_EQ(0, mode->Screen().SelectedRow());
    EXPECT_EQ(2, mode->FirstProperty());

    // Requests outside the rows change nothing; one far above scrolls by one.
    EXPECT_TRUE(mode->SelectPagePropertyAtIndex(100));
    EXPECT_TRUE(mode->SelectPagePropertyAtIndex(1));
    EXPECT_EQ(0, mode->Screen().SelectedRow());
    EXPECT_EQ(2, mode->FirstProperty());
    // The return value is not checked here. The call still scrolls by exactly one, from 2 to 1,
    // and the selected row stays 0.
    mode->SelectPagePropertyAtIndex(-50);
    EXPECT_EQ(1, mode->FirstProperty());
    EXPECT_EQ(0, mode->Screen().SelectedRow());
}

TEST_F(VolumeModeOverlay, DataStepsChangeTheSelectedLevel)
{
    Open();
    ASystemSettings& s = Settings();
    // The engine's Core::InputGain matches the setting, so a step writes through to the engine as
    // well as to ASystemSettings.
    Step(1.0f, kShiftKeyPressed);
    EXPECT_EQ("+6 dB", Value(0));
    EXPECT_NEAR(1.995262f, s.InputGain(), 1e-5);
    EXPECT_NEAR(1.995262f, Core::InputGain(), 1e-5);
    // Twenty 6 dB steps down from +6 dB would reach -114 dB; the value stops at the -60 dB floor.
    for (int i = 0; i < 20; ++i)
        Step(-1.0f, kShiftKeyPressed);
    EXPECT_EQ("-60 dB", Value(0));
    // A linear gain of 0 has no finite dB value. The two negative page requests keep the gain row
    // selected, and a zero step then snaps the value to the floor.
    s.SetInputGain(0.0f);
    Mode()->SelectPagePropertyAtIndex(-2);
    Mode()->SelectPagePropertyAtIndex(-3);
    Step(0.0f, kNoModifiers);
    EXPECT_EQ("-60 dB", Value(0)); // from silence any step lands on the floor

    SoftKey(1);
    Step(1.0f);
    EXPECT_EQ("Mono L", Value(1));
    EXPECT_EQ(1u, s.InputConfiguration());
    // Pan selected: a shifted step moves pan by just one unit, 0 to R1, unlike the 6 dB gain step.
    SoftKey(1);
    Step(1.0f, kShiftKeyPressed);
    EXPECT_EQ("R1", Value(2));
}

TEST_F(VolumeModeOverlay, WithoutSettingsTheRowsShowNoValueAndEmptyGauges)
{
    // The settings are removed before Open, so the mode is built without any settings object.
    ASystemSettings::Install(nullptr);
    AVolumeModeController* mode = Open();
    ASSERT_NE(nullptr, mode);
    for (int row = 0; row < AVolumeScreen::kNumRows; ++row)
    {
        EXPECT_EQ("bad value", Value(row)) << row;
        EXPECT_EQ(0.0f, mode->Screen().Row(row).Gauge().FloatValue()) << row;
    }
    Step(1.0f, kShiftKeyPressed); // nothing to change
    EXPECT_EQ("bad value", Value(0));
}

TEST_F(VolumeModeOverlay, AGainDragBroadcastsTheVolumeChange)
{
    AVolumeModeController* mode = Open();
    // Counts only kMsgVolumeChanged broadcasts; the pump below delivers them.
    TestSupport::MessageCounter changes(kMsgVolumeChanged);
    mode->ScreenControlChanged(0.0f, 6.0f / 78.0f, "Input Gain");
    mode->ScreenControlChanged(0.0f, 0.5f, "Input Pan");
    mode->ScreenControlChanged(0.0f, 0.5f, "Main Output"); // not an input row
    ModeTest::Pump();
    // Only the gain drag broadcasts. The pan drag updates its row silently, and an unknown row
    // name changes nothing, so MasterVolume keeps 1.
    EXPECT_EQ(1, changes.fCount.load());
    EXPECT_EQ("+6 dB", Value(0));
    EXPECT_EQ("R70", Value(2));
    EXPECT_FLOAT_EQ(1.0f, Settings().MasterVolume());
}

TEST_F(VolumeModeOverlay, TheMeterShowsTheLevelsTheTimerRead)
{
    // Replaces the mode's level source with Scripted. The reader is set back to nullptr at the
    // end, so later tests do not inherit it.
    AVolumeModeController::SetMeterReader(Scripted);
    AVolumeModeController* mode = Open();
    mode->PortTimerFired(0);
    // The timer callback only queues a Redraw; the meter levels are applied when that Redraw is
    // processed. Taking it from the queue drops it, so the left level is still 0.
    EXPECT_EQ(std::vector<FirmwareEventType>({Redraw}), SystemTest::TakeQueued()); // the meter waits for it
    EXPECT_FLOAT_EQ(0.0f, mode->Screen().Meter().LeftLevel());
    // A second tick queues another Redraw, and the pump processes it this time, which updates the
    // meter.
    mode->PortTimerFired(0);
    ModeTest::Pump();
    // On the input scale, -60 to -9 dB.
    const ALevelMeter& meter = mode->Screen().Meter();
    EXPECT_NEAR(40.0f / 51.0f, meter.LeftLevel(), 1e-4);
    EXPECT_NEAR(20.0f / 51.0f, meter.RightLevel(), 1e-4);
    EXPECT_NEAR(48.0f / 51.0f, meter.LeftPeak(), 1e-4);
    EXPECT_NEAR(30.0f / 51.0f, meter.RightPeak(), 1e-4);
    AVolumeModeController::SetMeterReader(nullptr);
}

TEST_F(VolumeModeOverlay, LeavingLeavesTheValuesAndThePortTimer)
{
    // With the manual timer installed as the firmware timer, the test sends each tick itself. It
    // is cleared before the test ends.
    ManualPortTimer timer;
    APortTimer::sFirmwareTimer = &timer;
    AVolumeModeController::SetMeterReader(Scripted);
    Open();
    Step(1.0f);
    for (int tick = 1; tick <= 100; ++tick)
        timer.NotifyClients(tick);
    // A hundred ticks while open leave a single Redraw in the queue.
    EXPECT_EQ(std::vector<FirmwareEventType>({Redraw}), SystemTest::TakeQueued());
    Dispatch(Event(Exit));
    EXPECT_EQ(fParent, AModeSwitching::Installed()->TopmostModeController());
    // One unshifted step is +1 dB, 10^(1/20) = 1.122018, and the value stays in the settings after
    // leaving.
    EXPECT_NEAR(1.122018f, Settings().InputGain(), 1e-5);
    SystemTest::TakeQueued();
    // After Exit, ticks queue nothing, so the mode is no longer a client of the port timer.
    for (int tick = 101; tick <= 200; ++tick)
        timer.NotifyClients(tick); // no client left
    EXPECT_TRUE(SystemTest::TakeQueued().empty());
    APortTimer::sFirmwareTimer = nullptr;
    AVolumeModeController::SetMeterReader(nullptr);
}
