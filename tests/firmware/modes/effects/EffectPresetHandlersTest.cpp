// The property handlers of effect presets over scripted ports: texts, steps and limits.

#include "FakeEffectManager.h"

#include "engine/effects/ATempoSyncProperty.h"
#include "firmware/core/framework/ValueFormatters.h"
#include "firmware/modes/effects/AEffectPresetFloatPropertyHandler.h"
#include "firmware/modes/effects/AEffectPresetNonProperty.h"
#include "firmware/modes/effects/AEffectPresetSoftKeyFunction.h"
#include "firmware/modes/effects/AEffectPresetTempoSyncPropertyHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    using EffectsModeTest::PortScript;

    // One port record and the engine's property over it.
    struct Port
    {
        // The engine property keeps the address of this Port's own record, so a Port must stay
        // where it was built; moving it would leave the property pointing at the old record.
        explicit Port(const PortScript& script)
        {
            record.sName = script.name;
            record.fLowerBound = script.low;
            record.fUpperBound = script.high;
            record.fControlValue = script.value;
            record.m_bIsInteger = script.integer;
            record.isToggle = script.toggle;
            record.m_bTempoSyncable = script.syncable;
            property = std::make_unique<EffectsApi::AEffectProperty>(&record);
        }
        float Value() const { return record.fControlValue; }

        D2Urod::LadspaControlPort record;
        std::unique_ptr<EffectsApi::AEffectProperty> property;
    };

    // The scripts hold, in order, name, lower and upper limit, starting value, and the integer,
    // toggle and syncable flags. Bits runs 0..10 from 3, Delay 0..1000 from 500, and Mix 0..0.5
    // from 0.25.
    const PortScript kToggle{"Bypass", 0, 1, 0, false, true};
    const PortScript kInteger{"Bits", 0, 10, 3, true};
    const PortScript kWide{"Delay", 0, 1000, 500};
    const PortScript kNarrow{"Mix", 0, 0.5f, 0.25f};

    // An absolute case steps by amount; otherwise amount is a drag measured against the port's
    // range.
    struct StepCase
    {
        const char* what;
        PortScript port;
        bool absolute;
        float amount;
        float expected;
    };

    class PlainHandlerSteps : public testing::TestWithParam<StepCase>
    {
    };

    TEST_P(PlainHandlerSteps, MoveTheIntegerOrTogglePort)
    {
        const StepCase& c = GetParam();
        Port port(c.port);
        // The plain handler is the one built for integer or toggle ports, as the text test below
        // also chooses.
        AEffectPresetPropertyHandler handler(port.property.get(), "Fx", true);
        handler.SetValue(c.absolute, c.amount);
        EXPECT_FLOAT_EQ(c.expected, port.Value()) << c.what;
    }

    // The shared constants are copied, so each case only changes the starting value.
    PortScript At(PortScript port, float value)
    {
        port.value = value;
        return port;
    }

    INSTANTIATE_TEST_SUITE_P(
        Steps, PlainHandlerSteps,
        testing::Values(StepCase{"toggle up by one", At(kToggle, 0), true, 1, 1},
                        StepCase{"toggle by minus three", At(kToggle, 0), true, -3, 1},
                        StepCase{"toggle down", At(kToggle, 1), true, 1, 0},
                        StepCase{"toggle by zero stays", At(kToggle, 0), true, 0, 0},
                        StepCase{"toggle dragged", At(kToggle, 1), false, 0.01f, 0},
                        StepCase{"integer kept at its top", At(kInteger, 10), true, 5, 10},
                        StepCase{"integer kept at its bottom", At(kInteger, 0), true, -5, 0},
                        StepCase{"a tiny drag is one step", At(kInteger, 3), false, 0.001f, 4},
                        StepCase{"no drag is one step up", At(kInteger, 3), false, 0, 4},
                        StepCase{"a small drag down is one step", At(kInteger, 3), false, -0.001f, 2},
                        StepCase{"a long drag stops at the bottom", At(kInteger, 3), false, -2, 0},
                        StepCase{"half the range", At(kInteger, 3), false, 0.5f, 8}));

    class ContinuousHandlerSteps : public testing::TestWithParam<StepCase>
    {
    };

    TEST_P(ContinuousHandlerSteps, MoveTheContinuousPort)
    {
        const StepCase& c = GetParam();
        Port port(c.port);
        AEffectPresetFloatPropertyHandler handler(port.property.get(), "Fx");
        handler.SetValue(c.absolute, c.amount);
        EXPECT_NEAR(c.expected, port.Value(), 1e-4) << c.what;
    }

    INSTANTIATE_TEST_SUITE_P(
        Steps, ContinuousHandlerSteps,
        testing::Values(StepCase{"drag by a tenth of the range", kWide, false, 1, 600},
                        StepCase{"step by a hundredth", kWide, true, 1, 500.01f},
                        StepCase{"kept at the port's top", kWide, false, 9, 1000},
                        // Limits within one unit: the port still moves, by tenths of its limits.
                        StepCase{"a narrow port dragged", kNarrow, false, 1, 0.3f},
                        StepCase{"a narrow port dragged down", kNarrow, false, -1, 0.2f},
                        StepCase{"a narrow port stepped", kNarrow, true, 1, 0.26f}));

    TEST(EffectPresetHandlers, RangeScaleAndPositionComeFromThePortLimits)
    {
        Port wide(kWide);
        Port narrow(kNarrow);
        AEffectPresetFloatPropertyHandler wideHandler(wide.property.get(), "Fx");
        AEffectPresetFloatPropertyHandler narrowHandler(narrow.property.get(), "Fx");
        EXPECT_EQ(0, wideHandler.Minimum());
        EXPECT_EQ(1000, wideHandler.Maximum());
        EXPECT_FLOAT_EQ(100.0f, wideHandler.Scale());
        EXPECT_FLOAT_EQ(0.5f, wideHandler.PositionInRange());
        // Range is whole units, so the 0.5-wide Mix port truncates to 0. Scale still comes from
        // the float limits, a tenth of them, 0.05, against 100 for Delay.
        EXPECT_EQ(0, narrowHandler.Range());
        EXPECT_FLOAT_EQ(0.05f, narrowHandler.Scale());
        // 0.25 of 0.5 and 500 of 1000 both sit halfway.
        EXPECT_FLOAT_EQ(0.5f, narrowHandler.PositionInRange());
        EXPECT_STREQ("Delay", wideHandler.fName);
        EXPECT_EQ(AProperty::kStepUnits, wideHandler.GetPropertyUnits());
        EXPECT_TRUE(wideHandler.Selectable());
    }

    struct TextCase
    {
        const char* what;
        PortScript port;
        const char* text;
    };

    class HandlerTexts : public testing::TestWithParam<TextCase>
    {
    };

    TEST_P(HandlerTexts, ShowTheValueByKind)
    {
        const TextCase& c = GetParam();
        Port port(c.port);
        std::unique_ptr<AEffectPresetPropertyHandler> handler;
        // The handler follows the port kind: integer and toggle ports get the plain handler, the
        // others the float one.
        if (c.port.integer || c.port.toggle)
            handler = std::make_unique<AEffectPresetPropertyHandler>(port.property.get(), "Fx", true);
        else
            handler = std::make_unique<AEffectPresetFloatPropertyHandler>(port.property.get(), "Fx");
        EXPECT_STREQ(c.text, handler->FormattedValue()) << c.what;
    }

    INSTANTIATE_TEST_SUITE_P(Texts, HandlerTexts,
                             testing::Values(TextCase{"toggle off", At(kToggle, 0), "off"},
                                             TextCase{"toggle on", At(kToggle, 1), "on"},
                                             TextCase{"integer", At(kInteger, 7), "7"},
                                             TextCase{"two decimals", At(kWide, 3.14159f), "3.14"},
                                             TextCase{"whole value", At(kWide, 7), "7.00"}));

    TEST(EffectPresetHandlers, WithoutAPropertyAHandlerReadsNothingAndShowsADash)
    {
        // Built only from a name, limits 0..5 and units, the handler has no port: stepping it does
        // nothing, it reads 0, shows "-" and has the effect name "N/A".
        AEffectPresetPropertyHandler handler("Loose", 0, 5, AProperty::kStepUnits, true);
        handler.SetValue(true, 1);
        EXPECT_FLOAT_EQ(0.0f, handler.Value());
        EXPECT_STREQ("-", handler.FormattedValue());
        EXPECT_EQ("N/A", handler.EffectName());
    }

    TEST(EffectPresetHandlers, EachHandlerKeepsItsOwnText)
    {
        Port first(At(kWide, 1));
        Port second(At(kWide, 2));
        AEffectPresetFloatPropertyHandler a(first.property.get(), "Fx");
        AEffectPresetFloatPropertyHandler b(second.property.get(), "Fx");
        // Both texts are taken before either is checked, so "1.00" surviving b's formatting shows
        // the two handlers do not share one text buffer.
        const char* textA = a.FormattedValue();
        const char* textB = b.FormattedValue();
        EXPECT_STREQ("1.00", textA);
        EXPECT_STREQ("2.00", textB);
    }

    // A tempo-syncable port at 120 BPM: the sync handler's index is the port's quantize.
    class TempoSyncHandler : public testing::Test
    {
    protected:
        // fPort is declared before fHandler and so is built first; the handler's sync property
        // wraps fPort's property. The port is syncable, 0..2000, starting at 500.
        TempoSyncHandler()
            : fPort(PortScript{"Delay [ms]", 0, 2000, 500, false, false, true}),
              fHandler(new EffectsApi::ATempoSyncProperty(fPort.property.get()), "Echo")
        {
        }
        // SetIndex writes the sync property directly, bypassing the handler's stepping, and Index
        // truncates the handler's value.
        void SetIndex(float index) { fHandler.Property()->SetValue(index); }
        int Index() const { return static_cast<int>(fHandler.Value()); }

        Port fPort;
        AEffectPresetTempoSyncPropertyHandler fHandler;
    };

    TEST_F(TempoSyncHandler, IsNamedSyncAndSpansTheNoteValues)
    {
        EXPECT_STREQ("Sync", fHandler.fName);
        // The indices 0..8 are off plus eight note values, and the scale 0.8 is a tenth of that
        // range.
        EXPECT_EQ(0, fHandler.Minimum());
        EXPECT_EQ(8, fHandler.Maximum());
        EXPECT_FLOAT_EQ(0.8f, fHandler.Scale());
        EXPECT_FALSE(fHandler.IsTempoSyncable());
    }

    TEST_F(TempoSyncHandler, ShowsTheNoteValue)
    {
        const char* const texts[] = {"off", "1/4", "1/8", "1/12", "1/16", "1/24", "1/32", "1/48", "1/64"};
        for (int index = 0; index <= 8; ++index)
        {
            SetIndex(static_cast<float>(index));
            EXPECT_STREQ(texts[index], fHandler.FormattedValue()) << index;
        }
        // An index past 8 falls outside the known note values and is shown as "bad value".
        EXPECT_STREQ("bad value", QuantizeFormatter(9, nullptr, 0));
    }

    TEST_F(TempoSyncHandler, StepsOneNoteValueEitherWay)
    {
        struct
        {
            int from;
            bool absolute;
            float amount;
            int to;
        } const cases[] = {{8, true, 1, 8}, {0, true, -1, 0}, {3, true, 1, 4}, {3, true, -1, 2},
                           {3, false, 0.01f, 4}, {3, false, -0.01f, 2}, {5, false, -0.05f, 4}, {2, false, 0.5f, 6}};
        for (const auto& c : cases)
        {
            SetIndex(static_cast<float>(c.from));
            fHandler.SetValue(c.absolute, c.amount);
            EXPECT_EQ(c.to, Index()) << "from " << c.from << " by " << c.amount;
        }
    }

    TEST_F(TempoSyncHandler, SyncsThePortToTheNoteValue)
    {
        SetIndex(1);
        EXPECT_FLOAT_EQ(500.0f, fPort.Value()); // a quarter note at 120 BPM
        SetIndex(2);
        // Index 2, an eighth note, halves the delay to 250 ms.
        EXPECT_FLOAT_EQ(250.0f, fPort.Value());
    }

    TEST_F(TempoSyncHandler, ACopyOwnsItsOwnSyncProperty)
    {
        // Copying gives the new handler its own sync property over the same port, so setting the
        // copy to 2 shows up in the original.
        auto copy = std::make_unique<AEffectPresetTempoSyncPropertyHandler>(fHandler);
        EXPECT_NE(copy->Property(), fHandler.Property());
        copy->SetValue(true, 2);
        EXPECT_EQ(2, Index());
        // Destroying the copy leaves the original's property intact: it still steps from 2 to 3.
        copy.reset();
        fHandler.SetValue(true, 1);
        EXPECT_EQ(3, Index());
    }

    TEST(EffectPresetHandlers, ValueLessKeysShowTheirFormatterAndOnlyFunctionsAreSelectable)
    {
        AEffectPresetNonProperty label("Label", MoreFormatter);
        AEffectPresetSoftKeyFunction function("New", EmptyFormatter);
        // A value-less key shows whatever its formatter gives, here "-->" and an empty text. Only
        // the soft-key function is selectable, and the label reads 0 with or without an argument.
        EXPECT_STREQ("-->", label.FormattedValue());
        EXPECT_STREQ("", function.FormattedValue());
        EXPECT_FALSE(label.Selectable());
        EXPECT_TRUE(function.Selectable());
        EXPECT_STREQ("New", function.fName);
        EXPECT_EQ(0, label.Value(5));
        EXPECT_FLOAT_EQ(0.0f, label.Value());
    }
}
