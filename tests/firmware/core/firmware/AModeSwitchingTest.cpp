// Mode keys and mode requests: which mode each key opens, as main mode or child, and when a
// request is refused. Dispatch runs on the test thread; no event thread runs.

#include "ModeTestSupport.h"

#include "base/errors/AAllocationException.h"
#include "firmware/storage/AAboutScreen.h"
#include "firmware/lcd/screens/AWaitScreen.h"
#include "firmware/modes/effects/AEffectsModeController.h"
#include "firmware/modes/pattern/AMixxModeController.h"
#include "firmware/modes/pattern/APatternModeController.h"
#include "firmware/modes/system/ASystemScreen.h"

#include "engine/core/facade/Core.h"

#include <typeinfo>
#include <gtest/gtest.h>

#include <ostream>

using namespace ModeTest;
using Mode = AModeController::MajorMode;

namespace
{
    // Both links of every step of the chain agree.
    bool LinksAgree()
    {
        for (AModeController* mode = Firmware().TopmostModeController(); mode != nullptr;
             mode = mode->GetParentController())
        {
            AModeController* parent = mode->GetParentController();
            if (parent != nullptr && parent->GetChildController() != mode)
                return false;
        }
        return true;
    }

    struct Transition
    {
        const char* what;
        std::vector<AFirmwareEvent> setUp; // the first mode key opens the first mode
        AFirmwareEvent key;
        std::vector<Mode> chain; // main mode first
        bool notice = false;     // the mode answers with a notice instead of changing
    };

    std::ostream& operator<<(std::ostream& stream, const Transition& transition)
    {
        return stream << transition.what;
    }

    const FirmwareEventModifiers kEdit = kEditButtonPressed;

    class AModeSwitchingTest : public ::testing::TestWithParam<Transition>
    {
    protected:
        void SetUp() override
        {
            // The desktop program, which leaves plug-in mode first (song export is refused in it).
            Core::DisablePluginMode();
            CloseEverything();
            ResetBuses();
        }
        void TearDown() override
        {
            CloseEverything();
            ResetBuses();
        }
        static void ResetBuses()
        {
            for (const char* bus : {"delay", "reverb", "freak", "compEq"})
                if (AEffectsModeController::IsBusEnabled(bus))
                    AEffectsModeController::ToggleEffectBus(bus);
        }
    };
}

TEST_P(AModeSwitchingTest, KeyLeadsToChain)
{
    const Transition& row = GetParam();
    for (const AFirmwareEvent& event : row.setUp)
        Dispatch(event);
    Dispatch(row.key);
    EXPECT_EQ(row.chain, Chain());
    EXPECT_TRUE(LinksAgree());
    // "Changing Mode..." is gone; a refusal leaves its notice
    EXPECT_EQ(row.notice, Firmware().DialogOnTop())
        << (Firmware().TopScreen() ? typeid(*Firmware().TopScreen()).name() : "no screen");
}

