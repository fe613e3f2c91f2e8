/*
 * Checks AProperty, which ties an integer range with a unit to fractions from 0 to 1. The tests
 * cover how the name is stored, the conversions PercentOfRange and Interpolate between a value and
 * a fraction, clamping through the virtual Minimum and Maximum, and ranges that are empty or far
 * overrun. The step test chains PercentOfRange, MinimumOffset, ClipPercentage and Interpolate in
 * that order, as one edit step does.
 */
#include "firmware/core/framework/AProperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
    // A handler whose limits come from the edited object, not the fields.
    class ANarrowProperty : public AProperty
    {
    public:
        // The fields say -60..18 but the overrides narrow the limits to -20..4, so a test can tell
        // which source each method reads.
        ANarrowProperty() : AProperty("Output", -60, 18, kDecibelUnits) {}
        int Minimum() const override { return -20; }
        int Maximum() const override { return 4; }
    };
}

TEST(AProperty, NameIsAlwaysTerminated)
{
    struct Case
    {
        const char* given;
        std::string stored;
    };
    // The name field holds at most 23 characters plus its terminator, so a 24-character name loses
    // its last character. A null name is stored as empty.
    const std::vector<Case> cases = {
        {"Volume", "Volume"},
        {"", ""},
        {nullptr, ""},
        {"12345678901234567890123", "12345678901234567890123"},    // 23 characters: whole
        {"123456789012345678901234", "12345678901234567890123"},   // 24: cut to 23
        {"A name far longer than the LCD field", "A name far longer than "},
    };
    for (const Case& c : cases)
    {
        AProperty property(c.given, 0, 127, AProperty::kLevelUnits);
        // The terminator is looked for inside the array before std::string reads it, so a missing
        // terminator fails here instead of reading past fName.
        ASSERT_NE(std::memchr(property.fName, '\0', sizeof(property.fName)), nullptr);
        EXPECT_EQ(std::string(property.fName), c.stored);
        // The copy constructor must carry the same bounded, terminated name.
        AProperty copy(property);
        EXPECT_EQ(std::string(copy.fName), c.stored);
    }
}

TEST(AProperty, RangeArithmetic)
{
    const AProperty level("Level", 0, 127, AProperty::kLevelUnits);
    const AProperty gain("Gain", -60, 18, AProperty::kDecibelUnits);
    EXPECT_EQ(level.Range(), 127);
    EXPECT_EQ(gain.Range(), 78);
    EXPECT_EQ(gain.GetPropertyUnits(), AProperty::kDecibelUnits);

    struct FractionCase
    {
        const AProperty* property;
        int value;
        float percent;
    };
    // PercentOfRange is (value - minimum) / Range, so for gain -21 gives (-21 + 60) / 78 = 0.5.
    for (const FractionCase& c : std::vector<FractionCase>{
             {&level, 127, 1.0f}, {&level, 0, 0.0f}, {&gain, -60, 0.0f}, {&gain, 18, 1.0f}, {&gain, -21, 0.5f}})
    {
        EXPECT_FLOAT_EQ(c.property->PercentOfRange(c.value), c.percent) << c.value;
    }
    // PercentChange scales a difference without subtracting the minimum: -39 / 78 = -0.5.
    EXPECT_FLOAT_EQ(gain.PercentChange(-39), -0.5f);

    struct InterpolateCase
    {
        const AProperty* property;
        float fraction;
        int value;
    };
    // Interpolate computes minimum + fraction * Range and rounds halves away from zero: for gain,
    // -60 + 0.25 * 78 = -40.5, which becomes -41.
    for (const InterpolateCase& c : std::vector<InterpolateCase>{
             {&level, 0.5f, 64},  // 63.5 rounds away from zero
             {&level, 0.0f, 0},
             {&level, 1.0f, 127},
             {&level, 0.1f, 13},  // 12.7
             {&gain, 1.0f, 18},
             {&gain, 0.0f, -60},
             {&gain, 0.25f, -41},  // -40.5 rounds away from zero
         })
    {
        EXPECT_EQ(c.property->Interpolate(c.fraction), c.value) << c.fraction;
    }

    // MinimumOffset raises any step smaller than one unit to one unit (1/127) plus 0.0001, keeping
    // its sign, and treats zero as positive. Larger steps pass through unchanged.
    const float unit = 1.0f / 127.0f + 0.0001f;
    EXPECT_FLOAT_EQ(level.MinimumOffset(0.001f), unit);
    EXPECT_FLOAT_EQ(level.MinimumOffset(-0.001f), -unit);
    EXPECT_FLOAT_EQ(level.MinimumOffset(0.0f), unit);
    EXPECT_FLOAT_EQ(level.MinimumOffset(0.2f), 0.2f);
    EXPECT_FLOAT_EQ(level.MinimumOffset(-0.2f), -0.2f);
}

