// The five buses built from the plug-ins installed on this machine.
#include "EffectsTestSupport.h"
#include "TempHome.h"

#include "engine/effects/AEffectManager.h"
#include "engine/effects/AEffectProperty.h"
#include "engine/effects/Effects.h"
#include "engine/effects/LadspaControlPort.h"
#include "engine/effects/LadspaFX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

using D2Urod::Effects;
using D2Urod::LadspaControlPort;
using D2Urod::LadspaFX;
using D2Urod::LadspaFXInfo;
using EffectsApi::AEffectManager;
using EffectsTest::EffectsEngine;
using EffectsTest::PluginFolders;

namespace
{
    // Returns the first input control port of the instance whose name matches exactly, or null for
    // a missing instance or name, so tests can pass the result of getLadspaFX straight in.
    LadspaControlPort* Port(LadspaFX* fx, const std::string& name)
    {
        if (fx == nullptr)
            return nullptr;
        for (LadspaControlPort* port : fx->inputControlPorts)
        {
            if (port->sName == name)
                return port;
        }
        return nullptr;
    }

    // Walks the effects' plug-in list and returns the first entry with this label, or null when
    // nothing installed carries it.
    const LadspaFXInfo* Listed(const std::string& label)
    {
        for (const LadspaFXInfo& info : Effects::getInstance()->getPluginList())
        {
            if (info.m_sLabel == label)
                return &info;
        }
        return nullptr;
    }

    // The first frame at or after `from` whose magnitude exceeds the level.
    std::optional<size_t> FirstAbove(const std::vector<float>& signal, size_t from, float level)
    {
        for (size_t i = from; i < signal.size(); ++i)
        {
            // Strictly above the level, so a sample exactly at it does not count.
            if (std::fabs(signal[i]) > level)
                return i;
        }
        return std::nullopt;
    }
}

TEST(EffectBusesTest, EveryLabelTheBusTablesNameResolvesHere)
{
    PluginFolders folders;
    // Every label the bus tables name must be listed on this machine and must load at 44.1 kHz
    // with a plug-in handle; a missing one means the packages named in the README are not
    // installed.
    const char* const labels[] = {
        Effects::kReverbName, Effects::kEchoName, Effects::kEqName, Effects::kCompressorName,
        Effects::kReverseEchoName, Effects::kVibratoName, Effects::kPitchName, Effects::kLowPassFilterName,
        Effects::kHighPassFilterName, Effects::kDisintegratorName, Effects::kChorusLabel, Effects::kPhaserName,
        Effects::kFlangerName, Effects::kMoogLowPassName, Effects::kMoogHighPassName, Effects::kVinylName,
        Effects::kOverdriveName, Effects::kValveName, Effects::kFoldoverName, Effects::kValveRectName,
    };
    for (const char* label : labels)
    {
        SCOPED_TRACE(label);
        const LadspaFXInfo* info = Listed(label);
        ASSERT_NE(info, nullptr) << "install the README's packages";
        std::unique_ptr<LadspaFX> fx(LadspaFX::load(info->m_sFilename, info->m_sLabel, 44100));
        EXPECT_NE(fx, nullptr);
        EXPECT_NE(fx->getLadspaHandle(), nullptr);
    }
    ASSERT_NE(Listed(Effects::kChorusLabel), nullptr);
    // The chorus is listed under its label but must report the name the tables use for it.
    EXPECT_EQ(Listed(Effects::kChorusLabel)->m_sName, Effects::kChorusName);
    // lexically_normal folds the ".." so the paths compare as paths, not as text: the compressor
    // must come from the library folder beside the staged program.
    const std::filesystem::path expected = EffectsTest::StageProgramFolder() + "/../lib/tandor/ladspa/foo_limiter.so";
    EXPECT_EQ(std::filesystem::path(Listed(Effects::kCompressorName)->m_sFilename), expected.lexically_normal())
        << "our own limiter is found beside the program";
}

