// The volume-mode rows: decibel rows over linear gains, the integer rows and the pan, what they
// show and where steps land.

#include "EngineFixture.h"
#include "TempHome.h"

#include "engine/core/facade/CorePluginMode.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/modes/system/properties/ANonVolumeProperty.h"
#include "firmware/modes/system/properties/VolumeProperties.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace VolumeProperties;

namespace
{
    // No default settings are applied here. Every row is read from an ASystemSettings as
    // constructed, unless a test sets the value itself.
    class VolumeRows : public EngineTest::HostDrivenEngine
    {
    protected:
        void SetUp() override
        {
            // As with the system rows, the plugin mode is switched off before the base fixture
            // starts the host-driven engine.
            Core::DisablePluginMode();
            EngineTest::HostDrivenEngine::SetUp();
        }
        // Queued firmware events are taken one by one into the receiver and their data freed
        // before the engine fixture tears down. Events posted during the test therefore leave
        // nothing allocated in the queue.
        void TearDown() override
        {
            // The master volume row posts its event.
            AFirmwareEvent event(Redraw, nullptr, 0, nullptr, kNoModifiers);
            while (AFirmware::getInstance()->TakeQueuedEvent(event))
                AFirmwareEvent::DeallocateData(event);
            EngineTest::HostDrivenEngine::TearDown();
        }

        TestSupport::TempHome fHome;
        ASystemSettings fSettings;
    };
}

// Both loops take their bounds from kNumOutputProperties and kNumInputProperties, so the name
// arrays need at least that many entries. Each row's Index must equal its position in its table.
TEST_F(VolumeRows, TheTablesHoldTheirRowsInOrder)
{
    const char* outputs[] = {"Main Output", "Headphone 1", "Headphone 2", "Line Level"};
    const char* inputs[] = {"Input Gain", "Input Config", "Input Pan", "Input Freak Send", "Input Delay Send",
                            "Input Verb Send"};
    for (int i = 0; i < kNumOutputProperties; ++i)
    {
        EXPECT_STREQ(outputs[i], gOutputProperties[i]->fName);
        EXPECT_EQ(i, gOutputProperties[i]->Index());
    }
    for (int i = 0; i < kNumInputProperties; ++i)
    {
        EXPECT_STREQ(inputs[i], gInputProperties[i]->fName);
        EXPECT_EQ(i, gInputProperties[i]->Index());
    }
    // The pan row spans -70..70. The first headphone row tops out at 4, which the step test below
    // meets as "+4 dB".
    EXPECT_EQ(-70, gInputProperties[kInputPan]->Minimum());
    EXPECT_EQ(70, gInputProperties[kInputPan]->Maximum());
    EXPECT_EQ(4, gOutputProperties[kHeadphoneOutput1]->Maximum());
}

TEST_F(VolumeRows, GainsShowInWholeDecibels)
{
    const struct
    {
        // Gains are linear and the text is 20·log10(gain) rounded to a whole decibel. For example,
        // 2.0 gives 6.02 and shows "+6 dB", and 0.316228 gives -10. Zero and negative gains have
        // no logarithm and show "-inf.".
        float gain;
        const char* shown;
    } cases[] = {{1.0f, "0 dB"},     {0.316228f, "-10 dB"}, {2.0f, "+6 dB"}, {0.001f, "-60 dB"},
                 {7.943282f, "+18 dB"}, {0.0f, "-inf."},    {-1.0f, "-inf."}};
    const AVolumeProperty& gain = *gInputProperties[kInputGain];
    for (const auto& c : cases)
    {
        fSettings.SetInputGain(c.gain);
        EXPECT_STREQ(c.shown, gain.FormattedValue(&fSettings)) << c.gain;
    }
    // The second headphone row, read from settings as constructed, shows -10 dB.
    EXPECT_STREQ("-10 dB", gOutputProperties[kHeadphoneOutput2]->FormattedValue(&fSettings));
}