TEST(AProperty, LimitToRangeUsesTheVirtualLimits)
{
    struct Case
    {
        int value;
        int level;
        int narrow;
    };
    const AProperty level("Level", 0, 127, AProperty::kLevelUnits);
    const ANarrowProperty narrow;
    // With 200, level clamps to 127 and narrow to 4. With -5, level clamps to 0, while narrow
    // keeps it because -5 lies inside -20..4.
    for (const Case& c : std::vector<Case>{{200, 127, 4}, {-5, 0, -5}, {64, 64, 4}, {-61, 0, -20}})
    {
        int a = c.value, b = c.value;
        level.LimitToRange(a);
        narrow.LimitToRange(b);
        EXPECT_EQ(a, c.level) << c.value;
        EXPECT_EQ(b, c.narrow) << c.value;
    }
    // Range still uses the fields (18 - -60) and not the overridden limits.
    EXPECT_EQ(narrow.Range(), 78);  // from the fields
}

TEST(AProperty, StepsMoveAtLeastOneUnit)
{
    const AProperty level("Level", 0, 127, AProperty::kLevelUnits);
    struct Case
    {
        int current;
        float step;
        int expected;
    };
    // Tracing {10, 0.25}: 10/127 + 0.25 = 0.3287, times 127 is 41.75, which rounds to 42. {127,
    // 0.5} is clipped to 1 and stays 127.
    for (const Case& c : std::vector<Case>{{64, 0.0001f, 65}, {64, -0.0001f, 63}, {127, 0.5f, 127}, {0, -0.5f, 0}, {10, 0.25f, 42}})
    {
        float fraction = level.PercentOfRange(c.current) + level.MinimumOffset(c.step);
        ClipPercentage(fraction);
        EXPECT_EQ(level.Interpolate(fraction), c.expected) << c.current << " " << c.step;
    }
}

TEST(AProperty, AValueFarOutsideTheRangeDoesNotOverflow)
{
    const AProperty gain("Gain", -60, 18, AProperty::kStepUnits);
    // INT_MAX minus -60 does not fit in an int, so these results hold only if PercentOfRange does
    // not subtract in int.
    EXPECT_GT(gain.PercentOfRange(std::numeric_limits<int>::max()), 1.0f);
    EXPECT_LT(gain.PercentOfRange(std::numeric_limits<int>::min()), 0.0f);
}

TEST(AProperty, EmptyRangeDoesNotDivideByZero)
{
    // When minimum equals maximum, every fraction, infinity included, maps back to the single
    // value, and no division by the zero Range reaches the result.
    const AProperty fixed("Fixed", 5, 5, AProperty::kStepUnits);
    EXPECT_EQ(fixed.Range(), 0);
    EXPECT_EQ(fixed.PercentOfRange(5), 0.0f);
    EXPECT_EQ(fixed.PercentChange(3), 0.0f);
    EXPECT_FALSE(std::isnan(fixed.MinimumOffset(0.0f)));
    EXPECT_FALSE(std::isinf(fixed.MinimumOffset(0.0f)));
    for (float fraction : {0.0f, 0.5f, 1.0f, std::numeric_limits<float>::infinity()})
        EXPECT_EQ(fixed.Interpolate(fraction), 5);
    int value = 9;
    fixed.LimitToRange(value);
    EXPECT_EQ(value, 5);
}

TEST(ClipPercentage, ClampsToUnitInterval)
{
    struct Case
    {
        float in;
        float out;
    };
    // Values are clamped into 0..1 in place. A NaN stays NaN, so callers cannot count on this to
    // remove it.
    for (const Case& c : std::vector<Case>{{1.3f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}, {0.0f, 0.0f}})
    {
        float value = c.in;
        ClipPercentage(value);
        EXPECT_EQ(value, c.out) << c.in;
    }
    float nan = std::numeric_limits<float>::quiet_NaN();
    ClipPercentage(nan);
    EXPECT_TRUE(std::isnan(nan));
}
