/*
 * Wraps a pthread mutex and tracks the holding thread and its hold depth itself. This lets Unlock
 * refuse a non-holder and lets the destructor release what the destroying thread still holds.
 */
#include "engine/core/realtime/AMutex.h"

#include <cerrno>

namespace D2Urod
{
AMutex::AMutex(int type)
    : m_nType(type)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, type);
    pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

AMutex::~AMutex()
{
    // Release the holds the destroying thread may still have.
    while (m_owner.load() == std::this_thread::get_id() && m_nDepth > 0)
        Unlock();
    pthread_mutex_destroy(&m_mutex);
}

void AMutex::Taken()
{
    m_owner.store(std::this_thread::get_id());
    // Runs only after the mutex is acquired, so only the holder writes the depth.
    ++m_nDepth;
}

int AMutex::Lock()
{
    const int result = pthread_mutex_lock(&m_mutex);
    if (result == 0)
        Taken();
    return result;
}

int AMutex::TryLock()
{
    const int result = pthread_mutex_trylock(&m_mutex);
    if (result == 0)
        Taken();
    return result;
}

int AMutex::Unlock()
{
    if (m_owner.load() != std::this_thread::get_id() || m_nDepth == 0)
        return EPERM;
    // The owner is cleared before the pthread unlock, while this thread still holds the mutex.
    if (--m_nDepth == 0)
        m_owner.store(std::thread::id());
    return pthread_mutex_unlock(&m_mutex);
}
}
