#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace D2Urod
{
    // The storage behind a fixed-size object pool: one block of slots linked into a
    // last-in, first-out free list that threads take from and give back to without a lock
    // (a compare-and-swap on a tagged head), so the audio thread never waits for it.
    //
    // Every slot starts with a small header naming the storage it belongs to, so an
    // object finds its way home by its address alone (Release). Objects of a pooled class
    // made with plain `new` get the same header with no storage (AllocateUnpooled), so one
    // class-level operator delete serves both kinds.
    //
    // The storage outlives its pool when objects are still out: the pool's owner calls
    // Abandon, and the last object returned frees the block. An object released after
    // the engine's pools are gone therefore never touches freed memory.
    class AObjectPoolStorage
    {
    public:
        // A block of `capacity` slots for objects of `objectSize` bytes.
        static AObjectPoolStorage* Make(short capacity, std::size_t objectSize);

        // The pool lets go of the storage: freed now when nothing is out, else when the
        // last object comes back. The pointer must not be used afterwards.
        void Abandon();

        // Address for a new object (not constructed), or null when every slot is in use.
        // Refusals are counted. Constant time, no allocation.
        void* Take();

        // Returns an object's slot (its destructor has already run). An address outside
        // this storage is ignored.
        void Give(void* object);

        // Whether the address lies within the slots.
        bool Has(const void* object) const;
        // The first object address and one past the last slot.
        void* Store() const;
        void* End() const;

        short Capacity() const { return m_nCapacity; }
        short InUse() const { return static_cast<short>(m_nState.load(std::memory_order_relaxed) & kCountMask); }
        int32_t Refused() const { return m_nRefused.load(std::memory_order_relaxed); }

        // Class-level operator new and delete of pooled classes.
        static void* AllocateUnpooled(std::size_t size);
        static void Release(void* object);
        // The storage an object came from; null for an unpooled one.
        static AObjectPoolStorage* StorageOf(const void* object);

    private:
        struct Header;

        AObjectPoolStorage(short capacity, std::size_t slotSize, unsigned char* block);
        ~AObjectPoolStorage();

        // The state word: objects out in the low bits, the abandoned flag on top.
        static constexpr uint32_t kAbandoned = 0x80000000u;
        static constexpr uint32_t kCountMask = 0x7fffffffu;

        unsigned char* SlotAt(int32_t index) const;
        static Header* HeaderOf(const void* object);
        Header* HeaderAt(int32_t index) const;
        // Pops a free slot's index, or -1.
        int32_t PopFree();
        void PushFree(int32_t index);
        // One object fewer out; frees the storage when it was the last of an abandoned one.
        void Returned();

        unsigned char* m_pBlock;
        std::size_t m_nSlotSize;
        short m_nCapacity;
        // Free-list head: the first free slot's index (-1: none) in the low half, a tag
        // changed by every update in the high half.
        std::atomic<uint64_t> m_nFreeHead;
        std::atomic<uint32_t> m_nState{0};
        std::atomic<int32_t> m_nRefused{0};
    };
}