// Members are built in declaration order: the plug-in folders exist before the engine is made at
// 48 kHz with 512-frame blocks, and Effects is fetched only once the engine exists.
class BusesAt48k : public ::testing::Test
{
protected:
    PluginFolders fFolders;
    EffectsEngine fEngine{48000, 512};
    Effects* fEffects = Effects::getInstance();
};

TEST_F(BusesAt48k, EachBusHoldsItsPluginAtTheEnginesRateDisabled)
{
    struct Expected
    {
        int bus;
        const char* label;
        bool pair;
        bool runAdding;
    };
    // pair says whether the bus has a second instance for the right channel; runAdding is the
    // processing mode every instance of that bus is expected to use.
    const Expected buses[] = {
        {0, "freeverb3", false, false},
        {1, "tap_stereo_echo", false, true},
        {2, "Chorus1", true, true},
        {3, "Parametric1", true, false},
        {4, "foo_limiter", false, false},
    };
    for (const Expected& expected : buses)
    {
        SCOPED_TRACE(expected.label);
        LadspaFX* left = fEffects->getLadspaFX(expected.bus, 0);
        LadspaFX* right = fEffects->getLadspaFX(expected.bus, 1);
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->getPluginLabel(), expected.label);
        EXPECT_EQ(right != nullptr, expected.pair);
        // Each instance, the right one too, must run at the engine's 48 kHz, be active but
        // disabled, and be at full volume.
        for (LadspaFX* fx : {left, right})
        {
            if (fx == nullptr)
                continue;
            EXPECT_EQ(fx->getSampleRate(), 48000);
            EXPECT_FALSE(fx->isEnabled());
            EXPECT_TRUE(fx->isActive());
            EXPECT_EQ(fx->getVolume(), 1.0f);
            EXPECT_EQ(fx->IsUsingRunAdding(), expected.runAdding);
        }
    }
}

