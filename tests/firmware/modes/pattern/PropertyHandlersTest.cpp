// The pattern and Mixx soft-key handlers: ranges, texts, stepping by units and by fractions
// of the range, limits, the tempo handler and the renamed filter parameter.

#include "base/errors/APropertyHandlerException.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/model/pattern/properties/APatternPropertyHandler.h"
#include "firmware/modes/model/pattern/properties/APatternTempoPropertyHandler.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Searches the pattern handlers first and falls back to the Mixx handlers; a name found in neither
// throws std::runtime_error, so a mistyped case fails the test instead of dereferencing an end
// iterator.
const APatternPropertyHandler& Handler(const std::string& name)
{
    APattern::PropertyIterator found = APattern::PropertyNamed(name);
    if (found == APattern::PropertiesEnd())
        found = APattern::MixxPropertyNamed(name);
    if (found == APattern::MixxPropertiesEnd())
        throw std::runtime_error("no handler " + name);
    return **found;
}
}

TEST(PatternPropertyHandlers, TablesInOrderWithTheirRanges)
{
    struct Row
    {
        const char* name;
        int minimum;
        int maximum;
        AProperty::PropertyUnits units;
    };
    // Expected names, ranges and units in table order; PropertiesBegin()[i] is checked against row
    // i, so a reordered table fails here.
    const Row pattern[] = {{"Bar Length", 1, 200, AProperty::kStepUnits}, {"Quantize", 0, 8, AProperty::kStepUnits},
                           {"Rec Mode", 0, 1, AProperty::kStepUnits},     {"Swing", 0, 100, AProperty::kStepUnits},
                           {"Signature", 0, 9, AProperty::kStepUnits},    {"Pre-roll", 0, 2, AProperty::kStepUnits},
                           {"Click Vol", 0, 127, AProperty::kLevelUnits}, {"Click", 0, 2, AProperty::kStepUnits},
                           {"Step Div", 0, 8, AProperty::kStepUnits}};
    const Row mixx[] = {{"Level", 0, 127, AProperty::kLevelUnits},    {"Pan", -70, 70, AProperty::kPanUnits},
                        {"FreakSnd", 0, 127, AProperty::kLevelUnits}, {"DelaySnd", 0, 127, AProperty::kLevelUnits},
                        {"VerbSnd", 0, 127, AProperty::kLevelUnits},  {"Filter", 0, 7, AProperty::kStepUnits},
                        {"Freq", 0, 127, AProperty::kLevelUnits},     {"Param2", 0, 127, AProperty::kLevelUnits}};
    ASSERT_EQ(9, APattern::PropertiesSize());
    ASSERT_EQ(8, APattern::MixxPropertiesSize());
    // The name of the eighth Mixx handler is static state that SetMixxFilterMode on any pattern
    // rewrites, so it is reset before the names are compared, whatever order the tests run in.
    APattern::SetMixxFilterParamTwoValueHandlerName("Param2");
    for (int i = 0; i < 9; ++i)
    {
        const APatternPropertyHandler& handler = *APattern::PropertiesBegin()[i];
        EXPECT_STREQ(pattern[i].name, handler.fName);
        EXPECT_EQ(pattern[i].minimum, handler.Minimum()) << pattern[i].name;
        EXPECT_EQ(pattern[i].maximum, handler.Maximum()) << pattern[i].name;
        EXPECT_EQ(pattern[i].units, handler.GetPropertyUnits()) << pattern[i].name;
        // Only the pattern handlers are required to be selectable; the Mixx loop makes no such
        // check.
        EXPECT_TRUE(handler.Selectable());
    }
    for (int i = 0; i < 8; ++i)
    {
        const APatternPropertyHandler& handler = *APattern::MixxPropertiesBegin()[i];
        EXPECT_STREQ(mixx[i].name, handler.fName);
        EXPECT_EQ(mixx[i].minimum, handler.Minimum()) << mixx[i].name;
        EXPECT_EQ(mixx[i].maximum, handler.Maximum()) << mixx[i].name;
        EXPECT_EQ(mixx[i].units, handler.GetPropertyUnits()) << mixx[i].name;
    }
}

