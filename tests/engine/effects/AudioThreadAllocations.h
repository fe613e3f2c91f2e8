#pragma once

#include <atomic>

namespace EffectsTest
{
    // While one lives, heap allocations made by its thread are counted.
    class AllocationCounter
    {
    public:
        AllocationCounter();
        ~AllocationCounter();
        AllocationCounter(const AllocationCounter&) = delete;
        AllocationCounter& operator=(const AllocationCounter&) = delete;

        // Allocations counted so far, on every counting thread.
        static long Total();
    };
}
