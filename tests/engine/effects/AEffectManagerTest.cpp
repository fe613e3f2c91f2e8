// The firmware's view of the buses, on the plug-ins installed here.
#include "EffectsTestSupport.h"
#include "TempHome.h"

#include "engine/effects/AEffectManager.h"
#include "engine/effects/AEffectProperty.h"
#include "engine/effects/Effects.h"
#include "engine/effects/LadspaControlPort.h"
#include "engine/effects/LadspaFX.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AFloatMessage.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using D2Urod::Effects;
using D2Urod::LadspaFX;
using EffectsApi::AEffectManager;
using EffectsApi::AEffectProperty;

namespace
{
    // Keeps port order, so the comparisons below check order as well as membership.
    std::vector<std::string> Names(const std::vector<AEffectProperty*>& properties)
    {
        std::vector<std::string> names;
        for (const AEffectProperty* property : properties)
            names.push_back(property->GetName());
        return names;
    }

    bool Contains(const std::vector<std::string>& names, const std::string& name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // Members are built in declaration order: the plug-in folders exist before the effects engine
    // is made, and both singletons are fetched after it.
    class EffectManagerTest : public ::testing::Test
    {
    protected:
        EffectsTest::PluginFolders fFolders;
        EffectsTest::EffectsEngine fEngine;
        AEffectManager* fManager = AEffectManager::GetInstance();
        Effects* fEffects = Effects::getInstance();
    };
}

TEST_F(EffectManagerTest, NamesTheEffectsAndTheirSlots)
{
    // The names of the four fixed buses come from the plug-ins found; the extra effect starts
    // recorded as "Chorus1".
    EXPECT_EQ(fManager->ReverbEffectName(), "Freeverb (Version 3)");
    EXPECT_EQ(fManager->DelayEffectName(), "TAP Stereo Echo");
    EXPECT_EQ(fManager->EqEffectName(), "4-band parametric filter");
    EXPECT_EQ(fManager->CompressorEffectName(), "Foo Lookahead Limiter");
    EXPECT_EQ(fManager->SelectedFreakEffect(), "Chorus1");

    struct Slot
    {
        std::string name;
        int slot;
    };
    // Names of the fixed buses map to their own slots; any other name, "Chorus" included, maps to
    // the extra effect's slot.
    const Slot slots[] = {
        {"Freeverb (Version 3)", EffectsApi::kReverbEffectSlot},
        {"TAP Stereo Echo", EffectsApi::kDelayEffectSlot},
        {"4-band parametric filter", EffectsApi::kEqEffectSlot},
        {"Foo Lookahead Limiter", EffectsApi::kCompressorEffectSlot},
        {"Chorus", EffectsApi::kFreakEffectSlot},
        {"anything else", EffectsApi::kFreakEffectSlot},
    };
    for (const Slot& slot : slots)
        EXPECT_EQ(fManager->EffectSlot(slot.name), slot.slot) << slot.name;

    const std::vector<std::string> names = fManager->EffectPlugins();
    for (const char* name : {"Freeverb (Version 3)", "TAP Stereo Echo", "Chorus", "Phaser", "MVC Moog Low Pass",
                             "MVC Moog High Pass", "TAP Chorus/Flanger", "TAP Reflector", "VyNil (Vinyl Effect)",
                             "Foo Lookahead Limiter", "Valve rectifier", "Disintegrator"})
        EXPECT_TRUE(Contains(names, name)) << name;
    // Only plug-ins with a table entry are offered, and the chorus is listed under its display
    // name, which DisplayNameToRealName turns back into the plug-in's name.
    EXPECT_FALSE(Contains(names, "Fast Lookahead limiter")) << "a plug-in of no table is not offered";
    EXPECT_FALSE(Contains(names, Effects::kChorusName)) << "shown under its own display name";
    EXPECT_EQ(fManager->DisplayNameToRealName("Chorus"), Effects::kChorusName);
    EXPECT_EQ(fManager->DisplayNameToRealName("Phaser"), "Phaser1 with LFO");
    // A name with no separate display name maps to itself.
    EXPECT_EQ(fManager->DisplayNameToRealName("TAP Reflector"), "TAP Reflector");
}

TEST_F(EffectManagerTest, SelectingTheExtraEffectRebuildsItsBusOnceAndKeepsItOnOrOff)
{
    const uint64_t start = fEffects->getBusStamp(2);
    // The bus holds the chorus, but the name reads "Chorus1": the first selection rebuilds.
    EXPECT_TRUE(fManager->SelectFreakEffect("Chorus"));
    const uint64_t chorus = fEffects->getBusStamp(2);
    EXPECT_NE(chorus, start);
    // Selecting the name already in place leaves the stamp unchanged, so the bus is not rebuilt.
    EXPECT_TRUE(fManager->SelectFreakEffect("Chorus"));
    EXPECT_EQ(fEffects->getBusStamp(2), chorus);

    fManager->EnableEffect(2, true);
    fManager->SelectFreakEffect("Phaser");
    // The bus was on before the switch, and the new plug-in comes up on in both instances.
    EXPECT_EQ(fEffects->getLadspaFX(2, 0)->getPluginLabel(), "Phaser1+LFO");
    EXPECT_TRUE(fManager->EffectEnabled(2));
    EXPECT_TRUE(fEffects->getLadspaFX(2, 1)->isEnabled());

    fManager->EnableEffect(2, false);
    fManager->SelectFreakEffect("TAP Chorus/Flanger");
    EXPECT_FALSE(fManager->EffectEnabled(2));
    // Selected while the bus is off, the new effect stays off and the bus has no second instance.
    EXPECT_EQ(fEffects->getLadspaFX(2, 1), nullptr);

    // A name no plug-in carries is recorded while the bus keeps its plug-in.
    LadspaFX* flanger = fEffects->getLadspaFX(2, 0);
    // The unknown name writes to stderr; the output is captured and thrown away to keep the test
    // log quiet.
    testing::internal::CaptureStderr();
    fManager->SelectFreakEffect("Nothing Like It");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fManager->SelectedFreakEffect(), "Nothing Like It");
    // The selection is recorded, but the bus still holds the flanger and its properties.
    EXPECT_EQ(fEffects->getLadspaFX(2, 0), flanger);
    EXPECT_FALSE(fManager->EffectPluginProperties(2).empty());
}

