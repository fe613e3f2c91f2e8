// Mixx mode over pattern mode, driven through the firmware on the test thread: what it shows
// when it opens, which keys it takes, its saved state and how it closes.

#include "../../core/ModeTestSupport.h"

#include "desktop/shell/keys/ABlinkable.h"
#include "firmware/leds/ALedManager.h"
#include "base/messages/ATrackParamMessage.h"
#include "firmware/modes/pattern/AMixxModeController.h"
#include "firmware/modes/pattern/APatternModeController.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <tinyxml.h>

#include <memory>

using namespace ModeTest;

namespace
{
    // Gives the test a blinkable named "Mixx" whose Blink does nothing.
    class Lamp : public ABlinkable
    {
    public:
        explicit Lamp(const char* name) : ABlinkable(name) {}

    protected:
        void Blink() override {}
    };

    class MixxMode : public ::testing::Test
    {
    protected:
        // Starts from no open modes and installs an LED manager before pattern mode, and then Mixx
        // on top of it, is opened. The top controller must be the Mixx one.
        void SetUp() override
        {
            CloseEverything();
            ALedManager::Install(&fLeds);
            fLamp = std::make_unique<Lamp>("Mixx");
            Dispatch(Event(PatternMode));
            Dispatch(Event(::MixxMode));
            fMixx = dynamic_cast<AMixxModeController*>(Firmware().TopmostModeController());
            ASSERT_NE(nullptr, fMixx);
        }
        void TearDown() override
        {
            // Modes are closed before the lamp and the LED manager go away.
            CloseEverything();
            fLamp.reset();
            ALedManager::Install(nullptr);
        }

        // Declared first, so it is destroyed last, after the LED manager and lamp.
        juce::ScopedJuceInitialiser_GUI fJuce;
        ALedManager fLeds;
        std::unique_ptr<Lamp> fLamp;
        AMixxModeController* fMixx = nullptr;
    };
}

TEST_F(MixxMode, ItOpensOnTheTrackNumberWithItsScreenAndLed)
{
    // On opening: the screen is on top, the Mixx LED is lit, the track number is selected, no
    // property is selected (-1), the page is 0, track "1" is shown and there is no kit.
    AMixxScreen& screen = fMixx->Screen();
    EXPECT_EQ(&screen, Firmware().TopScreen());
    EXPECT_TRUE(AModeController::ModeLedIsLit(AModeController::Mixx));
    EXPECT_TRUE(screen.TrackNumber().Selected());
    EXPECT_EQ(-1, fMixx->SelectedPropertyIndex());
    EXPECT_EQ(0, fMixx->CurrentPage());
    EXPECT_EQ("1", screen.TrackNumber().Text());
    EXPECT_EQ("<no kit>", screen.KitName().Text());

    // Identifiers -2 to -8 are the LCD gauges and -1 is the track number. Each gauge reports its
    // name as its control identifier.
    const struct
    {
        int32_t identifier;
        const char* name;
    } controls[] = {{-2, "Pan"},      {-3, "Level"},   {-4, "FreakSnd"}, {-5, "DelaySnd"},
                    {-6, "VerbSnd"},  {-7, "Freq"},    {-8, "Q"}};
    for (const auto& control : controls)
    {
        auto* gauge = dynamic_cast<AScreenGauge*>(screen.WidgetWithIdentifier(control.identifier));
        ASSERT_NE(nullptr, gauge) << control.name;
        EXPECT_EQ(control.name, gauge->ControlIdentifierString());
    }
    EXPECT_EQ(&screen.TrackNumber(), screen.WidgetWithIdentifier(-1));
    // The default strip: level 100, centred pan, sends 100, both parameters 63.
    EXPECT_FLOAT_EQ(100.0f / 127, screen.ColumnGauge(AMixxScreen::kLevelColumn).FloatValue());
    EXPECT_FLOAT_EQ(0.5f, screen.PanGauge().FloatValue());
    EXPECT_FLOAT_EQ(63.0f / 127, screen.ColumnGauge(AMixxScreen::kFilterParamTwoColumn).FloatValue());
    EXPECT_EQ("Q", screen.ColumnLabel(AMixxScreen::kFilterParamTwoColumn).Text());
}

