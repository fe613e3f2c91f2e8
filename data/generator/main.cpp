// Synthesises the factory store's sounds into a folder:
//
//     tandor_factory_generator OUTPUT_FOLDER [--report]
//
// The same program always writes the same bytes: every sound has its own number stream,
// seeded from its path, so the order in which the workers take them does not matter.
// --report lists every file's length, true peak and loudness, for balancing the kits.
#include "data/generator/Catalog.h"
#include "data/generator/Finishing.h"
#include "data/generator/WaveWriter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
    constexpr unsigned kMostWorkers = 4;

    struct Outcome
    {
        bool written = false;
        std::string error;
        std::string report;
    };

    Outcome Make(const FactorySample& sample, const std::string& folder, bool report)
    {
        Outcome outcome;
        Random random = Random::FromName(sample.path);
        Sound sound = sample.make(random);
        Finishing::Finish(sound, sample.finish);
        outcome.written = WaveWriter::Write(folder + "/" + sample.path, sound, outcome.error);
        if (!report)
            return outcome;
        const double peak = Finishing::TruePeak(sound);
        char line[256];
        std::snprintf(line, sizeof line, "%-48s %6.3f s  peak %6.1f dBTP  loudness %6.1f dB\n", sample.path.c_str(),
                      static_cast<double>(sound.Frames()) / kSampleRate, peak > 0.0 ? Finishing::ToDb(peak) : -999.0,
                      peak > 0.0 ? Finishing::Loudness(sound) : -999.0);
        outcome.report = line;
        return outcome;
    }
}

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--report") != 0))
    {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [--report]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const bool report = argc == 3;

    const std::vector<FactorySample> samples = Catalog::All();
    std::vector<Outcome> outcomes(samples.size());
    std::atomic<std::size_t> next{0};
    auto work = [&]() {
        for (std::size_t i = next++; i < samples.size(); i = next++)
            outcomes[i] = Make(samples[i], folder, report);
    };
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
    std::vector<std::thread> workers;
    for (unsigned w = 1; w < count; ++w)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();

    int status = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        if (!outcomes[i].written)
        {
            std::fprintf(stderr, "tandor_factory_generator: %s: %s\n", samples[i].path.c_str(), outcomes[i].error.c_str());
            status = 1;
        }
        else if (report)
        {
            std::fputs(outcomes[i].report.c_str(), stdout);
        }
    }
    return status;
}
