// The mode LEDs: a mode key blinks its LED while the mode is asked for, the mode lights it,
// and a refused or failed request leaves it as it was; a bus's LED follows the bus.

#include "EffectBusSupport.h"
#include "ModeTestSupport.h"

#include "desktop/shell/keys/ABlinkable.h"
#include "firmware/leds/ALedManager.h"
#include "base/errors/AAllocationException.h"
#include "firmware/modes/effects/AEffectsModeController.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

using namespace ModeTest;

namespace
{
    class Lamp : public ABlinkable
    {
    public:
        explicit Lamp(const char* name) : ABlinkable(name) {}

    protected:
        void Blink() override {}
    };

    // The panel's mode and bus lamps, in a registry that is the firmware's for one test.
    class AModeLeds : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            CloseEverything();
            ALedManager::Install(&fLeds);
            for (const char* name : {"Pattern", "Kit", "Song", "Browse", "Export", "System", "Mixx", "reverb"})
                fLamps.push_back(std::make_unique<Lamp>(name));
        }
        void TearDown() override
        {
            // The registry dies with the fixture: it is uninstalled even when closing throws.
            struct Uninstall
            {
                ~Uninstall() { ALedManager::Install(nullptr); }
            } uninstall;
            CloseEverything();
            fLamps.clear();
        }

        bool Lit(const char* name) const { return fLeds.LedIsLit(name); }
        bool Blinking(size_t lamp) const { return fLamps[lamp]->IsBlinking(); }

        juce::ScopedJuceInitialiser_GUI fJuce;
        ALedManager fLeds;
        std::vector<std::unique_ptr<Lamp>> fLamps;
    };
}

TEST_F(AModeLeds, TheModeThatComesLightsItsLedAndTheOneThatGoesDarkensIt)
{
    Dispatch(Event(KitMode));
    EXPECT_TRUE(Lit("Kit"));
    EXPECT_FALSE(Blinking(1));
    Dispatch(Event(SongMode));
    EXPECT_TRUE(Lit("Song"));
    EXPECT_FALSE(Blinking(2));
    EXPECT_FALSE(Lit("Kit"));
}

TEST_F(AModeLeds, ARefusedOrFailedRequestLeavesTheLedAsItWas)
{
    Dispatch(Event(SongMode));
    Dispatch(Event(SystemMode));
    // System mode takes no child: the browser's LED stops blinking and stays dark.
    Dispatch(Event(BrowseMode));
    EXPECT_FALSE(Lit("Browse"));
    EXPECT_FALSE(Blinking(3));
    // An LED lit before the request is lit again after it.
    fLeds.LightLed("Export", true, ALedManager::kContinuous);
    Dispatch(Event(ExportMode));
    EXPECT_TRUE(Lit("Export"));
    EXPECT_FALSE(Blinking(4));

    // Nothing to export: no controller, and no LED left blinking.
    CloseEverything();
    fLeds.LightLed("Export", false, ALedManager::kContinuous);
    EXPECT_THROW(Firmware().SetMode(AModeController::Export, true), AAllocationException);
    EXPECT_FALSE(Lit("Export"));
}

TEST_F(AModeLeds, ABusLedShowsWhetherTheBusIsOn)
{
    EffectBuses buses;
    EffectBuses::Manager().EnableEffect(EffectsApi::kReverbEffectSlot, false);
    AEffectsModeController::ToggleEffectBus("reverb");
    EXPECT_TRUE(Lit("reverb"));
    // Its effects mode lights it while open and leaves it showing the bus when it goes.
    Dispatch(Event(PatternMode));
    Dispatch(EffectKey("reverb"));
    EXPECT_TRUE(Lit("reverb"));
    Dispatch(Event(Exit));
    EXPECT_TRUE(Lit("reverb"));
    AEffectsModeController::ToggleEffectBus("reverb");
    EXPECT_FALSE(Lit("reverb"));
    Dispatch(EffectKey("reverb"));
    EXPECT_TRUE(Lit("reverb"));
    Dispatch(Event(Exit));
    EXPECT_FALSE(Lit("reverb"));
    // Pattern mode closes while its engine is still there.
    CloseEverything();
}
