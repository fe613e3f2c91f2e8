#pragma once

#include "engine/core/realtime/AObjectPoolStorage.h"

#include <cstdint>
#include <new>
#include <utility>

namespace D2Urod
{
    // A fixed number of T objects made without the general allocator, so the audio thread
    // can create them. Empty until Init; each object goes back to its slot when it is
    // deleted, from any thread (T's class-level operator delete calls
    // AObjectPoolStorage::Release).
    //
    // A pool that runs dry hands out nothing (null) and counts the refusal; it never
    // throws. Objects still out when the pool goes keep their storage alive until they
    // are deleted.
    template <typename T>
    class AObjectPool
    {
    public:
        explicit AObjectPool(short capacity)
            : m_nCapacity(capacity)
        {
        }

        virtual ~AObjectPool() { FreePool(); }

        AObjectPool(const AObjectPool&) = delete;
        AObjectPool& operator=(const AObjectPool&) = delete;

        // Allocates the slots, once; a second call changes nothing.
        void Init()
        {
            if (m_pStorage == nullptr)
                m_pStorage = AObjectPoolStorage::Make(m_nCapacity, sizeof(T));
        }

        // A default-constructed T in a free slot, or null when none is free or the pool
        // was never initialised.
        T* Create()
        {
            if (m_pStorage == nullptr)
            {
                m_nRefusedBeforeInit.fetch_add(1, std::memory_order_relaxed);
                return nullptr;
            }
            void* slot = m_pStorage->Take();
            if (slot == nullptr)
                return nullptr;
            try
            {
                return ::new (slot) T();
            }
            catch (...)
            {
                m_pStorage->Give(slot);
                throw;
            }
        }

        // Returns the slot of an object whose destructor already ran. Objects delete
        // themselves into their pool; this is for callers that destroy them by hand.
        void Destroy(T* object)
        {
            if (m_pStorage != nullptr)
                m_pStorage->Give(object);
        }

        bool Has(const T* object) const { return m_pStorage != nullptr && m_pStorage->Has(object); }
        T* Store() const { return m_pStorage != nullptr ? static_cast<T*>(m_pStorage->Store()) : nullptr; }
        T* End() const { return m_pStorage != nullptr ? static_cast<T*>(m_pStorage->End()) : nullptr; }

        // Gives up the storage; objects still out keep it until they are deleted.
        void FreePool()
        {
            if (m_pStorage != nullptr)
            {
                m_nRefusedBeforeInit.fetch_add(m_pStorage->Refused(), std::memory_order_relaxed);
                m_pStorage->Abandon();
                m_pStorage = nullptr;
            }
        }

        short Capacity() const { return m_nCapacity; }
        // Objects handed out and not yet returned.
        short InUse() const { return m_pStorage != nullptr ? m_pStorage->InUse() : 0; }
        // Create calls that got nothing.
        int32_t Refused() const
        {
            return m_nRefusedBeforeInit.load(std::memory_order_relaxed) + (m_pStorage != nullptr ? m_pStorage->Refused() : 0);
        }

    private:
        AObjectPoolStorage* m_pStorage = nullptr;
        short m_nCapacity;
        std::atomic<int32_t> m_nRefusedBeforeInit{0};
    };
}
