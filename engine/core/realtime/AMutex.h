#pragma once

#include <pthread.h>

#include <atomic>
#include <thread>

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
        // Fails with EPERM, changing nothing, when the calling thread does not hold it.
        int Unlock();

    private:
        void Taken();

        pthread_mutex_t m_mutex;
        int m_nType;
        // The holding thread and how often it holds the mutex; the depth is only touched
        // by the holder.
        std::atomic<std::thread::id> m_owner{};
        int m_nDepth = 0;
    };
}
