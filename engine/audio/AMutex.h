#pragma once

#include <pthread.h>

namespace D2Urod
{
    // A POSIX mutex of a chosen type (PTHREAD_MUTEX_RECURSIVE for the pools,
    // PTHREAD_MUTEX_DEFAULT elsewhere).
    class AMutex
    {
    public:
        explicit AMutex(int type = PTHREAD_MUTEX_DEFAULT);
        ~AMutex();

        AMutex(const AMutex&) = delete;
        AMutex& operator=(const AMutex&) = delete;

        // Each returns the POSIX result: 0 on success.
        int Lock();
        int TryLock();   // 0 when taken, non-zero when busy
        int Unlock();

    private:
        pthread_mutex_t m_mutex;
        int m_nType;
    };
}