TEST_F(EffectManagerTest, EnablingSwitchesBothInstancesOfABus)
{
    EXPECT_FALSE(fManager->EffectEnabled(3));
    fManager->EnableEffect(3, true);
    EXPECT_TRUE(fManager->EffectEnabled(3));
    EXPECT_TRUE(fEffects->getLadspaFX(3, 0)->isEnabled());
    EXPECT_TRUE(fEffects->getLadspaFX(3, 1)->isEnabled());
    fManager->EnableEffect(3, false);
    EXPECT_FALSE(fEffects->getLadspaFX(3, 1)->isEnabled());
    // Slots out of range read as off, and EnableEffect on such a slot is a no-op.
    EXPECT_FALSE(fManager->EffectEnabled(-1));
    EXPECT_FALSE(fManager->EffectEnabled(5));
    fManager->EnableEffect(7, true);   // ignored
}

TEST_F(EffectManagerTest, EachBusOffersItsExposedPortsInPortOrder)
{
    struct Expected
    {
        int slot;
        std::vector<std::string> names;
    };
    const Expected buses[] = {
        {0, {"Size", "Damping", "Width"}},
        {1, {"Delay [ms]", "Feedback [%]"}},
        {2, {"delay", "Frequency", "Amplitude"}},
        {3, {"Freq 1", "Bandw 1", "Gain 1", "Freq 2", "Bandw 2", "Gain 2", "Freq 3", "Bandw 3", "Gain 3", "Freq 4",
             "Bandw 4", "Gain 4"}},
        {4, {"Input Gain"}},
    };
    for (const Expected& bus : buses)
        EXPECT_EQ(Names(fManager->EffectPluginProperties(bus.slot)), bus.names) << bus.slot;
    // Only the delay time is tempo-syncable on the delay bus; the feedback is not.
    EXPECT_TRUE(fManager->EffectPluginProperties(1)[0]->IsTempoSyncable());
    EXPECT_FALSE(fManager->EffectPluginProperties(1)[1]->IsTempoSyncable());
    // The list is kept, not rebuilt.
    EXPECT_EQ(fManager->EffectPluginProperties(1), fManager->EffectPluginProperties(1));
    // A slot with no bus gives an empty list.
    EXPECT_TRUE(fManager->EffectPluginProperties(9).empty());
}

