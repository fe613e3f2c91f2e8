#pragma once

#include "firmware/core/events/AFirmwareEvent.h"

#include <pthread.h>

#include <cstddef>
#include <deque>

// The firmware's event queue: first in, first out, unbounded, fed by any thread and emptied by
// the firmware's event thread. A POSIX mutex guards it; a condition variable wakes the reader
// once per posted event. Posting never waits for the reader's work.
//
// Events hand their payloads over with them (see AFirmwareEvent::DeallocateData): whatever is
// still queued when the queue is discarded or destroyed has its payload freed.
class AFirmwareEventQueue
{
public:
    AFirmwareEventQueue();
    AFirmwareEventQueue(const AFirmwareEventQueue&) = delete;
    AFirmwareEventQueue& operator=(const AFirmwareEventQueue&) = delete;
    // Frees the payloads of the events still queued.
    ~AFirmwareEventQueue();

    // Appends a copy and wakes the reader. A failed signal is reported on standard error; the
    // event stays queued. Always true.
    bool Post(const AFirmwareEvent& event);
    // Waits until an event is queued, then removes and returns the oldest one.
    AFirmwareEvent Take();
    bool IsEmpty() const;
    size_t Size() const;
    // Removes every queued event, frees its payload and answers how many there were.
    size_t DiscardAll();

private:
    mutable pthread_mutex_t fMutex;
    pthread_cond_t fCondition;
    std::deque<AFirmwareEvent> fEvents;
};
