/*
 * Prefaults a range with madvise MADV_POPULATE_WRITE.
 */
#include "engine/core/realtime/ARtPrefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
// Lets this build against older headers; a kernel without the advice fails the call, giving false.
#define MADV_POPULATE_WRITE 23
#endif

namespace D2Urod
{
bool ARtPrefault(void* begin, std::size_t bytes)
{
    if (begin == nullptr || bytes == 0)
        return true;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start, so begin is rounded down: with 4096-byte pages, 0x1010
    // becomes 0x1000.
    const auto first = reinterpret_cast<uintptr_t>(begin) & ~(page - 1);
    const auto end = reinterpret_cast<uintptr_t>(begin) + bytes;
    return madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
}
}