INSTANTIATE_TEST_SUITE_P(
    Table, AModeSwitchingTest,
    ::testing::Values(
        // A main mode is never reopened; other main-mode keys replace the whole chain.
        Transition{"pattern key in pattern mode", {Event(PatternMode)}, Event(PatternMode), {AModeController::Pattern}},
        Transition{"kit key in pattern mode", {Event(PatternMode)}, Event(KitMode), {AModeController::Kit}},
        Transition{"instrument key in song mode", {Event(SongMode)}, Event(InstrumentMode), {AModeController::Instrument}},
        Transition{"song key in pattern mode", {Event(PatternMode)}, Event(SongMode), {AModeController::Song}},
        Transition{"pattern key in sample mode", {Event(SampleMode)}, Event(PatternMode), {AModeController::Pattern}},
        Transition{"kit key leaves a chain", {Event(PatternMode), Event(MixxMode)}, Event(KitMode), {AModeController::Kit}},
        // Sample key in kit mode: a held pad, not the edit key, asks for a child.
        Transition{"sample key in kit mode", {Event(KitMode)}, Event(SampleMode), {AModeController::Sample}},
        Transition{"sample key with edit in kit mode", {Event(KitMode)}, Event(SampleMode, nullptr, kEdit),
                   {AModeController::Sample}},
        Transition{"sample key with a pad held in kit mode (no kit to sample)", {Event(KitMode)},
                   Event(SampleMode, nullptr, PadModifier(3)), {AModeController::Kit}},
        // Children of pattern mode.
        Transition{"Mixx key in pattern mode", {Event(PatternMode)}, Event(MixxMode),
                   {AModeController::Pattern, AModeController::Mixx}},
        Transition{"Mixx key in Mixx closes it", {Event(PatternMode), Event(MixxMode)}, Event(MixxMode),
                   {AModeController::Pattern}},
        Transition{"Mixx key in kit mode", {Event(KitMode)}, Event(MixxMode), {AModeController::Kit}},
        Transition{"export key in pattern mode", {Event(PatternMode)}, Event(ExportMode),
                   {AModeController::Pattern, AModeController::Export}},
        // No store here holds a song, not even the new-song template: nothing to export.
        Transition{"export key in song mode without a song", {Event(SongMode)}, Event(ExportMode),
                   {AModeController::Song}},
        Transition{"export key in kit mode", {Event(KitMode)}, Event(ExportMode), {AModeController::Kit}},
        Transition{"kit key with edit in pattern mode (no kit on the track)", {Event(PatternMode)},
                   Event(KitMode, nullptr, kEdit), {AModeController::Pattern}, true},
        Transition{"pattern key with edit in pattern mode", {Event(PatternMode)}, Event(PatternMode, nullptr, kEdit),
                   {AModeController::Pattern}},
        // System, volume and browse are always children.
        Transition{"system key in pattern mode", {Event(PatternMode)}, Event(SystemMode),
                   {AModeController::Pattern, AModeController::System}},
        Transition{"system mode takes no child", {Event(PatternMode), Event(SystemMode)}, Event(VolumeButton),
                   {AModeController::Pattern, AModeController::System}},
        Transition{"volume key in kit mode", {Event(KitMode)}, Event(VolumeButton),
                   {AModeController::Kit, AModeController::Volume}},
        Transition{"volume key in Mixx", {Event(PatternMode), Event(MixxMode)}, Event(VolumeButton),
                   {AModeController::Pattern, AModeController::Mixx, AModeController::Volume}},
        Transition{"browse in pattern mode", {Event(PatternMode)}, Event(BrowseMode),
                   {AModeController::Pattern, AModeController::Browser}},
        Transition{"browse in kit mode (no kit to browse)", {Event(KitMode)}, Event(BrowseMode), {AModeController::Kit}},
        Transition{"samples browser in pattern mode", {Event(PatternMode)}, Event(SampleBrowseMode),
                   {AModeController::Pattern}},
        // Effect buses: with edit held, a child; one bus mode replaces another.
        Transition{"delay with edit in pattern mode", {Event(PatternMode)}, EffectKey("delay"),
                   {AModeController::Pattern, AModeController::DelayBus}},
        Transition{"delay again in delay mode", {Event(PatternMode), EffectKey("delay")}, EffectKey("delay"),
                   {AModeController::Pattern, AModeController::DelayBus}},
        Transition{"reverb in delay mode", {Event(PatternMode), EffectKey("delay")}, EffectKey("reverb"),
                   {AModeController::Pattern, AModeController::ReverbBus}},
        Transition{"compEq in system mode", {Event(PatternMode), Event(SystemMode)}, EffectKey("compEq"),
                   {AModeController::Pattern, AModeController::System}},
        Transition{"freak in song mode", {Event(SongMode)}, EffectKey("freak"),
                   {AModeController::Song, AModeController::FreakBus}},
        // Exit keys close children through their parents.
        Transition{"exit in volume", {Event(KitMode), Event(VolumeButton)}, Event(Exit), {AModeController::Kit}},
        Transition{"exit in Mixx", {Event(PatternMode), Event(MixxMode)}, Event(Exit), {AModeController::Pattern}},
        Transition{"exit in an effects mode", {Event(SongMode), EffectKey("reverb")}, Event(Exit),
                   {AModeController::Song}},
        Transition{"exit soft key in system mode", {Event(PatternMode), Event(SystemMode)},
                   Event(FunctionButton, AFirmwareEvent::IntData(3)), {AModeController::Pattern}},
        Transition{"exit in the browser", {Event(PatternMode), Event(BrowseMode)}, Event(Exit),
                   {AModeController::Pattern}},
        Transition{"exit in export", {Event(SongMode), Event(ExportMode)}, Event(Exit), {AModeController::Song}},
        Transition{"exit in the main mode", {Event(PatternMode)}, Event(Exit), {AModeController::Pattern}}));

