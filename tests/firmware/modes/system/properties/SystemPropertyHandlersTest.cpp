// The system-mode rows: names, ranges, what they show and how steps are clamped.

#include "EngineFixture.h"
#include "TempHome.h"

#include "engine/core/facade/CorePluginMode.h"
#include "base/errors/APropertyHandlerException.h"
#include "firmware/core/framework/ValueFormatters.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/modes/system/properties/AConstIntSystemProperty.h"
#include "firmware/modes/system/properties/ASystemNonProperty.h"
#include "firmware/modes/system/properties/ASystemPropertyHandler.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // The latency row tells the engine; it runs on the host-driven driver.
    class SystemRows : public EngineTest::HostDrivenEngine
    {
    protected:
        // The plugin mode is switched off before the base fixture sets up the host-driven engine,
        // so that engine comes up with it already off. Settings are then reset to defaults, which
        // the table test's shown column depends on.
        void SetUp() override
        {
            Core::DisablePluginMode();
            EngineTest::HostDrivenEngine::SetUp();
            fSettings.UseDefaultSettings(); // as the desktop program has them
        }
        // Finds a row by its exact name through PropertyNamed. When the name is not found, a
        // failure is recorded with the name attached.
        const ASystemPropertyHandler& Row(const char* name) const
        {
            ASystemSettings::PropertyIterator row = ASystemSettings::PropertyNamed(name);
            EXPECT_NE(ASystemSettings::PropertiesEnd(), row) << name;
            return **row;
        }
        // Returns the row's text for the fixture's settings as a std::string, so tests can compare
        // it with a literal through EXPECT_EQ.
        std::string Shown(const char* name) { return Row(name).FormattedValue(&fSettings); }

        // Members are constructed in declaration order and destroyed in reverse. So fHome exists
        // before fSettings is built and outlives it.
        TestSupport::TempHome fHome;
        ASystemSettings fSettings;
    };
}

TEST_F(SystemRows, TheTableHoldsTenRowsInOrder)
{
    // One entry per row, in table order. Each entry gives the name, the step range, the units, and
    // the text shown under default settings. The first name keeps its trailing blank because
    // lookups compare exactly.
    const struct
    {
        const char* name;
        int minimum;
        int maximum;
        AProperty::PropertyUnits units;
        const char* shown;
    } rows[] = {
        {"Receive Multi-Timbral ", 0, 1, AProperty::kStepUnits, "false"},
        {"MIDI In Channel", 0, 16, AProperty::kStepUnits, "Omni"},
        {"MIDI Root Note", 0, 127, AProperty::kSemitoneUnits, "0"},
        {"Send Clock", 0, 1, AProperty::kStepUnits, "No"},
        {"Slave To MIDI Clock", 0, 1, AProperty::kStepUnits, "false"},
        {"Latency", 0, 7, AProperty::kStepUnits, "116.1 ms"},
        {"New Pattern PPQ", 0, 6, AProperty::kStepUnits, "96"},
        {"Pitch Bend Range", 0, 24, AProperty::kSemitoneUnits, "12"},
        {"Pitch Bend Mode", 0, 1, AProperty::kStepUnits, "Track"},
        {"Beat Indicator", 0, 2, AProperty::kStepUnits, "Off"},
    };
    // This is an ASSERT rather than an EXPECT, so a table of the wrong size stops the test before
    // the loop steps the iterator past the end.
    ASSERT_EQ(10, ASystemSettings::PropertiesSize());
    ASystemSettings::PropertyIterator handler = ASystemSettings::PropertiesBegin();
    for (const auto& row : rows)
    {
        EXPECT_STREQ(row.name, (*handler)->fName);
        EXPECT_EQ(row.minimum, (*handler)->Minimum()) << row.name;
        EXPECT_EQ(row.maximum, (*handler)->Maximum()) << row.name;
        EXPECT_EQ(row.units, (*handler)->GetPropertyUnits()) << row.name;
        EXPECT_STREQ(row.shown, (*handler)->FormattedValue(&fSettings)) << row.name;
        // No system row can be selected.
        EXPECT_FALSE((*handler)->Selectable());
        ++handler;
    }
    // After exactly ten advances the iterator must equal the end, so any row beyond the expected
    // ten fails here.
    EXPECT_EQ(ASystemSettings::PropertiesEnd(), handler);
    // Names match exactly, trailing blank and case included.
    EXPECT_EQ(ASystemSettings::PropertiesEnd(), ASystemSettings::PropertyNamed("Receive Multi-Timbral"));
    // Lookup is case-sensitive: the lower-case spelling of an existing row finds nothing.
    EXPECT_EQ(ASystemSettings::PropertiesEnd(), ASystemSettings::PropertyNamed("midi in channel"));
}

