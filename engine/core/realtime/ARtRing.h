#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace D2Urod
{
    // A bounded queue of `Capacity` values (a power of two) that any number of threads may
    // push to and pop from without a lock and without allocating: each slot carries a turn
    // number that tells pushers and poppers whose turn the slot is. Values are moved in and
    // out; a slot holds a default value while it is free. Used where the audio thread hands
    // something to another thread.
    template <typename T, std::size_t Capacity>
    class ARtRing
    {
        static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

    public:
        ARtRing()
        {
            for (std::size_t i = 0; i < Capacity; ++i)
                m_slots[i].turn.store(i, std::memory_order_relaxed);
        }

        ARtRing(const ARtRing&) = delete;
        ARtRing& operator=(const ARtRing&) = delete;

        // Moves the value in; false, leaving it untouched, when the ring is full.
        bool TryPush(T&& value)
        {
            std::size_t position = m_pushPosition.load(std::memory_order_relaxed);
            Slot* slot;
            for (;;)
            {
                slot = &m_slots[position & kMask];
                const std::size_t turn = slot->turn.load(std::memory_order_acquire);
                const auto lag = static_cast<intptr_t>(turn) - static_cast<intptr_t>(position);
                if (lag == 0)
                {
                    if (m_pushPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                        break;
                }
                else if (lag < 0)
                    return false;
                else
                    position = m_pushPosition.load(std::memory_order_relaxed);
            }
            slot->value = std::move(value);
            slot->turn.store(position + 1, std::memory_order_release);
            return true;
        }

        // Moves the oldest value out; false when the ring is empty.
        bool TryPop(T& value)
        {
            std::size_t position = m_popPosition.load(std::memory_order_relaxed);
            Slot* slot;
            for (;;)
            {
                slot = &m_slots[position & kMask];
                const std::size_t turn = slot->turn.load(std::memory_order_acquire);
                const auto lag = static_cast<intptr_t>(turn) - static_cast<intptr_t>(position + 1);
                if (lag == 0)
                {
                    if (m_popPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                        break;
                }
                else if (lag < 0)
                    return false;
                else
                    position = m_popPosition.load(std::memory_order_relaxed);
            }
            value = std::move(slot->value);
            slot->value = T();
            slot->turn.store(position + Capacity, std::memory_order_release);
            return true;
        }

        // Writes every slot's turn in place (adds zero), so each page of the ring is written by
        // this process before the audio thread writes it. After a fork the kernel
        // write-protects every page of the program, and the first write to each is then a
        // page fault: on the audio thread, a trip into the kernel that may wait on the
        // process's memory map. Safe beside pushes and pops.
        void Touch()
        {
            for (std::size_t i = 0; i < Capacity; ++i)
                m_slots[i].turn.fetch_add(0, std::memory_order_relaxed);
            m_pushPosition.fetch_add(0, std::memory_order_relaxed);
            m_popPosition.fetch_add(0, std::memory_order_relaxed);
        }

        // Pushes so far; a pop position below it has been pushed.
        std::size_t PushCount() const { return m_pushPosition.load(std::memory_order_acquire); }
        // True when nothing was pushed that was not popped, at the moment of the look; a push
        // under way counts as pushed. For a quick look before TryPop.
        bool LooksEmpty() const
        {
            return m_popPosition.load(std::memory_order_acquire) == m_pushPosition.load(std::memory_order_acquire);
        }

    private:
        static constexpr std::size_t kMask = Capacity - 1;

        struct Slot
        {
            std::atomic<std::size_t> turn;
            T value;
        };

        Slot m_slots[Capacity];
        alignas(64) std::atomic<std::size_t> m_pushPosition{0};
        alignas(64) std::atomic<std::size_t> m_popPosition{0};
    };
}
