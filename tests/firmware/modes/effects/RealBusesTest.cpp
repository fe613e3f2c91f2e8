// Effect presets on the real buses: the plug-ins installed here and the limiter the build
// stages, in an engine rendering offline. Each bus's blank preset puts its values into the
// running plug-ins, and switching the bus changes what is heard.

#include "../../../engine/effects/EffectsTestSupport.h"

#include "engine/effects/AEffectManager.h"
#include "engine/effects/AEffectProperty.h"
#include "firmware/modes/effects/AEffectPreset.h"
#include "firmware/modes/effects/AEffectPresetFile.h"
#include "firmware/modes/effects/AEffectPresetPropertyHandler.h"
#include "firmware/modes/effects/AEffectsModeController.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // One row per checked port: the bus whose blank preset is read, the plug-in running on that
    // bus, one of its control ports, and the value the blank preset must give that port.
    struct BusCase
    {
        const char* bus;
        const char* effect;
        const char* port;
        float value;
    };

    // The compEq bus has two rows, one for the limiter and one for the filter, so both of its
    // plug-ins are checked. Each row reads the bus's blank preset anew.
    const BusCase kBuses[] = {{"delay", "TAP Stereo Echo", "Delay [ms]", 500.0f},
                              {"reverb", "Freeverb (Version 3)", "Size", 0.654171f},
                              {"freak", "TAP Vibrato", "Freq", 10.0f},
                              {"compEq", "Foo Lookahead Limiter", "Input Gain", 8.0f},
                              {"compEq", "4-band parametric filter", "Gain 2", -15.0f}};

    // The preset read from the bus's blank.
    std::unique_ptr<AEffectPreset> BlankPreset(const std::string& bus)
    {
        TiXmlDocument document;
        document.Parse(AEffectPresetFile::BlankPreset(bus).c_str());
        // A blank that fails to parse leaves no root element. Returning null lets the test's
        // ASSERT_NE stop on that bus.
        if (document.RootElement() == nullptr)
            return nullptr;
        auto preset = std::make_unique<AEffectPreset>(*document.RootElement());
        preset->SetEffectBusName(bus);
        return preset;
    }

    // The live value of the preset's handler for the port of that effect.
    float HandlerValue(const AEffectPreset& preset, const std::string& effect, const std::string& port, bool& found)
    {
        // The found flag tells a missing port apart from a port whose value is 0, since both
        // return 0.0f.
        found = false;
        for (auto handler = preset.EffectPropertiesBegin(effect); handler != preset.EffectPropertiesEnd(effect); ++handler)
        {
            // The handler's name is compared with the port name, and the first match wins.
            if (port == (*handler)->fName)
            {
                found = true;
                return (*handler)->Value();
            }
        }
        return 0.0f;
    }

    // This is the root-mean-square difference over the length of a, so b must be at least as long.
    // For example, a constant difference of 0.5 gives sqrt(0.25) = 0.5. An empty a gives 0/0, so
    // the result is NaN and the test's EXPECT_GT fails.
    double Difference(const std::vector<float>& a, const std::vector<float>& b)
    {
        double sum = 0.0;
        // The float difference is multiplied by a double copy of itself, so the square and the sum
        // are kept in double.
        for (size_t i = 0; i < a.size(); ++i)
            sum += (a[i] - b[i]) * static_cast<double>(a[i] - b[i]);
        return std::sqrt(sum / static_cast<double>(a.size()));
    }

    TEST(RealEffectBuses, BlankPresetsSetThePluginsAndTheToggleChangesTheSound)
    {
        constexpr unsigned kRate = 44100;
        EffectsTest::PluginFolders folders;
        EffectsTest::EffectsEngine engine(kRate, 512);
        engine.UseInput(1.0f);
        const std::vector<float> input = EffectsTest::TestSignal(kRate, kRate, 220.0, 0.5f, 7);

        for (const BusCase& c : kBuses)
        {
            std::unique_ptr<AEffectPreset> preset = BlankPreset(c.bus);
            ASSERT_NE(nullptr, preset) << c.bus;
            EXPECT_GT(preset->PropertiesSize(), 0) << c.bus;
            bool found = false;
            const float value = HandlerValue(*preset, c.effect, c.port, found);
            ASSERT_TRUE(found) << c.bus << ": no port " << c.port << " on " << c.effect;
            EXPECT_NEAR(c.value, value, 1e-4) << c.bus << " " << c.port;
            if (std::string(c.bus) == "freak")
            {
                EXPECT_EQ("TAP Vibrato", EffectsApi::AEffectManager::GetInstance()->SelectedFreakEffect());
            }

            // The bus is toggled only when it is off, so the render that follows is always taken
            // with the bus on, whatever state the earlier row left.
            if (!AEffectsModeController::IsBusEnabled(c.bus))
                AEffectsModeController::ToggleEffectBus(c.bus);
            ASSERT_TRUE(AEffectsModeController::IsBusEnabled(c.bus)) << c.bus;
            std::vector<float> onL, onR, offL, offR;
            engine.Render(input, input, onL, onR);
            AEffectsModeController::ToggleEffectBus(c.bus);
            EXPECT_FALSE(AEffectsModeController::IsBusEnabled(c.bus)) << c.bus;
            engine.Render(input, input, offL, offR);
            // Both channels' differences are added, so a bus that changes only one side still
            // passes.
            EXPECT_GT(Difference(onL, offL) + Difference(onR, offR), 1e-3) << c.bus << " sounds the same on and off";
            // Destroying the preset leaves the values in the plug-ins.
            preset.reset();
            bool stillThere = false;
            // The slot is found from the effect name, and the plug-in's own properties are read,
            // not the preset's handlers. This way the check sees what stays after the preset is
            // gone.
            for (EffectsApi::AEffectProperty* property : EffectsApi::AEffectManager::GetInstance()->EffectPluginProperties(
                     EffectsApi::AEffectManager::GetInstance()->EffectSlot(c.effect)))
            {
                if (property->GetName() == c.port)
                {
                    stillThere = true;
                    EXPECT_NEAR(c.value, property->GetValue(), 1e-4) << c.bus;
                }
            }
            // This fails when the slot's plug-in has no property with that name at all.
            EXPECT_TRUE(stillThere) << c.bus;
        }
    }
}