TEST(PatternPropertyHandlers, ValuesAsTheLcdShowsThem)
{
    APattern pattern;
    // Track 2 is given values that show the formatting edges: pan at its minimum reads "L70", and
    // filter mode 5 reads "high shelf".
    pattern.SetMixxPan(2, -70, false);
    pattern.SetMixxFilterMode(2, 5, false);
    // Step division 9 is one past the handler's range of 0..8, so its text is "bad value" rather
    // than a number.
    pattern.SetStepDivision(0, 9, false);
    struct Case
    {
        const char* handler;
        int track;
        const char* text;
    };
    // Per-track handlers show "-" for track -1 or 16, while pattern-wide ones such as Rec Mode and
    // Swing ignore the track and still show a value.
    const Case cases[] = {
        {"Bar Length", 0, "4"},  {"Bar Length", -1, "-"}, {"Quantize", 0, "1/16"},   {"Quantize", 16, "-"},
        {"Rec Mode", -1, "overdub"}, {"Swing", -1, "0"},  {"Signature", 5, "4/4"},    {"Pre-roll", 0, "1"},
        {"Click Vol", 0, "60"},  {"Click", 0, "rec only"}, {"Step Div", 0, "bad value"}, {"Level", 2, "100"},
        {"Pan", 2, "L70"},       {"Pan", 3, "0"},         {"Filter", 2, "high shelf"}, {"Freq", 2, "63"},
        {"Level", -1, "-"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, Handler(c.handler).FormattedValue(&pattern, c.track)) << c.handler << " " << c.track;
    // A null pattern formats as "-", but asking it for a value throws.
    EXPECT_STREQ("-", Handler("Swing").FormattedValue(nullptr, 0));
    try
    {
        Handler("Swing").Value(nullptr, 0);
        ADD_FAILURE();
    }
    catch (const APropertyHandlerException& error)
    {
        // Only the text from "The requested" onward is compared, so any prefix that what() puts in
        // front is ignored.
        EXPECT_EQ("The requested property object does not exist. Failed to handle property request.",
                  std::string(error.what()).substr(std::string(error.what()).find("The requested")));
    }
}

TEST(PatternPropertyHandlers, StepsByUnitsAndByFractions)
{
    struct Case
    {
        const char* handler;
        int start;
        bool absolute;
        float amount;
        int want;
    };
    // Absolute amounts are whole units truncated toward zero and clamped: Bar Length 4 by 2.9
    // gives 6, by -0.9 stays 4, and by -50 stops at 1. Other amounts are fractions of the range
    // with at least one step: Swing 40 by 0.05 of 100 gives 45, by 0.001 still gives 41, and 0.0
    // counts as one step up (4 to 5).
    const Case cases[] = {
        {"Bar Length", 4, true, 2.9f, 6},    {"Bar Length", 4, true, -0.9f, 4},   {"Bar Length", 4, true, -50.0f, 1},
        {"Bar Length", 4, false, 0.0f, 5},   {"Bar Length", 4, false, -0.0001f, 3}, {"Swing", 40, false, 0.05f, 45},
        {"Swing", 40, false, 0.001f, 41},    {"Swing", 90, true, 30.0f, 100},     {"Rec Mode", 0, false, 0.3f, 1},
        {"Rec Mode", 1, false, -0.01f, 0},   {"Pan", 70, false, 0.5f, 70},        {"Pan", 0, true, -100.0f, -70},
        {"Level", 100, false, 1.0f, 127},    {"Filter", 7, true, 1.0f, 7},        {"Quantize", 2, true, 1.0f, 3},
        {"Click", 2, true, 1.0f, 2},
    };
    for (const Case& c : cases)
    {
        APattern pattern;
        const APatternPropertyHandler& handler = Handler(c.handler);
        // Moves the handler from its default to the start value by adding the difference.
        handler.IncrementAbsolutely(&pattern, 1, c.start - handler.Value(&pattern, 1), false);
        // Clears the flag so the check below proves that SetValue marked the pattern dirty.
        pattern.Dirty(false);
        handler.SetValue(&pattern, 1, c.absolute, c.amount, false);
        EXPECT_EQ(c.want, handler.Value(&pattern, 1)) << c.handler << " from " << c.start << " by " << c.amount;
        EXPECT_TRUE(pattern.IsDirty()) << c.handler;
    }
}

TEST(PatternPropertyHandlers, TheTempoHandler)
{
    const APatternTempoPropertyHandler tempo(static_cast<int>(APattern::MinTempo()),
                                             static_cast<int>(APattern::MaxTempo()));
    EXPECT_STREQ("Tempo", tempo.fName);
    EXPECT_FALSE(tempo.Selectable());
    EXPECT_EQ(AProperty::kFractionalUnits, tempo.GetPropertyUnits());
    struct Case
    {
        float start;
        bool absolute;
        float amount;
        float want;
    };
    // Tempo steps keep fractions (120 by 0.1 gives 120.1) and clamp to 1..240; a fraction of 1.0
    // from 120 lands on the maximum.
    const Case cases[] = {{120.5f, true, 1.0f, 121.5f}, {120.5f, true, -300.0f, 1.0f}, {239.0f, true, 5.0f, 240.0f},
                          {120.0f, true, 0.1f, 120.1f}, {1.0f, false, 0.0f, 2.0239f},        {120.0f, false, 1.0f, 240.0f}};
    for (const Case& c : cases)
    {
        APattern pattern;
        pattern.SetTempo(c.start, false);
        tempo.SetValue(&pattern, -1, c.absolute, c.amount, false);
        EXPECT_NEAR(c.want, pattern.Tempo(), 0.001f) << c.start << " by " << c.amount;
    }
    APattern pattern;
    pattern.SetTempo(121.9f, false);
    // Value truncates the fractional tempo and ignores the track.
    EXPECT_EQ(121, tempo.Value(&pattern, 3));
    pattern.SetTempo(120.0f, false);
    EXPECT_STREQ("BPM 120.00", tempo.FormattedValue(&pattern, 0));
    EXPECT_STREQ("-", tempo.FormattedValue(nullptr, 0));
    // The tempo handler rejects unit increments.
    EXPECT_THROW(tempo.IncrementAbsolutely(&pattern, 0, 1, false), APropertyHandlerException);
}

TEST(PatternPropertyHandlers, TheSecondFilterParameterIsNamedByTheLastFilterMode)
{
    APattern first;
    APattern second;
    first.SetMixxFilterMode(2, 5, false);
    // Setting mode 5 on one pattern renames the shared handler for every pattern.
    EXPECT_STREQ("Gain", APattern::MixxPropertiesBegin()[7]->fName);
    EXPECT_STREQ("Gain", APattern::MixxFilterParamTwoName());
    // The last mode set wins, even when it comes from another pattern.
    second.SetMixxFilterMode(4, 1, false);
    EXPECT_STREQ("Q", APattern::MixxFilterParamTwoName());
    // Mode 12 is clamped to the top mode, 7.
    first.SetMixxFilterMode(0, 12, false);
    EXPECT_EQ(7, first.MixxFilterMode(0));
    // The handler is found under "Gain", the name that the clamped mode leaves.
    EXPECT_NE(APattern::MixxPropertiesEnd(), APattern::MixxPropertyNamed("Gain"));
    // Restores the name that the other tests expect.
    APattern::SetMixxFilterParamTwoValueHandlerName("Param2");
}
