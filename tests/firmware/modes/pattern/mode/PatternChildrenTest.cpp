// The modes pattern mode refuses as its children, with or without a message, through the
// firmware's mode switching.

#include "PatternModeTestSupport.h"

#include "firmware/leds/ALamp.h"
#include "firmware/leds/ALedManager.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <functional>
#include <iterator>

using namespace PatternModeTest;

namespace
{
    // A mode key's lamp: lit, dark or blinking.
    class Lamp : public ALamp
    {
    public:
        void Light(bool on, long) override
        {
            fLit = on;
            fBlinking = false;
        }
        void StartBlinking(unsigned long) override { fBlinking = true; }
        void StopBlinking() override { fBlinking = false; }
        bool IsLit() const override { return fLit || fBlinking; }
        bool fLit = false;
        bool fBlinking = false;
    };

    class PatternChildren : public PatternModeFixture
    {
    protected:
        void SetUp() override
        {
            PatternModeFixture::SetUp();
            for (size_t i = 0; i < std::size(kModeLamps); ++i)
                fLeds.RegisterLed(kModeLamps[i], &fLamps[i]);
            AFirmware::fLedManagerSingleton = &fLeds;
        }
        void TearDown() override
        {
            PatternModeFixture::TearDown();
            AFirmware::fLedManagerSingleton = nullptr;
            AFirmware::fSystemSettingsSingleton = nullptr;
        }

        static constexpr const char* kModeLamps[] = {"Song", "Kit", "Export", "Sample", "Pattern"};
        ASystemSettings fSettings;
        ALedManager fLeds;
        Lamp fLamps[5];
    };
}

TEST_F(PatternChildren, RefusedChildrenLeavePatternModeOnTopAloneWithTheirMessage)
{
    GiveEngineASong();
    struct Case
    {
        const char* what;
        AModeController::MajorMode child;
        std::function<void(APatternModeController&)> before;
        const char* message; // null: refused without a word
        const char* lamp;    // the requested mode's key: neither lit nor blinking afterwards
    };
    const Case cases[] = {
        {"a quick song while the pattern plays", AModeController::Song,
         [this](APatternModeController&) { Post(Play); },
         "\nCan't create a song while a pattern is playing.\n\nPress Stop and try again.", "Song"},
        {"a quick song without a pattern", AModeController::Song,
         [](APatternModeController& mode) { mode.AssignPattern(nullptr); }, nullptr, "Song"},
        {"the kit editor on an external track", AModeController::Kit,
         [](APatternModeController& mode) { mode.SetSelectedTrackType(APatternScreen::kExternalTrack); },
         "The selected track does not have a kit.\n\nSelect another track or set the kit for this one, then try "
         "again.\n",
         "Kit"},
        {"the instrument editor without a pattern", AModeController::Instrument,
         [](APatternModeController& mode) { mode.AssignPattern(nullptr); },
         "The selected track does not have a kit.\n\nSelect another track or set the kit for this one, then try "
         "again.\n",
         nullptr},
        {"export in a plug-in", AModeController::Export,
         [this](APatternModeController&) { AFirmware::fSystemSettingsSingleton = &fSettings; },
         "Export is not available in Tandor Virazov plug-ins.\n\nUse the standalone Tandor Virazov application, or "
         "record the plug-in output in the plug-in host.",
         "Export"},
        {"a second pattern mode", AModeController::Pattern, [](APatternModeController&) {}, nullptr, nullptr},
        {"sample mode", AModeController::Sample, [](APatternModeController&) {}, nullptr, "Sample"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (Lamp& lamp : fLamps)
            lamp.Light(false, 0);
        APatternModeController* mode = StartOnOneBar();
        ASSERT_NE(nullptr, mode);
        c.before(*mode);
        Firmware().SetMode(c.child, true);
        Pump();
        EXPECT_EQ(mode, Firmware().TopmostModeController());
        EXPECT_EQ(nullptr, mode->GetChildController());
        if (c.message != nullptr)
        {
            EXPECT_EQ(c.message, TopMessage());
            DismissNotices();
        }
        else
        {
            EXPECT_FALSE(Firmware().DialogOnTop());
        }
        if (c.lamp != nullptr)
        {
            EXPECT_FALSE(fLeds.LedIsLit(c.lamp)) << c.lamp;
        }
        // Pattern mode still takes a child afterwards.
        Firmware().SetMode(AModeController::Volume, true);
        Pump();
        EXPECT_NE(nullptr, mode->GetChildController());

        WhileHostRenders([] { CloseEverything(); });
        AFirmware::fSystemSettingsSingleton = nullptr;
    }
}
