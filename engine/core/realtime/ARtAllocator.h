#pragma once

#include "engine/core/realtime/ARtBlockPool.h"

#include <cstddef>
#include <new>

namespace D2Urod
{
    // Allocator for the share counts of shared pointers made on the audio thread: single
    // objects come from ARtBlockPool, so neither making nor releasing the pointer touches the
    // general allocator. When the pool is dry (or for larger requests) it falls back on the
    // heap rather than fail.
    template <typename T>
    class ARtAllocator
    {
    public:
        typedef T value_type;

        template <typename U>
        struct rebind
        {
            typedef ARtAllocator<U> other;
        };

        ARtAllocator() noexcept = default;
        template <typename U>
        ARtAllocator(const ARtAllocator<U>&) noexcept
        {
        }

        T* allocate(std::size_t count)
        {
            void* block = count == 1 && alignof(T) <= ARtBlockPool::kBlockSize ? ARtBlockPool::Take(sizeof(T)) : nullptr;
            if (block == nullptr)
                block = ::operator new(count * sizeof(T));
            return static_cast<T*>(block);
        }

        void deallocate(T* object, std::size_t) noexcept
        {
            if (ARtBlockPool::Has(object))
                ARtBlockPool::Give(object);
            else
                ::operator delete(object);
        }

        template <typename U>
        bool operator==(const ARtAllocator<U>&) const noexcept
        {
            return true;
        }
        template <typename U>
        bool operator!=(const ARtAllocator<U>&) const noexcept
        {
            return false;
        }
    };
}
