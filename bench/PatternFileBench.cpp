// Saving and loading a dense pattern file: 16 tracks, a note on every 16th and a controller
// sweep on every track, 4 bars and 64 bars. Beside each figure the same document is built,
// printed and synced (and parsed) by plain TinyXML-2 in the same run; the program prints the
// ratio of ours to that reference at the end (goal for 64 bars: 1.5 or less), each the best
// of the repetitions asked for (--benchmark_repetitions=5 on a busy machine).

#include "firmware/modes/model/pattern/file/APatternFile.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "base/files/AFilesystem.h"
#include "base/xml/XmlFile.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"
#include "base/files/AHardwareFile.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace
{
    // A user store in a folder of the benchmark's own.
    AHardwareFile BenchFile(const std::string& name)
    {
        // Times saving and loading a filled APattern against a reference that writes and reads the
        // same XML with TinyXML-2 through XmlFile. The reference is built element by element by
        // BuildReference. Files for both sides live in one temporary user store, created on the
        // first call of BenchFile. The save benchmarks rewrite their file on every iteration. The
        // load benchmarks read a file that SavedForLoading wrote once before timing. A custom
        // reporter keeps the best time per run, and main prints the ratio of each pair once all
        // runs are done. The manager is built once and never freed, and the program folder is set
        // before it is created, so every file in the run shares one user store.
        static AHardwareFileManager* manager = [] {
            char path[] = "/tmp/tandor-pattern-bench-XXXXXX";
            // mkdtemp replaces the X's in `path` in place and returns null on failure. In that
            // case a fixed folder is used instead.
            const std::string folder = mkdtemp(path) != nullptr ? path : "/tmp/tandor-pattern-bench";
            Platform::SetProgramFolder(folder + "/bin");
            AHardwareFileManager* files = new AHardwareFileManager();
            files->SetUserDataPath(folder + "/user");
            return files;
        }();
        // Names are relative to the user filesystem. For example, BenchFile("save64.tnpt") refers
        // to patterns/save64.tnpt inside it.
        return AHardwareFile("patterns/" + name, manager->GetUserFilesystem());
    }

    // Each bar is 384 ticks, and a note starts every 24 ticks, which gives 16 notes per bar on
    // every track. For 64 bars that is 1,024 notes per track, each with an off event and a
    // controller event.
    void Fill(APattern& pattern, int bars)
    {
        for (int t = 0; t < APattern::kNumTracks; ++t)
        {
            pattern.SetBarLength(t, bars, false);
            ATrack& track = pattern.Track(t);
            for (int32_t tick = 0; tick < bars * 384; tick += 24)
            {
                // The note number is 36 plus the track index, so every track plays its own note.
                // Each off event comes 12 ticks after its on event.
                ANoteEvent on(36 + static_cast<uint32_t>(t), 0.8f, tick, -1, 0, -1);
                ANoteEvent off(36 + static_cast<uint32_t>(t), 0.0f, tick + 12, -1, 0, -1);
                track.AddNoteEvent(on, false);
                track.AddNoteEvent(off, false);
                // Controller 2 ramps within each bar, from 0 at tick 0 to 360/384 = 0.9375 at the
                // bar's last step.
                AControlEvent sweep(2, static_cast<float>(tick % 384) / 384.0f, tick);
                track.AddControlEvent(sweep, false);
            }
        }
    }

    // ---- The reference: the same document through plain TinyXML-2 ----

    void Value(tinyxml2::XMLElement* parent, const char* name, const std::string& text)
    {
        // InsertNewChildElement appends at the end, so elements come out in the order of the
        // calls.
        parent->InsertNewChildElement(name)->SetText(text.c_str());
    }

    void Value(tinyxml2::XMLElement* parent, const char* name, long value)
    {
        Value(parent, name, std::to_string(value));
    }

    // Mirrors the layout of a pattern file. The root holds the header values and a TrackList with
    // one Track element per track. Each Track holds its kit reference, bar length, quantization,
    // mixer strip, EventList and ControlEventList.
    void BuildReference(const APattern& pattern, tinyxml2::XMLDocument& document)
    {
        tinyxml2::XMLElement* root = document.NewElement("Pattern");
        document.InsertEndChild(root);
        Value(root, "Notes", "Created with the Tandor");
        Value(root, "Writable", pattern.Writable() ? "true" : "false");
        Value(root, "PPQ", pattern.Ppq());
        Value(root, "Version", 1);
        // Floats go through APatternFile::FloatText, so the reference writes the same text for
        // each float as the pattern file does.
        Value(root, "Tempo", APatternFile::FloatText(pattern.Tempo()));
        for (const char* name : {"Rec_Mode", "Swing", "Signature", "Pre_roll", "Click_Vol", "Click", "Step_Div"})
            Value(root, name, 0);
        tinyxml2::XMLElement* list = root->InsertNewChildElement("TrackList");
        for (const ATrack* track = pattern.TracksBegin(); track != pattern.TracksEnd(); ++track)
        {
            tinyxml2::XMLElement* item = list->InsertNewChildElement("Track");
            tinyxml2::XMLElement* filesystem = item->InsertNewChildElement("KitReference")->InsertNewChildElement("Filesystem");
            Value(filesystem, "FilesystemId", "7f86706b-fb8e-4b47-aba0-7648193f22b7");
            Value(filesystem, "FilesystemName", "");
            // FirstChildElement finds the KitReference just inserted, so FilePath lands after its
            // Filesystem element.
            Value(item->FirstChildElement("KitReference"), "FilePath", "");
            Value(item, "BarLength", track->BarLength());
            Value(item, "Quantization", track->Quantization());
            Value(item, "External", "false");
            tinyxml2::XMLElement* mixx = item->InsertNewChildElement("Mixx");
            const AMixx& strip = track->Mixx();
            Value(mixx, "Level", strip.Level());
            Value(mixx, "Pan", strip.Pan());
            Value(mixx, "FreakSend", strip.FreakSend());
            Value(mixx, "DelaySend", strip.DelaySend());
            Value(mixx, "VerbSend", strip.VerbSend());
            Value(mixx, "FilterMode", strip.FilterMode());
            for (int i = 0; i < AMixx::kNumFilterParams; ++i)
                Value(mixx, strip.FilterParam(i).first.c_str(), strip.FilterParam(i).second);
            tinyxml2::XMLElement* events = item->InsertNewChildElement("EventList");
            for (auto it = track->StartNoteEvent(); it != track->EndNoteEvent(); ++it)
            {
                // Each stored note is written as two NoteEvent elements. The first carries the
                // velocity, tick, offset and duration. The second is the release: volume 0 at
                // fRawOffTick, offset 0 and duration -1.
                for (int half = 0; half < 2; ++half)
                {
                    tinyxml2::XMLElement* event = events->InsertNewChildElement("NoteEvent");
                    Value(event, "Note", static_cast<long>(it->fOn.fNote));
                    Value(event, "Volume", APatternFile::FloatText(half == 0 ? it->fOn.fVelocity : 0.0f));
                    Value(event, "When", half == 0 ? it->fOn.RawTick() : it->fRawOffTick);
                    Value(event, "Offset", half == 0 ? it->fOn.fOffset : 0);
                    Value(event, "Duration", half == 0 ? it->fOn.fDuration : -1);
                }
            }
            tinyxml2::XMLElement* controls = item->InsertNewChildElement("ControlEventList");
            for (auto it = track->StartControlEvent(); it != track->EndControlEvent(); ++it)
            {
                tinyxml2::XMLElement* event = controls->InsertNewChildElement("ControlEvent");
                Value(event, "Controller", static_cast<long>(it->fControllerId));
                Value(event, "Value", APatternFile::FloatText(it->fValue));
                Value(event, "When", it->fTick);
            }
        }
    }

    // The pattern is filled once outside the loop. Each Save(true) then serialises the same
    // contents to the same file again.
    void BM_PatternSave(benchmark::State& state)
    {
        const int bars = static_cast<int>(state.range(0));
        APattern pattern(BenchFile("save" + std::to_string(bars) + ".tnpt"));
        Fill(pattern, bars);
        for (auto _ : state)
            benchmark::DoNotOptimize(pattern.Save(true));
    }

    void BM_ReferenceSave(benchmark::State& state)
    {
        const int bars = static_cast<int>(state.range(0));
        // This pattern has no file. It is only the data source for BuildReference.
        APattern pattern;
        Fill(pattern, bars);
        const std::string path = BenchFile("reference" + std::to_string(bars) + ".tnpt").GetAbsolutePath();
        // The document is rebuilt on every iteration, so the reference pays for building, printing
        // and writing, just as a save does.
        for (auto _ : state)
        {
            tinyxml2::XMLDocument document;
            BuildReference(pattern, document);
            std::string error;
            benchmark::DoNotOptimize(XmlFile::Save(path, document, error));
        }
    }

    // Writes the file before timing starts, so both load benchmarks read a real file of the size
    // under test.
    AHardwareFile SavedForLoading(int bars)
    {
        const AHardwareFile file = BenchFile("load" + std::to_string(bars) + ".tnpt");
        APattern pattern(file);
        Fill(pattern, bars);
        pattern.Save(true);
        return file;
    }

    void BM_PatternLoad(benchmark::State& state)
    {
        const AHardwareFile file = SavedForLoading(static_cast<int>(state.range(0)));
        for (auto _ : state)
        {
            // A fresh APattern on each iteration makes every Load start from an empty pattern.
            APattern pattern(file);
            benchmark::DoNotOptimize(pattern.Load());
        }
    }

    void BM_ReferenceLoad(benchmark::State& state)
    {
        // The reference parses the very file our save wrote, so both sides read the same bytes.
        const std::string path = SavedForLoading(static_cast<int>(state.range(0))).GetAbsolutePath();
        for (auto _ : state)
        {
            tinyxml2::XMLDocument document;
            std::string error;
            benchmark::DoNotOptimize(XmlFile::Load(path, document, error));
        }
    }

    // Keeps every run's time per iteration, for the ratios printed at the end.
    class RatioReporter : public benchmark::ConsoleReporter
    {
    public:
        // The library calls this after each run. Passing the runs on first keeps the normal
        // console table unchanged.
        void ReportRuns(const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns(runs);
            // The best of the repetitions: the machine may be busy with other work.
            for (const Run& run : runs)
            {
                // Skips aggregate rows such as the mean and median, and runs without iterations,
                // so only individual repetitions are compared.
                if (run.run_type != Run::RT_Iteration || run.iterations <= 0)
                    continue;
                const std::string name = run.run_name.str();
                // GetAdjustedRealTime gives the time per iteration in the run's unit, which is
                // milliseconds for all four benchmarks.
                const double time = run.GetAdjustedRealTime();
                const auto known = fMilliseconds.find(name);
                if (known == fMilliseconds.end() || time < known->second)
                    fMilliseconds[name] = time;
            }
        }

        // Run names take the form "BM_PatternSave/64". A pair is skipped when either side did not
        // run, for example under a filter, or when the reference time is not positive. For
        // example, 30 ms for ours against 20 ms for the reference prints a ratio of 1.50.
        void PrintRatios() const
        {
            for (const char* what : {"Save", "Load"})
                for (const char* bars : {"4", "64"})
                {
                    const auto ours = fMilliseconds.find(std::string("BM_Pattern") + what + "/" + bars);
                    const auto reference = fMilliseconds.find(std::string("BM_Reference") + what + "/" + bars);
                    if (ours == fMilliseconds.end() || reference == fMilliseconds.end() || reference->second <= 0.0)
                        continue;
                    std::printf("%s %2s bars: ours %8.2f ms, TinyXML-2 %8.2f ms, ratio %.2f\n", what, bars,
                                ours->second, reference->second, ours->second / reference->second);
                }
        }

    private:
        std::map<std::string, double> fMilliseconds;
    };
}

BENCHMARK(BM_PatternSave)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceSave)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternLoad)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceLoad)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);

// A hand-written main keeps the reporter alive after the runs, so PrintRatios can run once
// RunSpecifiedBenchmarks has returned.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
