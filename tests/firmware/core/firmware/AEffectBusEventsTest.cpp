// Effect buses in the modes: an effect key switches its bus on the effect manager, which keeps
// the on/off state, or opens the bus's effects mode; the buses run the plug-ins installed here.

#include "EffectBusSupport.h"
#include "MessageCounter.h"
#include "ModeTestSupport.h"

#include "firmware/modes/effects/AEffectsModeController.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

using namespace ModeTest;
using EffectsApi::AEffectManager;

namespace
{
    // The slot of the bus's first effect.
    int FirstSlot(const std::string& bus)
    {
        const std::string names = AEffectsModeController::EffectBusToEffectNames(bus);
        return EffectBuses::Manager().EffectSlot(names.substr(0, names.find(',')));
    }

    bool SlotOn(int slot)
    {
        return EffectBuses::Manager().EffectEnabled(slot);
    }

    void SwitchOff(int slot)
    {
        EffectBuses::Manager().EnableEffect(slot, false);
    }

    class AEffectBusEvents : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            CloseEverything();
            for (int slot = 0; slot < EffectsApi::kEffectSlotCount; ++slot)
                SwitchOff(slot);
        }
        void TearDown() override { CloseEverything(); }

        EffectBuses fBuses;
    };
}

TEST_F(AEffectBusEvents, EachBusNamesItsEffects)
{
    AEffectManager& manager = EffectBuses::Manager();
    EXPECT_EQ(manager.DelayEffectName(), AEffectsModeController::EffectBusToEffectNames("delay"));
    EXPECT_EQ(manager.ReverbEffectName(), AEffectsModeController::EffectBusToEffectNames("reverb"));
    EXPECT_EQ(manager.SelectedFreakEffect(), AEffectsModeController::EffectBusToEffectNames("freak"));
    EXPECT_EQ(manager.CompressorEffectName() + "," + manager.EqEffectName(),
              AEffectsModeController::EffectBusToEffectNames("compEq"));
    EXPECT_EQ("", AEffectsModeController::EffectBusToEffectNames("Freak"));
    EXPECT_EQ(EffectsApi::kDelayEffectSlot, FirstSlot("delay"));
    EXPECT_EQ(EffectsApi::kReverbEffectSlot, FirstSlot("reverb"));
    EXPECT_EQ(EffectsApi::kFreakEffectSlot, FirstSlot("freak"));
    EXPECT_EQ(EffectsApi::kCompressorEffectSlot, FirstSlot("compEq"));
}

TEST_F(AEffectBusEvents, ATogglePassesThroughTheEffectManagerAndIsAnnounced)
{
    for (const char* bus : {"delay", "reverb", "freak", "compEq"})
    {
        SCOPED_TRACE(bus);
        const int slot = FirstSlot(bus);
        TestSupport::MessageCounter toggled(kMsgEffectBusToggled);
        AEffectsModeController::ToggleEffectBus(bus);
        EXPECT_TRUE(SlotOn(slot));
        EXPECT_TRUE(AEffectsModeController::IsBusEnabled(bus));
        EXPECT_EQ(1, toggled.fCount.load());
        // The state is the effect manager's: switched off there, the bus reads off.
        SwitchOff(slot);
        EXPECT_FALSE(AEffectsModeController::IsBusEnabled(bus));
    }
}

TEST_F(AEffectBusEvents, CompEqFlipsItsCompressorAndItsEqEachOnItsOwn)
{
    EffectBuses::Manager().EnableEffect(EffectsApi::kCompressorEffectSlot, true);
    AEffectsModeController::ToggleEffectBus("compEq");
    EXPECT_FALSE(SlotOn(EffectsApi::kCompressorEffectSlot));
    EXPECT_TRUE(SlotOn(EffectsApi::kEqEffectSlot));
    EXPECT_FALSE(AEffectsModeController::IsBusEnabled("compEq")); // the compressor's state
}

TEST_F(AEffectBusEvents, AnUnknownBusSwitchesNothing)
{
    AEffectsModeController::ToggleEffectBus("Delay");
    AEffectsModeController::ToggleEffectBus("");
    for (int slot = 0; slot < EffectsApi::kEffectSlotCount; ++slot)
        EXPECT_FALSE(SlotOn(slot)) << slot;
    EXPECT_FALSE(AEffectsModeController::IsBusEnabled("Delay"));
}

TEST_F(AEffectBusEvents, AnEffectKeyAloneTogglesItsBusWithEditItOpensItsMode)
{
    Dispatch(Event(PatternMode));
    Dispatch(EffectKey("reverb", kNoModifiers));
    EXPECT_TRUE(SlotOn(EffectsApi::kReverbEffectSlot));
    EXPECT_EQ(std::vector<AModeController::MajorMode>({AModeController::Pattern}), Chain());
    // A held modifier other than edit: neither.
    Dispatch(EffectKey("reverb", kShiftKeyPressed));
    EXPECT_TRUE(SlotOn(EffectsApi::kReverbEffectSlot));
    EXPECT_EQ(std::vector<AModeController::MajorMode>({AModeController::Pattern}), Chain());
    // With edit the bus's mode opens and the bus stays as it is.
    Dispatch(EffectKey("reverb"));
    EXPECT_TRUE(SlotOn(EffectsApi::kReverbEffectSlot));
    EXPECT_EQ(std::vector<AModeController::MajorMode>({AModeController::Pattern, AModeController::ReverbBus}),
              Chain());
    // Inside it another bus key alone still switches that bus.
    Dispatch(EffectKey("delay", kNoModifiers));
    EXPECT_TRUE(SlotOn(EffectsApi::kDelayEffectSlot));
    EXPECT_EQ(AModeController::ReverbBus, Firmware().Mode());
}

TEST_F(AEffectBusEvents, TheSettingsNodeKeepsEachBusOnOrOff)
{
    Firmware().SetEffectPresetFile("delay", AHardwareFile("effects/slapback.tnep", AFilesystem::kInvalidFilesystem));
    Firmware().SetEffectPresetFile("compEq", AHardwareFile("effects/loud.tnep", AFilesystem::kInvalidFilesystem));
    AEffectsModeController::ToggleEffectBus("compEq");
    TiXmlElement node(AFirmware::kPersistentSettingsNode);
    Firmware().WritePersistentSettings(node);

    // The buses change; reading the node puts them back as saved (the preset files are gone).
    AEffectsModeController::ToggleEffectBus("delay");
    SwitchOff(EffectsApi::kCompressorEffectSlot);
    Firmware().ReadPersistentSettings(node);
    EXPECT_FALSE(AEffectsModeController::IsBusEnabled("delay"));
    EXPECT_TRUE(AEffectsModeController::IsBusEnabled("compEq"));
    Firmware().SetEffectPresetFile("delay", AHardwareFile());
    Firmware().SetEffectPresetFile("compEq", AHardwareFile());
}
