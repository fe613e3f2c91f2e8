#pragma once

#include <atomic>
#include <cstdint>

namespace D2Urod
{
    // Adds `delta` in one atomic step and returns the value this very step produced.
    inline int32_t AtomicInc(std::atomic<int32_t>& value, int32_t delta)
    {
        return value.fetch_add(delta, std::memory_order_acq_rel) + delta;
    }

    // +1 and -1; both return the new value.
    inline int32_t AtomicIncrement(std::atomic<int32_t>* value)
    {
        return AtomicInc(*value, 1);
    }

    inline int32_t AtomicDecrement(std::atomic<int32_t>* value)
    {
        return AtomicInc(*value, -1);
    }
}
