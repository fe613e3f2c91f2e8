#pragma once

#include "engine/model/AtomicCounter.h"

#include <atomic>
#include <cstdint>

namespace D2Urod
{
    // An intrusive reference count. A new object (also a copy) starts at 0; its owner
    // calls AddRef for each holder and ReleaseRef when a holder lets go. The release whose
    // decrement reaches 0 deletes the object, exactly once, from any thread.
    class ARefCountedObject
    {
    public:
        ARefCountedObject() = default;
        ARefCountedObject(const ARefCountedObject&) {}
        ARefCountedObject& operator=(const ARefCountedObject&) { return *this; }
        virtual ~ARefCountedObject() = default;

        void AddRef() const { AtomicIncrement(&m_nRefCount); }

        void ReleaseRef() const
        {
            if (AtomicDecrement(&m_nRefCount) == 0)
                delete this;
        }

        // The current count, for diagnostics and tests.
        int32_t RefCount() const { return m_nRefCount.load(std::memory_order_acquire); }

    private:
        mutable std::atomic<int32_t> m_nRefCount{0};
    };
}
