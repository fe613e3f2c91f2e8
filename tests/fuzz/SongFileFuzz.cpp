// The engine's song file reader, and the tick arithmetic of the song it builds.

#include "FuzzSupport.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/model/Pattern.h"
#include "engine/model/PatternList.h"
#include "engine/model/Song.h"
#include "engine/model/SongReader.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Two stores, each holding "samples/a.wav" (16 frames of mono 16-bit audio), so the
    // layers' frame values are read too.
    std::unique_ptr<D2Urod::SongReader> gReader;

    // Creates the store folder and its "samples" subfolder, then writes the sample file there. The
    // results of mkdir are not checked, so folders left from an earlier run are simply reused.
    void WriteSample(const std::string& folder)
    {
        ::mkdir(folder.c_str(), 0755);
        ::mkdir((folder + "/samples").c_str(), 0755);
        // Written out byte for byte as it stands, with nothing filled in at run time.
        static const unsigned char kWave[] = {
            'R', 'I', 'F', 'F', 68, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
            0x44, 0xac, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 32, 0, 0, 0,
            0, 0, 0, 16, 0, 32, 0, 48, 0, 64, 0, 48, 0, 32, 0, 16, 0, 0, 0, 240, 0, 224, 0, 208, 0, 192, 0, 208,
            0, 224, 0, 240};
        // If the file cannot be opened, no sample is written and nothing is reported.
        if (FILE* file = std::fopen((folder + "/samples/a.wav").c_str(), "wb"))
        {
            std::fwrite(kWave, 1, sizeof kWave, file);
            std::fclose(file);
        }
    }

    // Builds a store mounted at the given folder, passing the same id as both of its first two
    // arguments.
    AFilesystem Store(const std::string& id, const std::string& folder)
    {
        AFilesystem::MountInfo mount;
        mount.fMountPath = folder;
        return AFilesystem(id, id, mount, "");
    }
}

// libFuzzer calls this once before any input, so the sample files and the reader exist for every
// run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::Quiet();
    const std::string home = std::getenv("HOME");
    WriteSample(home + "/user");
    WriteSample(home + "/factory");
    // The user store is passed first and the factory store second, and both sit under HOME. The
    // one reader is kept for all inputs.
    gReader.reset(new D2Urod::SongReader(Store("fuzz-user", home + "/user"), Store("fuzz-factory", home + "/factory")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // parseSong works on the raw bytes and their size; a null result means the file was refused,
    // which is no finding.
    std::unique_ptr<D2Urod::Song> song(gReader->parseSong(reinterpret_cast<const char*>(data), size, "fuzz.d2song"));
    if (!song)
        return 0;
    // The lengths the cycle plays stay positive and bounded, however the file sizes them.
    if (std::vector<D2Urod::PatternList*>* sequence = song->get_pattern_group_vector())
    {
        // Summed in 64 bits, so many groups of up to kMaxLength ticks cannot overflow; the sum
        // itself is not checked.
        int64_t total = 0;
        for (D2Urod::PatternList* group : *sequence)
        {
            const int length = D2Urod::GroupLength(group);
            // The cast comes after the check for length <= 0, so only a positive value is compared
            // as unsigned.
            if (length <= 0 || static_cast<unsigned>(length) > D2Urod::Pattern::kMaxLength)
                __builtin_trap();
            total += length;
        }
        (void)total;
    }
    return 0;
}
