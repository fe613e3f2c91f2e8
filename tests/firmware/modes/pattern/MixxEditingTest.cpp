// Mixx mode editing a pattern's strips: the soft-key pages, the data wheel on a property or on
// the track number, the track buttons, drags on the LCD controls and the track-parameter events.

#include "../../core/ModeTestSupport.h"

#include "base/messages/ATrackParamMessage.h"
#include "firmware/modes/pattern/AMixxModeController.h"
#include "firmware/modes/pattern/APatternModeController.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <string>
#include <vector>

using namespace ModeTest;

namespace
{
    // The soft-key labels of the two pages. "Param2" is the handler name the fixture installs.
    const std::vector<std::string> kPageZero = {"Level", "Pan", "FreakSnd", "DelaySnd"};
    const std::vector<std::string> kPageOne = {"VerbSnd", "Filter", "Freq", "Param2"};

    class MixxEditing : public ::testing::Test
    {
    protected:
        // Installs the "Param2" name and opens pattern mode. A fresh pattern is locked into it
        // before Mixx opens, so edits can be read back from fPattern.
        void SetUp() override
        {
            CloseEverything();
            APattern::SetMixxFilterParamTwoValueHandlerName("Param2");
            Dispatch(Event(PatternMode));
            fPatternMode = dynamic_cast<APatternModeController*>(Firmware().TopmostModeController());
            ASSERT_NE(nullptr, fPatternMode);
            fPattern = new APattern();
            fPatternMode->LockPattern(fPattern);
            Dispatch(Event(::MixxMode));
            fMixx = dynamic_cast<AMixxModeController*>(Firmware().TopmostModeController());
            ASSERT_NE(nullptr, fMixx);
        }
        void TearDown() override
        {
            CloseEverything();
            // Resets the shared handler name so it does not carry into other tests.
            APattern::SetMixxFilterParamTwoValueHandlerName("Param2");
        }

        AMixxScreen& Screen() { return fMixx->Screen(); }
        std::vector<std::string> Labels()
        {
            std::vector<std::string> labels;
            for (int key = 0; key < 4; ++key)
                labels.push_back(Screen().FButtonLabel(static_cast<AScreen::FButtonIndex>(key)));
            return labels;
        }
        // Presses a soft key by index, or the page arrows by their identifiers.
        void Key(int key) { Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(key))); }
        // The step travels in the second field of DataInfo.
        void Step(float step, FirmwareEventModifiers modifiers = kNoModifiers)
        {
            Dispatch(Event(DataStep, new DataInfo(0.0f, step), modifiers));
        }
        float Gauge(AMixxScreen::Column column) { return Screen().ColumnGauge(column).FloatValue(); }

        juce::ScopedJuceInitialiser_GUI fJuce;
        APatternModeController* fPatternMode = nullptr;
        APattern* fPattern = nullptr;
        AMixxModeController* fMixx = nullptr;
    };
}

TEST_F(MixxEditing, TheSoftKeysPageThroughTheEightPropertiesAndKeepTheSelection)
{
    EXPECT_EQ(2u, fMixx->PageCount());
    EXPECT_EQ(kPageZero, Labels());
    // The first key on page 0 shows the level: 100, with its dial at 100 / 127.
    EXPECT_EQ("100", Screen().FButton(AScreen::kFButton1)->Value());
    EXPECT_FLOAT_EQ(100.0f / 127, Screen().FButton(AScreen::kFButton1)->Dial().Position());

    // ">" and "<" both alternate between the two pages.
    Key(AScreen::kNextArrowIdentifier);
    EXPECT_EQ(1, fMixx->CurrentPage());
    EXPECT_EQ(kPageOne, Labels());
    Key(AScreen::kNextArrowIdentifier);
    EXPECT_EQ(kPageZero, Labels());
    Key(AScreen::kPreviousArrowIdentifier);
    EXPECT_EQ(kPageOne, Labels());

    // F2 on page 1 selects "Filter"; turning the page keeps slot 1, now "Pan".
    Key(1);
    EXPECT_EQ(1, fMixx->SelectedPropertyIndex());
    EXPECT_STREQ("Filter", fMixx->SelectedPropertyHandler()->fName);
    EXPECT_FALSE(Screen().TrackNumber().Selected());
    Key(AScreen::kNextArrowIdentifier);
    EXPECT_EQ(1, fMixx->SelectedPropertyIndex());
    EXPECT_STREQ("Pan", fMixx->SelectedPropertyHandler()->fName);

    // The data button re-selects; with the track number selected it is swallowed.
    EXPECT_TRUE(fMixx->HandleEventImpl(Event(DataButton)));
    EXPECT_EQ(1, fMixx->SelectedPropertyIndex());
    Dispatch(Event(MouseDown, AFirmwareEvent::IntData(AMixxModeController::kTrackNumberIdentifier)));
    EXPECT_EQ(-1, fMixx->SelectedPropertyIndex());
    EXPECT_TRUE(Screen().TrackNumber().Selected());
    EXPECT_TRUE(fMixx->HandleEventImpl(Event(DataButton)));
    EXPECT_EQ(-1, fMixx->SelectedPropertyIndex());
}

