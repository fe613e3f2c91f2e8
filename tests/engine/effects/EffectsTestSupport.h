#pragma once

#include "TestPluginCounters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace D2Urod
{
    class Vozozuzu;
}

namespace EffectsTest
{
    // The program's folder in the build tree: its ../lib/tandor/ladspa holds foo_limiter.
    std::string StageProgramFolder();
    // The library of test plug-ins ("test_stereo", "test_mono", "test_mixer").
    std::string TestPluginPath();
    // The call counters of the test plug-in library at `path`, or null while it is not loaded.
    TestPluginCounters* LoadedPluginCounters(const std::string& path);

    // Where the plug-in scan looks, for the life of the object: the default folders of a
    // program in `programFolder`, or with `ladspaPath` the LADSPA_PATH search. The engine
    // preferences, the effects and the effect manager are forgotten on the way in and out,
    // so the next use scans afresh. No engine may exist meanwhile.
    class PluginFolders
    {
    public:
        explicit PluginFolders(const std::string& programFolder = StageProgramFolder(),
                               std::optional<std::string> ladspaPath = std::nullopt);
        ~PluginFolders();
        PluginFolders(const PluginFolders&) = delete;
        PluginFolders& operator=(const PluginFolders&) = delete;

    private:
        std::optional<std::string> fOldPath;
    };

    // Forgets the engine preferences, the effects and the effect manager.
    void ForgetEffects();

    // An engine on the host-driven driver at the given rate, with a song, whose buses are
    // fed from the external input. Render runs it block by block.
    class EffectsEngine
    {
    public:
        explicit EffectsEngine(unsigned sampleRate = 44100, unsigned bufferSize = 512);
        ~EffectsEngine();
        EffectsEngine(const EffectsEngine&) = delete;
        EffectsEngine& operator=(const EffectsEngine&) = delete;

        D2Urod::Vozozuzu* Engine() const { return fEngine; }

        // Feeds the input to the main mix and to the send of each bus 0 to 2.
        void UseInput(float sendLevel = 1.0f);
        // Renders the input through the engine, in blocks of at most `block` frames.
        void Render(const std::vector<float>& inL, const std::vector<float>& inR, std::vector<float>& outL,
                    std::vector<float>& outR, unsigned block = 512);

    private:
        D2Urod::Vozozuzu* fEngine = nullptr;
    };

    // A test signal: a sine of the frequency with some noise, at the level.
    std::vector<float> TestSignal(size_t frames, unsigned sampleRate, double frequency, float level, unsigned seed);
}