TEST_F(BusesAt48k, PortTablesNameValueAndExposeThePorts)
{
    struct Row
    {
        int bus;
        const char* name;
        float value;
        bool exposed;
        bool syncable;
    };
    // value is what the bus table sets, exposed whether the port is offered as a property, and
    // syncable whether it can follow the tempo.
    const Row rows[] = {
        {0, "Size", 0.5f, true, false},
        {0, "Damping", 0.5f, true, false},
        {0, "Wet Level", 1.0f, false, false},
        {0, "Dry Level", 0.0f, false, false},
        {1, "Delay [ms]", 500.0f, true, true},
        {1, "Feedback [%]", 50.0f, true, false},
        {1, "Dry Level [dB]", -70.0f, false, false},
        {2, "delay", 5.0f, true, false},
        {2, "Frequency", 0.25f, true, true},
        {2, "Mod Frequency 2 (Hz)", 0.0f, false, false},   // not in the table: hint value, hidden
        {3, "Filter", 1.0f, false, false},
        {3, "Freq 1", 100.0f, true, false},
        {3, "Bandw 1", 0.5f, true, false},
        {3, "Gain 2", -15.0f, true, false},
        {3, "Gain 3", 15.0f, true, false},
        {4, "Input Gain", 8.0f, true, false},
        {4, "Max level (dB)", -1.0f, false, false},
        {4, "Release time (s)", 0.3f, false, false},
        {4, "Linear/log release", 0.75f, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        LadspaControlPort* port = Port(fEffects->getLadspaFX(row.bus, 0), row.name);
        ASSERT_NE(port, nullptr);
        EXPECT_FLOAT_EQ(port->fControlValue, row.value);
        EXPECT_EQ(port->m_bExposed, row.exposed);
        EXPECT_EQ(port->m_bTempoSyncable, row.syncable);
    }
    // The echo's delay syncs as a length in milliseconds and the chorus frequency as a rate in
    // hertz.
    EXPECT_EQ(Port(fEffects->getLadspaFX(1, 0), "Delay [ms]")->m_nSyncUnit, LadspaControlPort::kSyncMilliseconds);
    EXPECT_EQ(Port(fEffects->getLadspaFX(2, 0), "Frequency")->m_nSyncUnit, LadspaControlPort::kSyncHertz);
    // Both instances of a one-channel bus get the table.
    EXPECT_FLOAT_EQ(Port(fEffects->getLadspaFX(3, 1), "Gain 2")->fControlValue, -15.0f);
}

TEST_F(BusesAt48k, TheRightEchoFollowsTheLeftDelayAtTheEnginesRate)
{
    LadspaFX* echo = fEffects->getLadspaFX(1, 0);
    ASSERT_NE(echo, nullptr);
    // A 10 ms delay with feedback 0 gives one echo only, so the first sound after the impulse is
    // that echo.
    Port(echo, "Delay [ms]")->fControlValue = 10.0f;
    Port(echo, "Feedback [%]")->fControlValue = 0.0f;
    Port(echo, "Dry Level [dB]")->fControlValue = -70.0f;
    echo->setEnabled(true);
    fEngine.UseInput();

    std::vector<float> inL(4096, 0.0f), inR(4096, 0.0f), outL, outR;
    // A single impulse at frame 1000 on both inputs.
    inL[1000] = inR[1000] = 0.5f;
    fEngine.Render(inL, inR, outL, outR);
    // The dry impulse, then its echo 10 ms (480 frames at 48 kHz, where 44.1 kHz would give
    // 441) later on both sides.
    for (const std::vector<float>* out : {&outL, &outR})
    {
        const auto dry = FirstAbove(*out, 0, 0.01f);
        ASSERT_TRUE(dry.has_value());
        EXPECT_EQ(*dry, 1000u);
        // Searching from ten frames past the dry impulse skips it; 10 ms is 480 frames at 48 kHz,
        // and one frame of slack is allowed.
        const auto echoFrame = FirstAbove(*out, *dry + 10, 0.01f);
        ASSERT_TRUE(echoFrame.has_value());
        EXPECT_NEAR(static_cast<double>(*echoFrame), 1480.0, 1.0);
    }
}

TEST_F(BusesAt48k, TheRightInstanceOfAMonoBusReadsTheLeftControls)
{
    LadspaFX* left = fEffects->getLadspaFX(3, 0);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(fEffects->getLadspaFX(3, 1), nullptr);
    // Only the left instance's value is changed: both channels follow it.
    Port(left, "Gain 1")->fControlValue = 15.0f;
    // With gains 2 and 3 at 0 dB, only band 1, set to 100 Hz by the table, boosts anything.
    Port(left, "Gain 2")->fControlValue = 0.0f;
    Port(left, "Gain 3")->fControlValue = 0.0f;
    // Enabling bus 3 through the manager must enable the right instance as well.
    AEffectManager::GetInstance()->EnableEffect(3, true);
    EXPECT_TRUE(fEffects->getLadspaFX(3, 1)->isEnabled());
    fEngine.UseInput(0.0f);

    // A 100 Hz tone of 9600 frames, 0.2 s at 48 kHz; +15 dB is about 5.6 times the amplitude, well
    // over the factor of 2 checked below.
    const std::vector<float> tone = EffectsTest::TestSignal(9600, 48000, 100.0, 0.05f, 1);
    std::vector<float> outL, outR;
    fEngine.Render(tone, tone, outL, outR);
    float peakL = 0.0f, peakIn = 0.0f;
    // The first 4800 frames, 0.1 s, are skipped while the filters settle; after that both channels
    // must match within 1e-6, showing that the right instance follows the left one's gains.
    for (size_t i = 4800; i < tone.size(); ++i)
    {
        ASSERT_NEAR(outL[i], outR[i], 1e-6f) << i;
        peakL = std::max(peakL, std::fabs(outL[i]));
        peakIn = std::max(peakIn, std::fabs(tone[i]));
    }
    EXPECT_GT(peakL, 2.0f * peakIn) << "the boost at 100 Hz is heard";
}

TEST_F(BusesAt48k, MovingToAnotherRateKeepsInstancesAndControls)
{
    AEffectManager* manager = AEffectManager::GetInstance();
    // Bus 1 offers two properties, its exposed delay and feedback ports; the first is set to 10
    // before the rate changes.
    const std::vector<EffectsApi::AEffectProperty*> before = manager->EffectPluginProperties(1);
    ASSERT_EQ(before.size(), 2u);
    before[0]->SetValue(10.0f);
    LadspaFX* echo = fEffects->getLadspaFX(1, 0);
    const uint64_t stamp = fEffects->getBusStamp(1);

    fEffects->SetSampleRate(96000);
    EXPECT_EQ(fEffects->GetSampleRate(), 96000u);
    // Every instance on every bus, left and right, must now run at 96 kHz.
    for (int bus = 0; bus < Effects::kBusCount; ++bus)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            if (LadspaFX* fx = fEffects->getLadspaFX(bus, channel))
            {
                EXPECT_EQ(fx->getSampleRate(), 96000) << bus;
            }
        }
    }
    // The same instance pointer, the same bus stamp and the same property pointers show the rate
    // was changed in place, so the pointers held through the manager stay valid and the 10 set
    // earlier remains.
    EXPECT_EQ(fEffects->getLadspaFX(1, 0), echo);
    EXPECT_EQ(fEffects->getBusStamp(1), stamp);
    EXPECT_EQ(manager->EffectPluginProperties(1), before) << "the properties stay valid";
    EXPECT_EQ(before[0]->GetValue(), 10.0f);
}

