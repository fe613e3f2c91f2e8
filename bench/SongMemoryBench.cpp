// The heap a song takes once loaded for playback, by its entries: songs of 100, 3,000 and
// 10,000 entries over four stored patterns (16 tracks, 2 to 4 bars, a note on every 16th), read
// from their song file and loaded as song mode does before it plays. Beside each song the heap
// one of those patterns takes, read from its file in the same run: the program prints the
// bytes a song takes per entry, and that figure against one pattern's ("pattern_fraction":
// 1 means each entry costs a whole pattern). Heap bytes are counted (glibc's mallinfo2, small
// blocks and mapped ones), never time.

#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/model/pattern/file/APatternFile.h"
#include "firmware/modes/model/song/ASong.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"
#include "base/files/AHardwareFile.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
    const std::vector<std::string> kPatternNames = {"Studio Backbeat", "Circuit Shuffle", "Dust Groove", "Tour Fill"};

    // A user store in a folder of the benchmark's own.
    AHardwareFile BenchFile(const std::string& relative)
    {
        static AHardwareFileManager* manager = [] {
            char path[] = "/tmp/tandor-song-bench-XXXXXX";
            const std::string folder = mkdtemp(path) != nullptr ? path : "/tmp/tandor-song-bench";
            Platform::SetProgramFolder(folder + "/bin");
            auto* files = new AHardwareFileManager();
            files->SetUserDataPath(folder + "/user");
            return files;
        }();
        return AHardwareFile(relative, manager->GetUserFilesystem());
    }

    AHardwareFile PatternFile(size_t index)
    {
        return BenchFile("patterns/" + kPatternNames[index % kPatternNames.size()] + ".tnpt");
    }

    // The stored patterns, written once.
    void WritePatterns()
    {
        static const bool written = [] {
            for (size_t i = 0; i < kPatternNames.size(); ++i)
            {
                APattern pattern;
                const int bars = 2 + static_cast<int>(i % 3);
                for (int t = 0; t < APattern::kNumTracks; ++t)
                {
                    pattern.SetBarLength(t, bars, false);
                    ATrack& track = pattern.Track(t);
                    for (int32_t tick = (t * 5) % 24; tick < bars * 384; tick += 24)
                    {
                        ANoteEvent on(36 + static_cast<uint32_t>(t), 0.8f, tick, -1, 0, -1);
                        ANoteEvent off(36 + static_cast<uint32_t>(t), 0.0f, tick + 12, -1, 0, -1);
                        track.AddNoteEvent(on, false);
                        track.AddNoteEvent(off, false);
                    }
                }
                if (!APatternFile::SaveToFile(&pattern, PatternFile(i)))
                    std::abort();
            }
            return true;
        }();
        (void)written;
    }

    long HeapInUse()
    {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<long>(info.uordblks + info.hblkhd);
    }

    // The heap one stored pattern takes once read.
    long PatternBytes()
    {
        WritePatterns();
        const long before = HeapInUse();
        auto pattern = std::make_unique<APattern>();
        if (!pattern->Load(PatternFile(1)))
            std::abort();
        return HeapInUse() - before;
    }

    // A song file of `entries` entries naming the patterns in turn.
    AHardwareFile SongFile(int entries)
    {
        WritePatterns();
        const AHardwareFile file = BenchFile("songs/Long" + std::to_string(entries) + ".tnsn");
        ASong song(file);
        song.AddEndPattern();
        song.GoToEndPattern();
        for (int i = 0; i < entries; ++i)
        {
            ASong::APatternEntry entry;
            entry.SetPatternFile(PatternFile(static_cast<size_t>(i)));
            entry.SetRepeatCount(1 + i % 2);
            song.InsertPatternBeforeOffset(0, entry);
            song.StepCurrentPattern(1);
        }
        if (!song.Save(true))
            std::abort();
        return file;
    }

    void SongHeap(benchmark::State& state)
    {
        const int entries = static_cast<int>(state.range(0));
        const AHardwareFile file = SongFile(entries);
        const long pattern = PatternBytes();
        long bytes = 0;
        for (auto _ : state)
        {
            const long before = HeapInUse();
            auto song = std::make_unique<ASong>(file);
            if (!song->Load())
                std::abort();
            song->LoadData();
            bytes = HeapInUse() - before;
            if (song->GetPatternCount() != entries + 1)
                std::abort();
            benchmark::DoNotOptimize(song.get());
        }
        state.counters["pattern_bytes"] = static_cast<double>(pattern);
        state.counters["song_bytes"] = static_cast<double>(bytes);
        state.counters["bytes_per_entry"] = static_cast<double>(bytes) / entries;
        state.counters["pattern_fraction"] = static_cast<double>(bytes) / entries / static_cast<double>(pattern);
    }
}

BENCHMARK(SongHeap)->Arg(100)->Arg(3000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