TEST(AModeSwitching, ANewEffectsModeStartsFromItsBusPreset)
{
    CloseEverything();
    const AHardwareFile preset("effects/warm.tnep", AFilesystem::kInvalidFilesystem);
    Firmware().SetEffectPresetFile("reverb", preset);
    Dispatch(Event(PatternMode));
    Dispatch(EffectKey("reverb"));
    auto* effects = dynamic_cast<AEffectsModeController*>(Firmware().TopmostModeController());
    ASSERT_NE(nullptr, effects);
    EXPECT_EQ("reverb", effects->BusName());
    // A preset that does not load leaves the bus's remembered preset as it was.
    EXPECT_EQ(preset, Firmware().GetEffectPresetFile("reverb"));
    EXPECT_NE(nullptr, Firmware().TopScreen());
    CloseEverything();
    Firmware().SetEffectPresetFile("reverb", AHardwareFile());
}

TEST(AModeSwitching, TheFirstModeStartsWithoutTheWaitScreenAndAChangeShowsIt)
{
    CloseEverything();
    EXPECT_TRUE(Firmware().SetMode(AModeController::Pattern, false));
    EXPECT_EQ(nullptr, dynamic_cast<AWaitScreen*>(Firmware().TopScreen()));
    EXPECT_NE(nullptr, Firmware().TopScreen());

    EXPECT_TRUE(Firmware().SetMode(AModeController::Song, false));
    auto* wait = dynamic_cast<AWaitScreen*>(Firmware().TopScreen());
    ASSERT_NE(nullptr, wait);
    EXPECT_EQ("Changing Mode...", wait->Message());
    EXPECT_EQ(AModeController::Song, Firmware().Mode()); // already active behind it
    Pump();
    // Song mode shows its own screen.
    EXPECT_EQ(nullptr, dynamic_cast<AWaitScreen*>(Firmware().TopScreen()));
    EXPECT_NE(nullptr, Firmware().TopScreen());
    CloseEverything();
}

TEST(AModeSwitching, MixxInsidePatternModeWorksOnThatPatternMode)
{
    CloseEverything();
    Dispatch(Event(PatternMode));
    auto* pattern = dynamic_cast<APatternModeController*>(Firmware().TopmostModeController());
    Dispatch(Event(MixxMode));
    auto* mixx = dynamic_cast<AMixxModeController*>(Firmware().TopmostModeController());
    ASSERT_NE(nullptr, mixx);
    EXPECT_EQ(pattern, mixx->PatternMode());
    EXPECT_EQ(pattern, mixx->GetParentController());
    EXPECT_EQ(&mixx->Screen(), Firmware().TopScreen());
    CloseEverything();
}