TEST(EffectBusesMissingTest, AMissingLabelLeavesItsBusPassingTheDrySignalWithOneWarning)
{
    // The system's plug-ins only: no foo_limiter.
    TestSupport::TempFolder emptyProgram;
    // An empty temporary program folder hides foo_limiter, leaving only the system's plug-ins.
    PluginFolders folders(emptyProgram.Path(), std::string("/usr/lib/ladspa"));
    // Stderr is captured over both the engine's construction and an explicit compressor setup, so
    // the warning must appear once across the two.
    testing::internal::CaptureStderr();
    std::optional<EffectsEngine> engine;
    engine.emplace(44100, 512);
    Effects::setupCompressor();
    const std::string errors = testing::internal::GetCapturedStderr();

    const std::string warning = "no installed plug-in has the label \"foo_limiter\"";
    const size_t first = errors.find(warning);
    ASSERT_NE(first, std::string::npos) << errors;
    // A second search starting past the first match must find nothing.
    EXPECT_EQ(errors.find(warning, first + 1), std::string::npos) << "warned once only";
    EXPECT_NE(errors.find("compressor bus"), std::string::npos);

    Effects* effects = Effects::getInstance();
    // The compressor bus, 4, stays empty while bus 0 is built, and the manager offers no name and
    // no properties for it.
    EXPECT_EQ(effects->getLadspaFX(4, 0), nullptr);
    EXPECT_NE(effects->getLadspaFX(0, 0), nullptr) << "the other buses are built";
    AEffectManager* manager = AEffectManager::GetInstance();
    EXPECT_TRUE(manager->CompressorEffectName().empty());
    EXPECT_TRUE(manager->EffectPluginProperties(4).empty());

    engine->UseInput(0.0f);
    const std::vector<float> signal = EffectsTest::TestSignal(4096, 44100, 440.0, 0.9f, 5);
    std::vector<float> dryL, dryR, outL, outR;
    // A render with bus 4 still off gives the dry reference.
    engine->Render(signal, signal, dryL, dryR);
    // Enabling the empty bus is refused, and the second render must match the first sample for
    // sample.
    manager->EnableEffect(4, true);
    EXPECT_FALSE(manager->EffectEnabled(4));
    engine->Render(signal, signal, outL, outR);
    EXPECT_EQ(outL, dryL);
    EXPECT_EQ(outR, dryR);
    // The signal's amplitude is 0.9, so a peak above 0.3 shows that the two matching renders are
    // not both silent.
    EXPECT_GT(*std::max_element(outL.begin(), outL.end()), 0.3f) << "the sound passes";
}