TEST_F(MixxMode, ItTakesItsOwnKeysAndPassesTheRestOn)
{
    // The keys the mode handles return true. Play and BankUp return false and are left for other
    // handlers.
    const struct
    {
        FirmwareEventType type;
        bool handled;
    } rows[] = {{Delete, true}, {Edit, true}, {InsertCopy, true}, {DataButton, true},
                {Track, true}, {Play, false}, {BankUp, false}};
    for (const auto& row : rows)
        EXPECT_EQ(row.handled, fMixx->HandleEventImpl(Event(row.type, AFirmwareEvent::IntData(1)))) << row.type;
    EXPECT_FALSE(fMixx->HandleRealtimeEvent(Event(PadPress)));

    // Track-parameter events are consumed, and their message freed, whatever they name.
    for (FirmwareEventType type : {TrackVolume, TrackPan, TrackFreq, TrackQAmp})
        EXPECT_TRUE(fMixx->HandleEventImpl(Event(type, new ATrackParamMessage(1, 0, 1.0f))));

    // A drag on a control that names no property changes nothing and posts no redraw.
    const size_t queued = Firmware().PendingEventCount();
    // A drag on "Volume" changes nothing, because no property has that name.
    fMixx->ScreenControlChanged(0.5f, -0.3f, "Volume");
    EXPECT_EQ(queued, Firmware().PendingEventCount());
    // The level stays where the track-volume event put it.
    EXPECT_FLOAT_EQ(1.0f, fMixx->Screen().ColumnGauge(AMixxScreen::kLevelColumn).FloatValue());

    // A soft key takes the selection; a click on the track number takes it back.
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(2)));
    EXPECT_EQ(2, fMixx->SelectedPropertyIndex());
    EXPECT_FALSE(fMixx->Screen().TrackNumber().Selected());
    Dispatch(Event(MouseDown, AFirmwareEvent::IntData(AMixxModeController::kTrackNumberIdentifier)));
    EXPECT_EQ(-1, fMixx->SelectedPropertyIndex());
    EXPECT_TRUE(fMixx->Screen().TrackNumber().Selected());
}

TEST_F(MixxMode, ItWritesItsStateAndWantsTheRightChildren)
{
    TiXmlElement state("State");
    // The written state holds a Mode element named Mixx with no ChildMode element beneath it.
    fMixx->WriteState(state);
    const TiXmlElement* mode = state.FirstChildElement("Mode");
    ASSERT_NE(nullptr, mode);
    EXPECT_STREQ("Mixx", mode->Attribute("name"));
    EXPECT_EQ(nullptr, mode->FirstChildElement("ChildMode"));

    EXPECT_TRUE(fMixx->WantsChildMode(AModeController::Mixx));
    EXPECT_TRUE(fMixx->WantsChildMode(AModeController::System));
    EXPECT_TRUE(fMixx->WantsChildMode(AModeController::Export));
    EXPECT_FALSE(fMixx->WantsChildMode(AModeController::Sample));
}

TEST_F(MixxMode, ExitAndTheMixxKeyCloseIt)
{
    for (FirmwareEventType key : {Exit, ::MixxMode})
    {
        // A key that closed Mixx on the previous pass means it must be reopened first. After each
        // key, the chain is pattern mode alone, the LED is off and a screen is still on top.
        SCOPED_TRACE(key);
        if (Firmware().TopmostModeController()->GetModeType() != AModeController::Mixx)
            Dispatch(Event(::MixxMode));
        ASSERT_EQ(AModeController::Mixx, Firmware().Mode());
        Dispatch(Event(key));
        EXPECT_EQ(std::vector<AModeController::MajorMode>({AModeController::Pattern}), Chain());
        EXPECT_FALSE(AModeController::ModeLedIsLit(AModeController::Mixx));
        EXPECT_NE(nullptr, Firmware().TopScreen());
    }
}

TEST_F(MixxMode, AskingForMixxInsideMixxClosesItAndLeavesTheOfferToItsMaker)
{
    auto* pattern = dynamic_cast<APatternModeController*>(fMixx->GetParentController());
    ASSERT_NE(nullptr, pattern);
    auto* offered = new AMixxModeController(pattern);
    // Offering another Mixx controller returns false and closes the open one. The offered
    // controller gets no parent, so the test deletes it itself.
    EXPECT_FALSE(fMixx->ActivateChildController(offered));
    EXPECT_EQ(std::vector<AModeController::MajorMode>({AModeController::Pattern}), Chain());
    EXPECT_EQ(nullptr, pattern->GetChildController());
    EXPECT_EQ(nullptr, offered->GetParentController());
    delete offered;
}

TEST_F(MixxMode, ExportOpensOverPatternModeAndMixxCloses)
{
    // Export opens directly over pattern mode, and Mixx is gone from the chain.
    Dispatch(Event(ExportMode));
    EXPECT_EQ(std::vector<AModeController::MajorMode>({AModeController::Pattern, AModeController::Export}), Chain());
    EXPECT_FALSE(AModeController::ModeLedIsLit(AModeController::Mixx));
}
