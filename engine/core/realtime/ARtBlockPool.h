#pragma once

#include <cstddef>
#include <cstdint>

namespace D2Urod
{
    // A fixed store of small memory blocks that any thread, the audio thread included, can
    // take and give back without a lock and without the general allocator. The engine keeps
    // the share counts of the notes and messages its audio thread makes here (ARtAllocator).
    //
    // The blocks lie in static storage, ready before main runs; taking and giving are
    // constant time.
    class ARtBlockPool
    {
    public:
        static constexpr std::size_t kBlockSize = 64;
        static constexpr uint32_t kBlockCount = 4096;

        // A block of at least `size` bytes, aligned for any object of that size, or null
        // when the size is too large or every block is in use (counted).
        static void* Take(std::size_t size);
        // Returns a block Take gave; anything else is ignored.
        static void Give(void* block);
        // Whether the address is one of the blocks.
        static bool Has(const void* block);

        // Makes the blocks' pages writable without a fault (ARtPrefault): untouched static
        // storage, or write-protected by a fork since. Call before the audio thread starts.
        static void Prepare();

        static uint32_t InUse();
        // Take calls that got nothing.
        static uint32_t Refused();
    };
}