// Here SetValue takes the step before the flag, unlike the system rows. The flag is true for a
// step in the row's own units and false for a fraction of the range.
TEST_F(VolumeRows, StepsLandInsideTheRange)
{
    const AVolumeProperty& main = *gOutputProperties[kMainOutput];
    const AVolumeProperty& phones = *gOutputProperties[kHeadphoneOutput1];
    const AVolumeProperty& gain = *gInputProperties[kInputGain];
    const AVolumeProperty& config = *gInputProperties[kInputConfiguration];
    const AVolumeProperty& send = *gInputProperties[kInputVerbSend];
    const AVolumeProperty& pan = *gInputProperties[kInputPan];
    const struct
    {
        const char* what;
        // Each case sets its own start value through a lambda that captures the fixture by
        // reference. The order of the cases is therefore free.
        std::function<void()> set;
        // The row is held by reference. The rows live in the global tables, which outlast the
        // cases array.
        const AVolumeProperty& row;
        float step;
        bool absolute;
        // Worked ends of the ranges. Main at +18 by +6 stays at +18. Phones at +3 by +6 stop at
        // their maximum of +4. From silence a one-decibel step lands on the bottom, -60, and not
        // on -inf. A fractional step of 5.0 from 0 dB clamps to +18, and -5.0 to -60. The verb
        // send from 100 by 1.9 shows 101. Pan from -11 by -1 shows L12.
        const char* shown;
    } cases[] = {
        {"main at +18 by +6", [&] { fSettings.SetMasterVolume(7.943282f); }, main, 6.0f, true, "+18 dB"},
        {"phones at +3 by +6", [&] { fSettings.SetHeadphone1Volume(1.412538f); }, phones, 6.0f, true, "+4 dB"},
        {"silence by +1", [&] { fSettings.SetInputGain(0.0f); }, gain, 1.0f, true, "-60 dB"},
        {"silence by a fraction", [&] { fSettings.SetInputGain(0.0f); }, gain, 0.001f, false, "-60 dB"},
        {"widened fraction", [&] { fSettings.SetInputGain(1.0f); }, gain, 0.001f, false, "+1 dB"},
        {"fraction past the top", [&] { fSettings.SetInputGain(1.0f); }, gain, 5.0f, false, "+18 dB"},
        {"fraction past the bottom", [&] { fSettings.SetInputGain(1.0f); }, gain, -5.0f, false, "-60 dB"},
        {"config 7 up", [&] { fSettings.SetInputConfiguration(7); }, config, 1.0f, true, "Mono L+R"},
        {"config 7 down", [&] { fSettings.SetInputConfiguration(7); }, config, -1.0f, true, "Mono L+R"},
        {"send down a fraction", [&] { fSettings.SetInputVerbSend(100); }, send, -0.001f, false, "99"},
        {"send by 1.9", [&] { fSettings.SetInputVerbSend(100); }, send, 1.9f, true, "101"},
        {"pan 0.5 by +1", [&] { fSettings.SetInputPan(0.5f); }, pan, 1.0f, true, "R1"},
        {"pan 70 by +1", [&] { fSettings.SetInputPan(70.0f); }, pan, 1.0f, true, "R70"},
        {"pan -12", [&] { fSettings.SetInputPan(-11.0f); }, pan, -1.0f, true, "L12"},
    };
    for (const auto& c : cases)
    {
        // This runs first so the step starts from the case's value and not from whatever the
        // previous case left in fSettings.
        c.set();
        c.row.SetValue(&fSettings, c.step, c.absolute);
        EXPECT_STREQ(c.shown, c.row.FormattedValue(&fSettings)) << c.what;
    }
}

TEST_F(VolumeRows, IntegerRowsShowTheirNames)
{
    const AVolumeProperty& config = *gInputProperties[kInputConfiguration];
    // Configuration 7 is outside the names the row knows, so it shows "bad value". Stepping from
    // it either way in the previous test lands on "Mono L+R".
    fSettings.SetInputConfiguration(7);
    EXPECT_STREQ("bad value", config.FormattedValue(&fSettings));
    // The line-out row maps stored integers to level names: 5 shows "+4" and 0 shows "-10".
    fSettings.SetLineOutLevel(5);
    EXPECT_STREQ("+4", gOutputProperties[kLineOutLevel]->FormattedValue(&fSettings));
    fSettings.SetLineOutLevel(0);
    EXPECT_STREQ("-10", gOutputProperties[kLineOutLevel]->FormattedValue(&fSettings));

    // A row with no setting shows an empty text and reports kNoValue. A step on it must not fail.
    const ANonVolumeProperty empty;
    EXPECT_STREQ("", empty.FormattedValue(&fSettings));
    EXPECT_EQ(AVolumeProperty::kNoValue, empty.Value(&fSettings));
    empty.SetValue(&fSettings, 1.0f, true); // ignored
}

TEST_F(VolumeRows, WithoutSettingsEveryRowShowsNoValue)
{
    // Volume mode can open before the system settings exist; a row then has no value, which
    // is shown as such and never as a level.
    for (const auto* table : {&gOutputProperties[0], &gInputProperties[0]})
    {
        // Both branches are cast to int so the conditional has one type.
        const int count = table == &gOutputProperties[0] ? static_cast<int>(kNumOutputProperties)
                                                         : static_cast<int>(kNumInputProperties);
        for (int i = 0; i < count; ++i)
        {
            const AVolumeProperty& row = *table[i];
            // A null settings pointer gives kNoValue and the text "bad value" for every row, never
            // a level. SetValue of either step kind must then do nothing.
            EXPECT_EQ(AVolumeProperty::kNoValue, row.Value(nullptr)) << row.fName;
            EXPECT_STREQ("bad value", row.FormattedValue(nullptr)) << row.fName;
            row.SetValue(nullptr, 1.0f, true); // ignored
            row.SetValue(nullptr, 0.5f, false);
        }
    }
}