TEST(AModeSwitching, RequestsThatBuildNoControllerThrow)
{
    CloseEverything();
    // Export needs a mode to export; a bus mode comes only as a child.
    EXPECT_THROW(Firmware().SetMode(AModeController::Export, true), AAllocationException);
    Dispatch(Event(PatternMode));
    EXPECT_THROW(Firmware().SetMode(AModeController::FreakBus, false), AAllocationException);
    EXPECT_THROW(Firmware().SetMode(AModeController::NoMode, true), AAllocationException);
    EXPECT_EQ(std::vector<Mode>({AModeController::Pattern}), Chain());
    CloseEverything();
}

TEST(AModeSwitching, NoModeKeyActsWhileAPromptWaitsForItsAnswer)
{
    // The prompt's callback may use the mode a change would delete.
    CloseEverything();
    Dispatch(Event(PatternMode));
    AConfirmationScreen::Confirm("Delete this pattern?", "No", "Yes", nullptr, nullptr, nullptr);
    for (const AFirmwareEvent& key : {Event(KitMode), Event(SongMode), Event(MixxMode), Event(SystemMode),
                                      Event(VolumeButton), EffectKey("delay")})
    {
        EXPECT_FALSE(Firmware().HandleModeEvents(key));
        Dispatch(key);
    }
    EXPECT_TRUE(Firmware().DialogOnTop());
    EXPECT_EQ(std::vector<Mode>({AModeController::Pattern}), Chain());
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(2))); // "No"
    EXPECT_FALSE(Firmware().DialogOnTop());
    Dispatch(Event(KitMode));
    EXPECT_EQ(std::vector<Mode>({AModeController::Kit}), Chain());
    CloseEverything();
}

// A note shown while the program starts (a settings file or a bus preset that could not be
// read) is on the LCD before any mode: the first mode still starts, under the note, and shows
// once the note is answered.
TEST(AModeSwitching, TheFirstModeStartsUnderANoteShownAtStart)
{
    CloseEverything();
    ASSERT_TRUE(Firmware().ShowNote("The effect preset Deep could not be loaded."));
    ASSERT_TRUE(Firmware().DialogOnTop());
    Dispatch(Event(PatternMode));
    EXPECT_EQ(std::vector<Mode>({AModeController::Pattern}), Chain());
    auto* note = dynamic_cast<AConfirmationScreen*>(Firmware().TopScreen());
    ASSERT_NE(nullptr, note);
    EXPECT_EQ("The effect preset Deep could not be loaded.", note->Message());
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(3))); // "OK"
    EXPECT_FALSE(Firmware().DialogOnTop());
    EXPECT_NE(nullptr, Firmware().TopScreen());
    EXPECT_EQ(std::vector<Mode>({AModeController::Pattern}), Chain());
    CloseEverything();
}

TEST(AModeSwitching, TheVolumeOverlayDoesNotHoldModeKeys)
{
    CloseEverything();
    Dispatch(Event(PatternMode));
    Dispatch(Event(VolumeButton));
    EXPECT_EQ(AScreen::kModalPlane, Firmware().TopScreen()->ZOrder());
    EXPECT_FALSE(Firmware().DialogOnTop());
    Dispatch(Event(SongMode));
    EXPECT_EQ(std::vector<Mode>({AModeController::Song}), Chain());
    CloseEverything();
}

