// Effect presets over the scripted effect manager: handlers per port, the value cache, copies.

#include "FakeEffectManager.h"

#include "firmware/modes/effects/AEffectPreset.h"
#include "firmware/modes/effects/AEffectPresetFloatPropertyHandler.h"
#include "firmware/modes/effects/AEffectPresetTempoSyncPropertyHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using EffectsModeTest::FakeEffectManager;

    // Checks how an AEffectPreset turns the effects added to it into property handlers, acting on
    // the FakeEffectManager that the fixture holds as the buses those effects run on. The two
    // helpers flatten the handler range and the effect-name range into string vectors, so a whole
    // order can be compared in one expectation. The tests cover handler order and kinds, effects
    // that no bus runs, the value cache, removal, rebuilding after handlers are cleared, copying,
    // paths, plug-in mode and destruction.
    std::vector<std::string> HandlerNames(const AEffectPreset& preset)
    {
        std::vector<std::string> names;
        for (auto handler = preset.PropertiesBegin(); handler != preset.PropertiesEnd(); ++handler)
            names.push_back((*handler)->fName);
        return names;
    }

    // Copies the preset's effect-name range into a vector, so names and their order are compared
    // in one expectation.
    std::vector<std::string> EffectNames(const AEffectPreset& preset)
    {
        return std::vector<std::string>(preset.EffectNamesBegin(), preset.EffectNamesEnd());
    }

    class EffectPresetTest : public testing::Test
    {
    protected:
        // Created anew for each test, so port values and the freak selection set in one test never
        // reach the next; the presets here write their port changes to it.
        FakeEffectManager fManager;
    };

    // A Sync handler follows Delay [ms] and none follows Feedback [%], so Echo gives three
    // handlers and Comp's single port gives one, four in all. A new preset that has had effects
    // added is already dirty.
    TEST_F(EffectPresetTest, HandlersFollowThePortsWithOneSyncAfterEachSyncablePort)
    {
        AEffectPreset preset;
        preset.AddEffect("Echo").AddEffect("Comp");
        EXPECT_EQ((std::vector<std::string>{"Delay [ms]", "Sync", "Feedback [%]", "Input Gain"}), HandlerNames(preset));
        EXPECT_EQ(4, preset.PropertiesSize());
        EXPECT_EQ(3, std::distance(preset.EffectPropertiesBegin("Echo"), preset.EffectPropertiesEnd("Echo")));
        EXPECT_EQ(1, std::distance(preset.EffectPropertiesBegin("Comp"), preset.EffectPropertiesEnd("Comp")));
        EXPECT_EQ("Input Gain", std::string((*preset.EffectPropertiesBegin("Comp"))->fName));
        EXPECT_NE(nullptr, dynamic_cast<const AEffectPresetTempoSyncPropertyHandler*>(preset.PropertiesBegin()[1]));
        EXPECT_TRUE(preset.IsDirty());
    }

    // Crush gets ports only after the fake's freak bus selects it. Of its three handlers only the
    // middle one is a float handler, so the first and last come from other handler classes.
    TEST_F(EffectPresetTest, IntegerAndTogglePortsGetPlainHandlers)
    {
        fManager.SelectFreakEffect("Crush");
        AEffectPreset preset;
        preset.AddEffect("Crush");
        ASSERT_EQ(3, preset.PropertiesSize());
        const auto kinds = preset.PropertiesBegin();
        EXPECT_EQ(nullptr, dynamic_cast<const AEffectPresetFloatPropertyHandler*>(kinds[0]));
        EXPECT_NE(nullptr, dynamic_cast<const AEffectPresetFloatPropertyHandler*>(kinds[1]));
        EXPECT_EQ(nullptr, dynamic_cast<const AEffectPresetFloatPropertyHandler*>(kinds[2]));
    }

    // Crush is not selected on the freak bus first, so neither Crush nor err yields a handler.
    // Both names still stay in the list in the order added, and Crush's per-effect range is empty.
    TEST_F(EffectPresetTest, AnEffectNoBusRunsGetsNoHandlersAndLeavesTheFreakBusAlone)
    {
        AEffectPreset preset;
        preset.AddEffect("Crush").AddEffect("err");
        EXPECT_EQ(0, preset.PropertiesSize());
        EXPECT_EQ((std::vector<std::string>{"Crush", "err"}), EffectNames(preset));
        EXPECT_EQ(preset.EffectPropertiesBegin("Crush"), preset.EffectPropertiesEnd("Crush"));
    }

    // Before anything is cached an unknown name reads -1 and HasCachedValue is false.
    // CacheProperties then reads Size's current port value of 0.5. A later CacheProperty on the
    // same name replaces the entry, so 0.25 followed by 0.75 leaves 0.75.
    TEST_F(EffectPresetTest, TheCacheKeepsTheLastValueAndAnswersMinusOneForTheUnknown)
    {
        AEffectPreset preset;
        preset.AddEffect("Verb");
        EXPECT_FLOAT_EQ(-1.0f, preset.GetCachedValue("Size"));
        EXPECT_FALSE(preset.HasCachedValue("Size"));
        preset.CacheProperties();
        EXPECT_FLOAT_EQ(0.5f, preset.GetCachedValue("Size"));
        preset.CacheProperty("Size", 0.25f);
        preset.CacheProperty("Size", 0.75f);
        EXPECT_FLOAT_EQ(0.75f, preset.GetCachedValue("Size"));
    }

    // Echo's Delay [ms] was cached at 500 before removal and still reads 500 afterwards, so
    // RemoveEffect drops handlers and the name but no cache entries.
    TEST_F(EffectPresetTest, RemovingAnEffectDropsItsHandlersButKeepsTheCache)
    {
        AEffectPreset preset;
        preset.AddEffect("Echo").AddEffect("Verb");
        preset.CacheProperties();
        preset.RemoveEffect("Echo");
        EXPECT_EQ((std::vector<std::string>{"Size", "Damping"}), HandlerNames(preset));
        EXPECT_EQ((std::vector<std::string>{"Verb"}), EffectNames(preset));
        EXPECT_FLOAT_EQ(500.0f, preset.GetCachedValue("Delay [ms]"));
    }

    // Removing from an empty preset prints a warning whose captured stdout begins at position 0
    // with the Effect Preset: prefix, and it still marks the preset dirty.
    TEST_F(EffectPresetTest, RemovingAnEffectItDoesNotHoldSaysSoAndMarksItDirty)
    {
        AEffectPreset preset;
        testing::internal::CaptureStdout();
        preset.RemoveEffect("Echo");
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, output.find("Trying to remove effect Echo which wasn't in this effect preset.\n"));
        EXPECT_EQ(0u, output.find("Effect Preset: "));
        EXPECT_TRUE(preset.IsDirty());
    }

    // Clearing empties the handler range. PropertiesSize then rebuilds the handlers from the
    // effect list, so afterwards the range holds all five again, in their first order.
    TEST_F(EffectPresetTest, ClearedHandlersComeBackOnTheNextCount)
    {
        AEffectPreset preset;
        preset.AddEffect("Echo").AddEffect("Verb");
        preset.ClearAndDeletePropertyHandlers();
        EXPECT_EQ(preset.PropertiesBegin(), preset.PropertiesEnd());
        EXPECT_EQ(5, preset.PropertiesSize());
        EXPECT_EQ((std::vector<std::string>{"Delay [ms]", "Sync", "Feedback [%]", "Size", "Damping"}), HandlerNames(preset));
    }

    // The source is read-only and includes Crush, which has no handlers here. The copy is clean
    // and writable anyway, drops Crush, and lists Echo before Verb although Verb was added first.
    TEST_F(EffectPresetTest, ACopyIsCleanWritableAndCarriesOnlyEffectsWithHandlers)
    {
        AEffectPreset source;
        source.AddEffect("Verb").AddEffect("Echo").AddEffect("Crush");
        source.CacheProperties();
        source.SetWritable(false);
        const AEffectPreset copy(source);
        EXPECT_FALSE(copy.IsDirty());
        EXPECT_TRUE(copy.Writable());
        EXPECT_EQ((std::vector<std::string>{"Echo", "Verb"}), EffectNames(copy));
        // The copy's handlers follow the effect names.
        EXPECT_EQ((std::vector<std::string>{"Size", "Damping", "Delay [ms]", "Sync", "Feedback [%]"}), HandlerNames(source));
        EXPECT_EQ((std::vector<std::string>{"Delay [ms]", "Sync", "Feedback [%]", "Size", "Damping"}), HandlerNames(copy));
        // The cache carries over: the source cached Damping at 0.5.
        EXPECT_FLOAT_EQ(0.5f, copy.GetCachedValue("Damping"));
        // Continuous handlers share the port; the sync handler has its own property.
        const auto sourceEcho = source.EffectPropertiesBegin("Echo");
        // In both presets index 0 is the Delay [ms] handler and index 1 is its Sync handler.
        const auto copyEcho = copy.EffectPropertiesBegin("Echo");
        EXPECT_EQ(sourceEcho[0]->Property(), copyEcho[0]->Property());
        EXPECT_NE(sourceEcho[1]->Property(), copyEcho[1]->Property());
    }

    // A preset built from a path starts clean. SetPath rewrites the .xml extension to .tnep and
    // takes the name Echoes from the file stem. It marks the preset dirty even when it is given
    // the same path the preset was built from.
    TEST_F(EffectPresetTest, SetPathForcesTheExtensionAndMarksDirty)
    {
        AEffectPreset preset(AHardwareFile("effects/delay/Echoes.xml", AFilesystem::kInvalidFilesystem));
        EXPECT_FALSE(preset.IsDirty());
        preset.SetPath(AHardwareFile("effects/delay/Echoes.xml", AFilesystem::kInvalidFilesystem));
        EXPECT_EQ("effects/delay/Echoes.tnep", preset.Path().GetRelativePath());
        EXPECT_EQ("Echoes", preset.Name());
        EXPECT_TRUE(preset.IsDirty());
        EXPECT_EQ("tnep", AEffectPreset::FileExtension());
    }

    // A plain TEST with no fixture and so no FakeEffectManager. In plug-in mode Dirty() never
    // makes IsDirty() true; outside that mode the test is skipped.
    TEST(EffectPresetPlugInMode, APlugInNeverReportsChanges)
    {
        if (!Core::IsPluginMode())
            GTEST_SKIP() << "this program has left plug-in mode already";
        AEffectPreset preset;
        preset.Dirty();
        EXPECT_FALSE(preset.IsDirty());
    }

    // The inner scope destroys the preset after the step. Size was 0.5 before it and still reads
    // 0.8 (0.5 plus 0.3) afterwards, so destruction writes nothing back to the port.
    TEST_F(EffectPresetTest, DestroyingAPresetLeavesThePortsWhereTheyAre)
    {
        {
            AEffectPreset preset;
            preset.AddEffect("Verb");
            (*preset.PropertiesBegin())->SetValue(false, 3.0f); // three tenths of the range
        }
        EXPECT_NEAR(0.8f, fManager.PortValue(FakeEffectManager::kReverb, "Size"), 1e-5);
    }
}
