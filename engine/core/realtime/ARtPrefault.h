#pragma once

#include <cstddef>

namespace D2Urod
{
    // Makes the pages of [begin, begin + bytes) the process's own and writable without
    // changing what they hold, as a write to each would: memory never written yet, or
    // write-protected by a fork since, otherwise costs a page fault at its next write, and on
    // the audio thread that is a trip into the kernel that may wait on the process's memory
    // map. Safe beside threads using the memory. False where the kernel cannot (before
    // Linux 5.14); the memory is then left as it was. Not on the audio thread.
    bool ARtPrefault(void* begin, std::size_t bytes);
}