TEST_F(SystemRows, StepsAreClampedToTheRow)
{
    // Each case puts the row at a start value directly, then steps it by a count of values and
    // reads the text. For example, Pitch Bend Range from 20 by 12 would reach 32 and is clamped to
    // its maximum of 24. MIDI In Channel at 16 by 1 stays "16", and at 0 by -1 stays "Omni".
    const struct
    {
        const char* row;
        long start;
        long step;
        const char* shown;
    } cases[] = {
        {"MIDI In Channel", 0, -1, "Omni"},  {"MIDI In Channel", 16, 1, "16"}, {"MIDI In Channel", 3, 1, "4"},
        {"Latency", 2, 10, "464.4 ms"},      {"Latency", 7, 1, "464.4 ms"},    {"Latency", 3, -1, "14.51 ms"},
        {"New Pattern PPQ", 6, 3, "960"},    {"Pitch Bend Range", 20, 12, "24"}, {"Beat Indicator", 0, 5, "Off"},
        {"Send Clock", 0, 1, "MIDI Clock"},  {"Pitch Bend Mode", 1, -4, "Track"},
    };
    for (const auto& c : cases)
    {
        const ASystemPropertyHandler& row = Row(c.row);
        // CallSetter writes the start value straight to the settings, so every case begins from a
        // known value whatever the previous case left.
        row.CallSetter(&fSettings, c.start);
        // The second argument is true here, which makes the step a whole number of values. The
        // block below passes false for a step given as a fraction of the range.
        row.SetValue(&fSettings, true, static_cast<float>(c.step));
        EXPECT_EQ(c.shown, Shown(c.row)) << c.row << " from " << c.start << " by " << c.step;
    }
    // A percentage step too small to move is widened to one value.
    const ASystemPropertyHandler& bend = Row("Pitch Bend Range");
    bend.CallSetter(&fSettings, 12);
    // From 12, a step of 0.01 of the 0..24 range is 0.24 of a value. That is too small to move, so
    // it becomes one value and gives 13. A step of 2.0 is 48 values and is clamped at 24.
    bend.SetValue(&fSettings, false, 0.01f);
    EXPECT_EQ(13u, fSettings.PitchBendRange());
    bend.SetValue(&fSettings, false, 2.0f);
    EXPECT_EQ(24u, fSettings.PitchBendRange());
}

TEST_F(SystemRows, TheRootNoteRowSwitchesTransposition)
{
    const ASystemPropertyHandler& root = Row("MIDI Root Note");
    // Setting a non-zero root note through the row turns transposition on, and setting 0 turns it
    // off.
    root.CallSetter(&fSettings, 60);
    EXPECT_TRUE(fSettings.MidiInputShouldTranspose());
    EXPECT_EQ("60", Shown("MIDI Root Note"));
    root.CallSetter(&fSettings, 0);
    EXPECT_FALSE(fSettings.MidiInputShouldTranspose());
    // The plain setters bypass that coupling. With transposition off, the row shows "0" even
    // though 40 is stored.
    fSettings.SetMidiRootNote(40);
    fSettings.SetMidiInputShouldTranspose(false);
    EXPECT_EQ("0", Shown("MIDI Root Note"));
}

TEST_F(SystemRows, ALatencyOutsideTheTableShowsAs256AndStaysAsItWas)
{
    // A buffer size of 100 is not one of the row's positions. The row still shows a text for it,
    // and reading it leaves the stored size at 100.
    fSettings.SetBufferSize(100);
    EXPECT_EQ("29.02 ms", Shown("Latency"));
    EXPECT_EQ(100u, fSettings.BufferSize());
}

TEST_F(SystemRows, RowsWithoutASettingShowButCannotStep)
{
    // A row with no setting shows what its formatter returns and throws on SetValue. Increment
    // hands back the value it was given, 3 here, unchanged.
    const ASystemNonProperty empty("", EmptyFormatter);
    EXPECT_STREQ("", empty.FormattedValue(&fSettings));
    EXPECT_THROW(empty.SetValue(&fSettings, true, 1.0f), APropertyHandlerException);
    EXPECT_EQ(3, empty.Increment(&fSettings, 3));

    // A constant row shows its integer as text and, like the row above, refuses to be set.
    const AConstIntSystemProperty constant("Version", 7);
    EXPECT_STREQ("7", constant.FormattedValue(&fSettings));
    EXPECT_THROW(constant.SetValue(&fSettings, false, 0.5f), APropertyHandlerException);

    // Without a settings object the value cannot be read and shows "-".
    EXPECT_STREQ("-", Row("Pitch Bend Range").FormattedValue(nullptr));
    // With null settings, FormattedValue falls back to "-" while Value throws. Callers that only
    // display need no exception handling.
    EXPECT_THROW(Row("Pitch Bend Range").Value(nullptr), APropertyHandlerException);
}
