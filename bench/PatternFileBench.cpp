// Saving and loading a dense pattern file: 16 tracks, a note on every 16th and a controller
// sweep on every track, 4 bars (target: a load under 20 ms) and 64 bars (reported only).

#include "firmware/modes/pattern/file/APatternFile.h"
#include "firmware/modes/pattern/model/APattern.h"
#include "base/files/AFilesystem.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"
#include "base/files/AHardwareFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
    // A user store in a folder of the benchmark's own.
    AHardwareFile BenchFile(const std::string& name)
    {
        static AHardwareFileManager* manager = [] {
            char path[] = "/tmp/tandor-pattern-bench-XXXXXX";
            const std::string folder = mkdtemp(path) != nullptr ? path : "/tmp/tandor-pattern-bench";
            Platform::SetProgramFolder(folder + "/bin");
            AHardwareFileManager* files = new AHardwareFileManager();
            files->SetUserDataPath(folder + "/user");
            return files;
        }();
        return AHardwareFile("patterns/" + name, manager->GetUserFilesystem());
    }

    void Fill(APattern& pattern, int bars)
    {
        for (int t = 0; t < APattern::kNumTracks; ++t)
        {
            pattern.SetBarLength(t, bars, false);
            ATrack& track = pattern.Track(t);
            for (int32_t tick = 0; tick < bars * 384; tick += 24)
            {
                ANoteEvent on(36 + static_cast<uint32_t>(t), 0.8f, tick, -1, 0, -1);
                ANoteEvent off(36 + static_cast<uint32_t>(t), 0.0f, tick + 12, -1, 0, -1);
                track.AddNoteEvent(on, false);
                track.AddNoteEvent(off, false);
                AControlEvent sweep(2, static_cast<float>(tick % 384) / 384.0f, tick);
                track.AddControlEvent(sweep, false);
            }
        }
    }

    void BM_PatternSave(benchmark::State& state)
    {
        const int bars = static_cast<int>(state.range(0));
        APattern pattern(BenchFile("save" + std::to_string(bars) + ".tnpt"));
        Fill(pattern, bars);
        for (auto _ : state)
            benchmark::DoNotOptimize(pattern.Save(true));
    }

    void BM_PatternLoad(benchmark::State& state)
    {
        const int bars = static_cast<int>(state.range(0));
        const AHardwareFile file = BenchFile("load" + std::to_string(bars) + ".tnpt");
        {
            APattern pattern(file);
            Fill(pattern, bars);
            pattern.Save(true);
        }
        for (auto _ : state)
        {
            APattern pattern(file);
            benchmark::DoNotOptimize(pattern.Load());
        }
    }
}

BENCHMARK(BM_PatternSave)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternLoad)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);
