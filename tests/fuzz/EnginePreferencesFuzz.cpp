// The engine preferences reader, over one preferences object as the program keeps one.

#include "FuzzSupport.h"

#include "engine/prefs/Preferences.h"

#include <cstddef>
#include <cstdint>

namespace
{
    D2Urod::Preferences* gPreferences = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::Quiet();
    gPreferences = new D2Urod::Preferences();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gPreferences->readPreferences(reinterpret_cast<const char*>(data), size, "fuzz.conf");
    // What the engine takes from the file as sizes and rates stays in range.
    const int bufferSize = gPreferences->m_nBufferSize;
    const int sampleRate = gPreferences->m_nSampleRate;
    if (bufferSize < D2Urod::Preferences::kMinBufferSize || bufferSize > D2Urod::Preferences::kMaxBufferSize
        || sampleRate < D2Urod::Preferences::kMinSampleRate || sampleRate > D2Urod::Preferences::kMaxSampleRate)
        __builtin_trap();
    return 0;
}
