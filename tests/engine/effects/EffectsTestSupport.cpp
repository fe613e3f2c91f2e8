/*
 * Provides the effects tests' helpers: build-time folder and library paths, a scoped change of
 * where the plug-in scan looks, an engine run by the host-driven plug-in driver, and a noisy sine
 * generator. PluginFolders saves LADSPA_PATH, drops the effect manager, the effects and the
 * preferences, then sets the program folder and the variable; its destructor drops them again and
 * puts the old folder setting and variable back. EffectsEngine picks the driver and writes rate
 * and buffer size into the preferences before it makes the engine. Render then pushes the input
 * through the engine's PluginDrive one block at a time.
 */
#include "EffectsTestSupport.h"

#include "EngineFixture.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/effects/AEffectManager.h"
#include "engine/effects/Effects.h"
#include "engine/model/Song.h"
#include "engine/prefs/Preferences.h"
#include "engine/sampler/Sampler.h"
#include "platform/PlatformPaths.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace EffectsTest
{
std::string StageProgramFolder()
{
    return TANDOR_STAGE_BIN_DIR;
}

std::string TestPluginPath()
{
    return TANDOR_TEST_PLUGIN;
}

TestPluginCounters* LoadedPluginCounters(const std::string& path)
{
    // RTLD_NOLOAD only returns a handle for a library that is already loaded, so this never loads
    // one; the result is null until something else has opened the library.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    return handle != nullptr ? static_cast<TestPluginCounters*>(dlsym(handle, "gTestPluginCounters")) : nullptr;
}

void ForgetEffects()
{
    EffectsApi::AEffectManager::DeleteInstance();
    D2Urod::Effects::deleteInstance();
    delete D2Urod::Preferences::getInstance();
}

PluginFolders::PluginFolders(const std::string& programFolder, std::optional<std::string> ladspaPath)
{
    // The old value is saved before anything changes, and stays empty when the variable was unset,
    // so the destructor unsets it rather than setting an empty value.
    if (const char* path = std::getenv("LADSPA_PATH"))
        fOldPath = path;
    ForgetEffects();
    Platform::SetProgramFolder(programFolder);
    // Without `ladspaPath` the variable is removed, so the scan sees only the program folder's
    // defaults.
    if (ladspaPath)
        setenv("LADSPA_PATH", ladspaPath->c_str(), 1);
    else
        unsetenv("LADSPA_PATH");
}

PluginFolders::~PluginFolders()
{
    ForgetEffects();
    Platform::SetProgramFolder("");
    if (fOldPath)
        setenv("LADSPA_PATH", fOldPath->c_str(), 1);
    else
        unsetenv("LADSPA_PATH");
}

EffectsEngine::EffectsEngine(unsigned sampleRate, unsigned bufferSize)
{
    // The driver must be chosen before get_instance makes the engine.
    EngineTest::UseDriver("APluginDriver");
    D2Urod::Preferences* preferences = D2Urod::Preferences::getInstance();
    preferences->m_nSampleRate = static_cast<int>(sampleRate);
    preferences->m_nBufferSize = static_cast<int>(bufferSize);
    fEngine = D2Urod::Vozozuzu::get_instance();
    fEngine->setSong(EngineTest::NewSong());
    EngineTest::TakeEvents();
}

EffectsEngine::~EffectsEngine()
{
    EffectsApi::AEffectManager::DeleteInstance();
    D2Urod::Vozozuzu::delete_instance();
    EngineTest::TakeEvents();
}

void EffectsEngine::UseInput(float sendLevel)
{
    D2Urod::Sampler* sampler = D2Urod::AudioEngine::get_instance()->get_sampler();
    sampler->EnableExternalInput(true);
    // Buses 0, 1 and 2 each get the same send level.
    for (int bus = 0; bus < 3; ++bus)
        sampler->SetInputFxSend(bus, sendLevel);
}

void EffectsEngine::Render(const std::vector<float>& inL, const std::vector<float>& inR, std::vector<float>& outL,
                           std::vector<float>& outR, unsigned block)
{
    // The outputs take the length of `inL`; `inR` must be at least as long, since it is read at
    // the same offsets.
    outL.assign(inL.size(), 0.0f);
    outR.assign(inL.size(), 0.0f);
    for (size_t start = 0; start < inL.size(); start += block)
    {
        // The last block takes what is left: 1000 frames in blocks of 512 run as 512 and then 488.
        // `block` must be above zero, or `start` never advances.
        const auto frames = static_cast<unsigned long>(std::min<size_t>(block, inL.size() - start));
        const float* inputs[2] = {inL.data() + start, inR.data() + start};
        float* outputs[2] = {outL.data() + start, outR.data() + start};
        fEngine->PluginDrive(inputs, outputs, frames);
    }
}

std::vector<float> TestSignal(size_t frames, unsigned sampleRate, double frequency, float level, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    std::vector<float> signal(frames);
    for (size_t i = 0; i < frames; ++i)
        signal[i] = level * (static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / sampleRate)) + noise(random));
    return signal;
}
}