TEST_F(EffectManagerTest, TheExtraEffectTablesChooseWhatIsOffered)
{
    struct Expected
    {
        const char* effect;
        std::vector<std::string> names;
    };
    const Expected effects[] = {
        {"TAP Reflector", {"Length"}},
        {"TAP Vibrato", {"Freq", "Depth"}},
        {"TAP Pitch Shifter", {"Semi Shift"}},
        {"Phaser", {"Frequency", "LFO Freq", "Modulation gain", "Feedback gain"}},
        {"TAP Chorus/Flanger", {"Frequency", "Depth", "Delay"}},
        {"Disintegrator", {"Probability", "Multiplier"}},
        {"MVC Moog High Pass", {"Input gain (dB)", "Frequency", "Output gain (dB)"}},
        {"Valve saturation", {"Level", "Character"}},
        {"Fast overdrive", {"Drive level"}},
    };
    for (const Expected& effect : effects)
    {
        fManager->SelectFreakEffect(effect.effect);
        // The same bus, 2, shows only the ports each effect's table exposes, in port order.
        EXPECT_EQ(Names(fManager->EffectPluginProperties(2)), effect.names) << effect.effect;
    }
    // Starting values come from the table, or from the hints where it says so.
    fManager->SelectFreakEffect("Phaser");
    LadspaFX* phaser = fEffects->getLadspaFX(2, 0);
    // Starting values are checked on the plug-in's ports directly, including ports that are not
    // exposed.
    for (D2Urod::LadspaControlPort* port : phaser->inputControlPorts)
    {
        if (port->sName == "Sections")
        {
            EXPECT_EQ(port->fControlValue, 25.0f);
        }
        if (port->sName == "Input gain (dB)")
        {
            EXPECT_FALSE(port->m_bExposed);
            EXPECT_EQ(port->fControlValue, 0.0f) << "\"(db)\" in the table does not match \"(dB)\"";
        }
    }
}

TEST_F(EffectManagerTest, TempoBroadcastsSyncTheSyncedProperties)
{
    AEffectProperty* delay = fManager->EffectPluginProperties(1).at(0);
    // With a sync argument of 2, the values below match 60000 / tempo / 2: at 120 BPM, 500 ms per
    // beat halved gives 250, and at 150 BPM, 400 halved gives 200.
    delay->EnableTempoSync(2);
    // The tempo reaches the property through a broadcast, with no direct call on the manager.
    ABroadcaster::BroadcastMessage(kMsgTempo, AEnvelope(new AFloatMessage(120.0f)));
    EXPECT_FLOAT_EQ(delay->GetValue(), 250.0f);
    ABroadcaster::BroadcastMessage(kMsgTempo, AEnvelope(new AFloatMessage(150.0f)));
    EXPECT_FLOAT_EQ(delay->GetValue(), 200.0f);

    // A tempo message carrying an int where a float is expected makes ListenerMessage throw.
    AListener::MessageInfo bad{kMsgTempo, AEnvelope(new AIntMessage(120))};
    EXPECT_THROW(fManager->ListenerMessage(bad), AImplementationException);
}

TEST(EffectManagerWithoutPluginsTest, MissingBusesAreEmptyAndOff)
{
    TestSupport::TempFolder nothing;
    // Both plug-in folders point at the same empty folder, so no plug-in is found.
    EffectsTest::PluginFolders folders(nothing.Path(), nothing.Path());
    testing::internal::CaptureStderr();
    // The engine sits in an optional so it is built only after stderr capture has begun, which
    // swallows what is written about the missing plug-ins.
    std::optional<EffectsTest::EffectsEngine> engine;
    engine.emplace();
    AEffectManager* manager = AEffectManager::GetInstance();
    testing::internal::GetCapturedStderr();

    EXPECT_TRUE(manager->EffectPlugins().empty());
    EXPECT_TRUE(manager->ReverbEffectName().empty());
    // An empty name matches the first missing bus.
    EXPECT_EQ(manager->EffectSlot(""), EffectsApi::kReverbEffectSlot);
    // Every slot refuses to turn on and offers no properties when it has no plug-in.
    for (int slot = 0; slot < EffectsApi::kEffectSlotCount; ++slot)
    {
        manager->EnableEffect(slot, true);
        EXPECT_FALSE(manager->EffectEnabled(slot));
        EXPECT_TRUE(manager->EffectPluginProperties(slot).empty());
    }
    // With no plug-ins, selecting the extra effect still returns true and records the name.
    EXPECT_TRUE(manager->SelectFreakEffect("Phaser"));
    EXPECT_EQ(manager->SelectedFreakEffect(), "Phaser");
    // A tempo broadcast with no properties to sync must complete without throwing.
    ABroadcaster::BroadcastMessage(kMsgTempo, AEnvelope(new AFloatMessage(120.0f)));
}
