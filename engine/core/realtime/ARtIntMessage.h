#pragma once

#include "engine/core/realtime/AObjectPool.h"
#include "base/messages/AIntMessage.h"

#include <cstddef>

namespace D2Urod
{
    // The integer message the audio thread posts. The engine takes them from a pool of 48
    // (Vozozuzu::CreateRtIntMessage); deleting one returns it to the pool it came from,
    // one made with plain new goes back to the heap.
    class ARtIntMessage : public AIntMessage
    {
    public:
        ARtIntMessage() = default;
        explicit ARtIntMessage(long value);
        ~ARtIntMessage() override;

        ARtIntMessage* SetPool(AObjectPool<ARtIntMessage>* pool)
        {
            m_pPool = pool;
            return this;
        }
        AObjectPool<ARtIntMessage>* Pool() const { return m_pPool; }

        static void* operator new(std::size_t size);
        static void operator delete(void* object);

    private:
        // Informational: the slot finds its pool by its address, so a message returns home
        // even when its pool object is already gone.
        AObjectPool<ARtIntMessage>* m_pPool = nullptr;
    };
}
