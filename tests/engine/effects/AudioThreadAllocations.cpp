// Counts the heap allocations made on threads that ask for it, for the real-time tests.
#include "AudioThreadAllocations.h"

#include <cstdlib>
#include <new>

// The address sanitizer keeps its own operator new; under it nothing is counted.
#if defined(__SANITIZE_ADDRESS__)
#define TANDOR_COUNT_ALLOCATIONS 0
#else
#define TANDOR_COUNT_ALLOCATIONS 1
#endif

namespace
{
    thread_local bool tCounting = false;
    std::atomic<long> gAllocations{0};
}

#if TANDOR_COUNT_ALLOCATIONS
namespace
{
    void* Allocate(std::size_t size)
    {
        if (tCounting)
            ++gAllocations;
        if (void* memory = std::malloc(size == 0 ? 1 : size))
            return memory;
        throw std::bad_alloc();
    }
}

void* operator new(std::size_t size)
{
    return Allocate(size);
}

void* operator new[](std::size_t size)
{
    return Allocate(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

#endif

namespace EffectsTest
{
AllocationCounter::AllocationCounter()
{
    tCounting = true;
}

AllocationCounter::~AllocationCounter()
{
    tCounting = false;
}

long AllocationCounter::Total()
{
    return gAllocations.load();
}
}