TEST_F(BusesAt48k, AStereoExtraEffectReplacingAMonoOneLeavesTheRightSlotEmpty)
{
    // Bus 2 starts as a mono pair with two instances.
    ASSERT_NE(fEffects->getLadspaFX(2, 1), nullptr);
    // The stereo flanger covers both channels with one instance, so slot 1 must be emptied rather
    // than keep the old chorus.
    Effects::setupFreak("TAP Chorus/Flanger");
    LadspaFX* flanger = fEffects->getLadspaFX(2, 0);
    ASSERT_NE(flanger, nullptr);
    EXPECT_EQ(flanger->getPluginLabel(), "tap_chorusflanger");
    EXPECT_EQ(fEffects->getLadspaFX(2, 1), nullptr);
    EXPECT_TRUE(flanger->isActive());

    // An unknown name keeps what the bus has.
    Effects::setupFreak("No Such Effect");
    EXPECT_EQ(fEffects->getLadspaFX(2, 0), flanger);
}

TEST_F(BusesAt48k, LinkingABusWithOneInstanceOnlyLeavesTheSecondSlotEmpty)
{
    LadspaFX* reverb = fEffects->getLadspaFX(0, 0);
    // Bus 0 holds only its left reverb; linking must keep that instance and must not fill the
    // right slot.
    Effects::linkMonoEffects(0);
    EXPECT_EQ(fEffects->getLadspaFX(0, 0), reverb);
    EXPECT_EQ(fEffects->getLadspaFX(0, 1), nullptr);
}

TEST(EffectBusesModulationTest, AFilterWithModulationInputsRunsWithThemSilent)
{
    PluginFolders folders;
    const LadspaFXInfo* info = Listed(Effects::kMoogLowPassName);
    ASSERT_NE(info, nullptr);
    // One audio output, plus three modulation inputs beside the audio input.
    EXPECT_EQ(info->m_nOAPorts, 1);
    EXPECT_EQ(info->modulationInputs(), 3);

    const std::vector<float> in = EffectsTest::TestSignal(4096, 44100, 220.0, 0.3f, 2);
    // Runs the filter with the given right-hand buffer, which must reach no input.
    auto filter = [&](float right) {
        // Each call loads a fresh instance, so the two runs share no filter state.
        std::unique_ptr<LadspaFX> fx(LadspaFX::load(info->m_sFilename, info->m_sLabel, 44100));
        EXPECT_EQ(fx->getModulationInputCount(), 3);
        // The filter works in place on buffer; the right-hand buffer holds the constant under
        // test, and the second output goes to ignored.
        std::vector<float> buffer = in, rightBuffer(in.size(), right), ignored(in.size(), 0.0f);
        // Ports are connected before activate and then moved to each 512-frame block; 4096 frames
        // is eight blocks, so no block is partial.
        fx->connectAudioPorts(buffer.data(), rightBuffer.data(), buffer.data(), ignored.data());
        fx->activate();
        for (size_t start = 0; start < buffer.size(); start += 512)
        {
            fx->connectAudioPorts(buffer.data() + start, rightBuffer.data() + start, buffer.data() + start,
                                  ignored.data() + start);
            fx->processFX(512);
        }
        return buffer;
    };
    const std::vector<float> quiet = filter(0.0f);
    // A constant 50 on the right gives the same output as silence, so that buffer reaches none of
    // the modulation inputs.
    EXPECT_EQ(filter(50.0f), quiet);
    float peak = 0.0f;
    for (float sample : quiet)
    {
        // Every sample must be finite and the peak above 0.01, so silent modulation inputs do not
        // stop the sound.
        ASSERT_TRUE(std::isfinite(sample));
        peak = std::max(peak, std::fabs(sample));
    }
    EXPECT_GT(peak, 0.01f) << "the filter passes sound";
}
