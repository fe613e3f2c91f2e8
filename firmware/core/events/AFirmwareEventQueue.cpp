/*
 * Implements the blocking FIFO: Post appends under the mutex and signals, and Take waits on the
 * condition until something is queued. DiscardAll is where queued payloads are freed, and the
 * destructor calls it before it tears down the mutex and condition.
 */
#include "firmware/core/events/AFirmwareEventQueue.h"

#include <iostream>

namespace
{
    // Holds a POSIX mutex for its lifetime.
    class MutexGuard
    {
    public:
        explicit MutexGuard(pthread_mutex_t& mutex) : fMutex(mutex) { pthread_mutex_lock(&fMutex); }
        ~MutexGuard() { pthread_mutex_unlock(&fMutex); }
        MutexGuard(const MutexGuard&) = delete;
        MutexGuard& operator=(const MutexGuard&) = delete;

    private:
        pthread_mutex_t& fMutex;
    };
}

AFirmwareEventQueue::AFirmwareEventQueue()
{
    pthread_mutex_init(&fMutex, nullptr);
    pthread_cond_init(&fCondition, nullptr);
}

AFirmwareEventQueue::~AFirmwareEventQueue()
{
    // Must come before the mutex is destroyed, since DiscardAll locks it.
    DiscardAll();
    pthread_cond_destroy(&fCondition);
    pthread_mutex_destroy(&fMutex);
}

bool AFirmwareEventQueue::Post(const AFirmwareEvent& event)
{
    MutexGuard guard(fMutex);
    fEvents.push_back(event);
    if (pthread_cond_signal(&fCondition) != 0)
        std::cerr << "Error: Can't signal event semaphore (" << static_cast<const void*>(&fCondition) << ")."
                  << std::endl;
    return true;
}

AFirmwareEvent AFirmwareEventQueue::Take()
{
    MutexGuard guard(fMutex);
    // A loop rather than a single wait, because pthread_cond_wait may wake spuriously or after
    // another reader has taken the event.
    while (fEvents.empty())
        pthread_cond_wait(&fCondition, &fMutex);
    const AFirmwareEvent event = fEvents.front();
    fEvents.pop_front();
    return event;
}

bool AFirmwareEventQueue::IsEmpty() const
{
    MutexGuard guard(fMutex);
    return fEvents.empty();
}

size_t AFirmwareEventQueue::Size() const
{
    MutexGuard guard(fMutex);
    return fEvents.size();
}

size_t AFirmwareEventQueue::DiscardAll()
{
    std::deque<AFirmwareEvent> events;
    {
        MutexGuard guard(fMutex);
        // Swapping empties the queue under the lock; the payloads are then freed without holding
        // it, so posting is not blocked.
        events.swap(fEvents);
    }
    for (const AFirmwareEvent& event : events)
        AFirmwareEvent::DeallocateData(event);
    return events.size();
}
