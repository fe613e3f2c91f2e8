#include "engine/audio/AMutex.h"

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
    // Release a hold the destroying thread may still have. Only the kinds that check
    // their owner are asked: for them unlocking a free mutex just fails.
    if (m_nType == PTHREAD_MUTEX_RECURSIVE || m_nType == PTHREAD_MUTEX_ERRORCHECK)
        (void)Unlock();
    pthread_mutex_destroy(&m_mutex);
}

int AMutex::Lock()
{
    return pthread_mutex_lock(&m_mutex);
}

int AMutex::TryLock()
{
    return pthread_mutex_trylock(&m_mutex);
}

int AMutex::Unlock()
{
    return pthread_mutex_unlock(&m_mutex);
}
}
