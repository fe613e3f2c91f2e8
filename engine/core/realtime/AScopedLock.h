#pragma once

#include "engine/core/realtime/AMutex.h"

namespace D2Urod
{
    // Holds an AMutex for its own lifetime; a null mutex is allowed and does nothing.
    class AScopedLock
    {
    public:
        explicit AScopedLock(AMutex* mutex)
            : m_pMutex(mutex)
        {
            if (m_pMutex != nullptr)
                m_pMutex->Lock();
        }

        ~AScopedLock()
        {
            if (m_pMutex != nullptr)
                m_pMutex->Unlock();
        }

        AScopedLock(const AScopedLock&) = delete;
        AScopedLock& operator=(const AScopedLock&) = delete;

    private:
        AMutex* m_pMutex;
    };
}