TEST_F(MixxEditing, TheDataWheelEditsTheSelectedPropertyOfTheCurrentTrack)
{
    // The rows share one pattern and run in order, so each starts from the last row's value. Level
    // 100 - 1 = 99, then 99 + 30 is limited to 127. A shifted pan step moves one unit, 0 to -1.
    // Delay 100 - 20 = 80. Filter mode moves one unit, 0 to 1, then with shift 1 + 10 is limited
    // to 7. Freq 63 - 3 = 60.
    const struct
    {
        const char* what;
        int key;
        bool nextPage;
        float step;
        FirmwareEventModifiers modifiers;
        int (APattern::*value)(int) const;
        int expected;
        const char* shown;
    } rows[] = {
        {"level down", 0, false, -1.0f, kNoModifiers, &APattern::MixxLevel, 99, "99"},
        {"level up by a big step", 0, false, 30.0f, kNoModifiers, &APattern::MixxLevel, 127, "127"},
        {"pan left, one unit with the shift key", 1, false, -5.0f, kShiftKeyPressed, &APattern::MixxPan, -1, nullptr},
        {"delay send", 3, false, -20.0f, kNoModifiers, &APattern::MixxDelaySend, 80, "80"},
        {"filter mode, always one unit", 1, true, 3.0f, kNoModifiers, &APattern::MixxFilterMode, 1, nullptr},
        {"filter mode, ten with the shift key (limited)", 1, true, 1.0f, kShiftKeyPressed, &APattern::MixxFilterMode, 7,
         nullptr},
        {"freq", 2, true, -3.0f, kNoModifiers, &APattern::MixxFilterParamOneValue, 60, "60"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The page is turned only when the current page is not the one the row needs.
        if ((fMixx->CurrentPage() == 1) != row.nextPage)
            Key(AScreen::kNextArrowIdentifier);
        Key(row.key);
        ASSERT_EQ(row.key, fMixx->SelectedPropertyIndex());
        Step(row.step, row.modifiers);
        EXPECT_EQ(row.expected, (fPattern->*row.value)(0));
        if (row.shown != nullptr)
        {
            EXPECT_EQ(row.shown, Screen().FButton(static_cast<AScreen::FButtonIndex>(row.key))->Value());
        }
        // Every other track must still equal a new pattern's defaults, so only track 0 was
        // changed.
        for (int track = 1; track < APattern::NumTracks(); ++track)
            ASSERT_EQ((APattern().*row.value)(track), (fPattern->*row.value)(track)) << "track " << track;
    }
    // The controls follow: level 127 fills its column, the delay send shows 80.
    EXPECT_FLOAT_EQ(1.0f, Gauge(AMixxScreen::kLevelColumn));
    // The delay send shows 80 / 127.
    EXPECT_FLOAT_EQ(80.0f / 127, Gauge(AMixxScreen::kDelayColumn));
    EXPECT_TRUE(fPattern->IsDirty());

    // An absolute data event moves by its step as a fraction of the range: half of 127 down.
    Key(AScreen::kNextArrowIdentifier);
    // The last row left page 1 showing, so this turns back to page 0 and selects Level.
    Key(0);
    // 127 - 0.5 × 127 = 63.5, which is expected to come out as 64.
    Dispatch(Event(Data, new DataInfo(0.0f, -0.5f)));
    EXPECT_EQ(64, fPattern->MixxLevel(0));
}

TEST_F(MixxEditing, TheTrackNumberAndTheTrackButtonsPickTheTrackShown)
{
    fPattern->SetMixxLevel(15, 20, false);
    fPattern->SetMixxLevel(2, 50, false);

    // With the track number selected the wheel wraps from 1 to 16 and back.
    Step(-1.0f);
    // From track 0 (shown as "1"), one step down wraps to index 15 (shown as "16"). The controls
    // then show track 15's level of 20.
    EXPECT_EQ(15, fMixx->TrackIndex());
    EXPECT_EQ("16", Screen().TrackNumber().Text());
    EXPECT_FLOAT_EQ(20.0f / 127, Gauge(AMixxScreen::kLevelColumn));
    EXPECT_EQ("20", Screen().FButton(AScreen::kFButton1)->Value());
    Step(1.0f);
    EXPECT_EQ(0, fMixx->TrackIndex());
    // Whatever the step brought, the track moves by one, or by ten with the shift key.
    Step(4.0f, kShiftKeyPressed);
    // A shifted step moves from 0 to 10 whatever the step size. The unshifted step of 7 below
    // moves only to 11.
    EXPECT_EQ(10, fMixx->TrackIndex());
    Step(7.0f);
    EXPECT_EQ(11, fMixx->TrackIndex());
    Dispatch(Event(Track, AFirmwareEvent::IntData(1)));
    Dispatch(Event(Track, AFirmwareEvent::IntData(9)));

    // Presses run in order and each starts from the track the last one left. Presses made with the
    // mute or solo modifier are taken but leave the track as it is. Button 10 is refused.
    const struct
    {
        int button;
        FirmwareEventModifiers modifiers;
        bool handled;
        int track;
    } presses[] = {
        {3, kNoModifiers, true, 2},       {9, kNoModifiers, true, 10},      {1, kNoModifiers, true, 8},
        {9, kNoModifiers, true, 0},       {4, kMuteButtonPressed, true, 0}, {2, kSoloButtonPressed, true, 0},
        {10, kNoModifiers, false, 0},
    };
    for (const auto& press : presses)
    {
        SCOPED_TRACE(press.button);
        EXPECT_EQ(press.handled,
                  fMixx->HandleEventImpl(Event(Track, AFirmwareEvent::IntData(press.button), press.modifiers)));
        EXPECT_EQ(press.track, fMixx->TrackIndex());
        EXPECT_EQ(std::to_string(press.track + 1), Screen().TrackNumber().Text());
    }
    Dispatch(Event(Track, AFirmwareEvent::IntData(3)));
    // Button 3 shows index 2, whose level was set to 50.
    EXPECT_FLOAT_EQ(50.0f / 127, Gauge(AMixxScreen::kLevelColumn));
    EXPECT_EQ("<no kit>", Screen().KitName().Text());
}

TEST_F(MixxEditing, ADragMovesItsPropertyToThePointerAndAsksForARedraw)
{
    // The value is the pointer position from 0 to 1. A level of 0.5 × 127 = 63.5 becomes 64, and
    // pan positions 1 and 0 map to 70 and -70.
    const struct
    {
        const char* identifier;
        float value;
        int (APattern::*getter)(int) const;
        int expected;
    } drags[] = {
        {"Level", 0.5f, &APattern::MixxLevel, 64},
        {"Pan", 1.0f, &APattern::MixxPan, 70},
        {"Pan", 0.0f, &APattern::MixxPan, -70},
        {"VerbSnd", 0.0f, &APattern::MixxVerbSend, 0},
        {"Freq", 1.0f, &APattern::MixxFilterParamOneValue, 127},
    };
    for (const auto& drag : drags)
    {
        SCOPED_TRACE(drag.identifier);
        // Picks the gauge's identifier by name, and "Freq" falls through to the last choice.
        auto* gauge = dynamic_cast<AScreenGauge*>(Screen().WidgetWithIdentifier(
            std::string(drag.identifier) == "Pan" ? AMixxModeController::kPanIdentifier
                                                  : std::string(drag.identifier) == "Level"
                                                        ? AMixxModeController::kLevelIdentifier
                                                        : std::string(drag.identifier) == "VerbSnd"
                                                              ? AMixxModeController::kVerbIdentifier
                                                              : AMixxModeController::kFilterParamOneIdentifier));
        ASSERT_NE(nullptr, gauge);
        EXPECT_EQ(drag.identifier, gauge->ControlIdentifierString());
        const size_t queued = Firmware().PendingEventCount();
        // The second argument is the distance from the gauge's current value.
        fMixx->ScreenControlChanged(drag.value, drag.value - gauge->FloatValue(), drag.identifier);
        EXPECT_EQ(drag.expected, (fPattern->*drag.getter)(0));
        // Each change queues one redraw event. Pump() runs it before the next drag is measured.
        EXPECT_EQ(queued + 1, Firmware().PendingEventCount());
        Pump();
    }
    // The gauges now show the last value dragged for each property.
    EXPECT_FLOAT_EQ(64.0f / 127, Gauge(AMixxScreen::kLevelColumn));
    EXPECT_FLOAT_EQ(0.0f, Screen().PanGauge().FloatValue());
    EXPECT_FLOAT_EQ(0.0f, Screen().ColumnGauge(AMixxScreen::kVerbColumn).FloatValue());

    // A name no property answers to changes nothing and asks for nothing.
    const size_t queued = Firmware().PendingEventCount();
    fMixx->ScreenControlChanged(0.0f, -1.0f, "Volume");
    EXPECT_EQ(queued, Firmware().PendingEventCount());
    EXPECT_EQ(64, fPattern->MixxLevel(0));
}

TEST_F(MixxEditing, TheSecondFilterControlEditsItsTrackWhateverTheSharedKeyIsCalled)
{
    // Track 16's filter ("Gain") was set last while track 1 filters with "Q".
    fPattern->SetMixxFilterMode(0, 1, false);
    // These setters pass false, so CurrentTrackChanged is called to refresh the screen.
    fPattern->SetMixxFilterMode(15, 5, false);
    fMixx->CurrentTrackChanged();
    Key(AScreen::kNextArrowIdentifier);
    // The soft key carries the "Gain" name, while the LCD column follows track 1's filter and
    // shows "Q".
    EXPECT_EQ("Gain", Screen().FButtonLabel(AScreen::kFButton4));
    EXPECT_EQ("Q", Screen().ColumnLabel(AMixxScreen::kFilterParamTwoColumn).Text());
    auto* gauge = dynamic_cast<AScreenGauge*>(Screen().WidgetWithIdentifier(AMixxModeController::kFilterParamTwoIdentifier));
    ASSERT_NE(nullptr, gauge);
    EXPECT_EQ("Q", gauge->ControlIdentifierString());

    // Dragging "Q" to 1.0 sets track 0 to 127 and leaves track 15 at its default of 63.
    fMixx->ScreenControlChanged(1.0f, 1.0f - gauge->FloatValue(), "Q");
    EXPECT_EQ(127, fPattern->MixxFilterParamTwoValue(0));
    EXPECT_EQ(63, fPattern->MixxFilterParamTwoValue(15));
    EXPECT_FLOAT_EQ(1.0f, gauge->FloatValue());

    // The fourth key edits the current track's second parameter too.
    Key(3);
    // The fourth key is on page 1, and 127 - 7 = 120 for track 0.
    Step(-7.0f);
    EXPECT_EQ(120, fPattern->MixxFilterParamTwoValue(0));
}

TEST_F(MixxEditing, TrackParameterEventsSetAnyTrackAndRefreshWhatIsShown)
{
    // The second argument of the message is the track. Pan maps 0 to 1 onto -70 to 70, a level of
    // 0.5 × 127 = 63.5 is rounded to 64, and TrackQAmp sets the second filter parameter.
    const struct
    {
        const char* what;
        FirmwareEventType type;
        int track;
        float value;
        int (APattern::*getter)(int) const;
        int expected;
    } events[] = {
        {"pan right", TrackPan, 0, 1.0f, &APattern::MixxPan, 70},
        {"pan centre", TrackPan, 0, 0.5f, &APattern::MixxPan, 0},
        {"pan left", TrackPan, 4, 0.0f, &APattern::MixxPan, -70},
        {"level, rounded", TrackVolume, 0, 0.5f, &APattern::MixxLevel, 64},
        {"freq", TrackFreq, 0, 0.0f, &APattern::MixxFilterParamOneValue, 0},
        {"second parameter", TrackQAmp, 2, 1.0f, &APattern::MixxFilterParamTwoValue, 127},
    };
    for (const auto& event : events)
    {
        SCOPED_TRACE(event.what);
        EXPECT_TRUE(fMixx->HandleEventImpl(
            Event(event.type, new ATrackParamMessage(0, event.track, event.value))));
        EXPECT_EQ(event.expected, (fPattern->*event.getter)(event.track));
    }
    // The events send no broadcast and leave other tracks' values out of the controls.
    EXPECT_FLOAT_EQ(64.0f / 127, Gauge(AMixxScreen::kLevelColumn));
    // Track 0 is shown, so pan reads 0.5 from its later centre event, and the left pan on track 4
    // does not appear.
    EXPECT_EQ("64", Screen().FButton(AScreen::kFButton1)->Value());
    EXPECT_FLOAT_EQ(0.5f, Screen().PanGauge().FloatValue());
    // Freq sits on the other page: its key waits, its control shows the value at once.
    EXPECT_FLOAT_EQ(0.0f, Gauge(AMixxScreen::kFilterParamOneColumn));
    // The event on track 2 leaves the shown second parameter at track 0's 63.
    EXPECT_FLOAT_EQ(63.0f / 127, Gauge(AMixxScreen::kFilterParamTwoColumn));
    Key(AScreen::kNextArrowIdentifier);
    // Turning to page 1 shows Freq at 0 on the third key.
    EXPECT_EQ("0", Screen().FButton(AScreen::kFButton3)->Value());

    // A track the pattern does not have is reported by the event loop; the message is freed.
    EXPECT_ANY_THROW(fMixx->HandleEventImpl(Event(TrackVolume, new ATrackParamMessage(0, 16, 1.0f))));
}