TEST(AModeSwitching, TheSystemKeyOpensSystemModeOverTheTopMode)
{
    CloseEverything();
    Dispatch(Event(PatternMode));
    Dispatch(Event(MixxMode));
    Dispatch(Event(SystemMode));
    EXPECT_EQ(std::vector<Mode>({AModeController::Pattern, AModeController::Mixx, AModeController::System}), Chain());
    EXPECT_NE(nullptr, dynamic_cast<ASystemScreen*>(Firmware().TopScreen()));
    auto* system = Firmware().TopmostModeController();

    // F1: the about screen above the system screen; its "OK" (F4) closes it.
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(0)));
    ASSERT_NE(nullptr, dynamic_cast<AAboutScreen*>(Firmware().TopScreen()));
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(3)));
    EXPECT_NE(nullptr, dynamic_cast<ASystemScreen*>(Firmware().TopScreen()));

    // Nothing beneath it sees the other events; a mode's leaving still reaches those who
    // wait for it.
    auto* mixx = Firmware().TopmostModeController()->GetParentController();
    for (FirmwareEventType type : {Play, Save, Delete, FunctionButton, MouseDown})
        EXPECT_TRUE(Firmware().DistributeEvent(Event(type, AFirmwareEvent::IntData(1))));
    EXPECT_TRUE(Firmware().DistributeEvent(Event(Data, new DataInfo(0.5f, 0.1f))));
    for (FirmwareEventType type : {ModeDeactivate, KitDataLoadComplete, SongDataLoadComplete, RestoreState})
        EXPECT_FALSE(system->HandleEvent(Event(type)));
    // The bus keys and the master volume still act on the whole device.
    EXPECT_FALSE(system->HandleEvent(EffectKey("delay", kNoModifiers)));
    float volume = 0.5f;
    EXPECT_FALSE(system->HandleEvent(Event(MasterVolume, &volume)));
    EXPECT_EQ(mixx, system->GetParentController());

    // F4 leaves: the mode below shows again.
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(3)));
    EXPECT_EQ(std::vector<Mode>({AModeController::Pattern, AModeController::Mixx}), Chain());
    EXPECT_EQ(&dynamic_cast<AMixxModeController&>(*mixx).Screen(), Firmware().TopScreen());
    // The exit key leaves too; system mode takes no child.
    Dispatch(Event(SystemMode));
    Dispatch(Event(VolumeButton));
    EXPECT_EQ(AModeController::System, Firmware().Mode());
    Dispatch(Event(Exit));
    EXPECT_EQ(AModeController::Mixx, Firmware().Mode());
    CloseEverything();
}

TEST(AModeSwitching, EffectModeNamesFollowTheBusNames)
{
    EXPECT_EQ(AModeController::DelayBus, AFirmware::EffectModeForBusName("delay"));
    EXPECT_EQ(AModeController::ReverbBus, AFirmware::EffectModeForBusName("reverb"));
    EXPECT_EQ(AModeController::FreakBus, AFirmware::EffectModeForBusName("freak"));
    EXPECT_EQ(AModeController::CompEqBus, AFirmware::EffectModeForBusName("compEq"));
    EXPECT_EQ(AModeController::NoMode, AFirmware::EffectModeForBusName("Freak"));
    EXPECT_EQ(AModeController::NoMode, AFirmware::EffectModeForBusName(""));
    EXPECT_EQ("freak", AFirmware::BusName(AFirmware::kFreakBus));
    EXPECT_EQ("delay", AFirmware::BusName(AFirmware::kDelayBus));
    EXPECT_EQ("reverb", AFirmware::BusName(AFirmware::kReverbBus));
    EXPECT_EQ("compEq", AFirmware::BusName(AFirmware::kCompEqBus));
}

TEST(AModeSwitching, ModeQueriesSkipDialogs)
{
    CloseEverything();
    EXPECT_EQ(AModeController::NoMode, Firmware().Mode());
    EXPECT_FALSE(Firmware().ModeIsActive(AModeController::Pattern));
    Dispatch(Event(PatternMode));
    Dispatch(Event(MixxMode));
    AConfirmationScreen::Confirm("Note", "", "OK", nullptr, nullptr, nullptr);
    EXPECT_EQ(AModeController::Mixx, Firmware().Mode());
    EXPECT_TRUE(Firmware().ModeIsActive(AModeController::Pattern));
    EXPECT_TRUE(Firmware().ModeIsActive(AModeController::Mixx));
    EXPECT_FALSE(Firmware().ModeIsActive(AModeController::Kit));
    EXPECT_FALSE(Firmware().Editing()); // a dialog is on top
    EXPECT_FALSE(Firmware().TopmostControllerEditing());
    CloseEverything();
}
