/*
 * Fixed ring of events guarded by one mutex. m_nFirst indexes the oldest unread slot and m_nCount
 * counts unread slots, so a push writes at (m_nFirst + m_nCount) mod 30 and a pop reads at
 * m_nFirst. Emptied slots are reset to kEventNone with an empty envelope. Drains copy the events
 * into a local array under the lock, so the payloads are released only after the lock is gone.
 */
#include "engine/core/EventQueue.h"

namespace D2Urod
{
EventQueue* EventQueue::get_instance()
{
    // Made once, safely, whichever thread asks first.
    static EventQueue instance;
    return &instance;
}

void EventQueue::delete_instance()
{
    EventQueue* queue = get_instance();
    // The drained events die with this array, after the guard's scope has closed.
    Event dropped[kSlotCount];
    int count = 0;
    {
        std::lock_guard<std::mutex> guard(queue->m_mutex);
        queue->take_all(dropped, count);
        // The overrun count starts over as well; the queue object itself stays.
        queue->m_nOverruns = 0;
    }
}

EventQueue::~EventQueue() = default;

void EventQueue::take_all(Event* into, int& count)
{
    count = 0;
    while (m_nCount > 0)
    {
        Event& slot = m_slots[m_nFirst];
        into[count].type = slot.type;
        into[count].message = slot.message;
        ++count;
        slot.type = kEventNone;
        slot.message = AEnvelope();
        m_nFirst = (m_nFirst + 1) % kSlotCount;
        --m_nCount;
    }
    // Once the ring is empty the read index goes back to slot 0.
    m_nFirst = 0;
}

void EventQueue::push_event(EventType type, const AEnvelope& message)
{
    // A payload that leaves the ring is released after the lock, so returning a pooled
    // message never happens inside the queue's mutex.
    AEnvelope released;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_nCount == kSlotCount)
        {
            // Full: the oldest unread event goes.
            Event& oldest = m_slots[m_nFirst];
            released = oldest.message;
            oldest.type = kEventNone;
            oldest.message = AEnvelope();
            m_nFirst = (m_nFirst + 1) % kSlotCount;
            --m_nCount;
            // Each lost event is counted, for overrun_count.
            ++m_nOverruns;
        }
        // Example: with m_nFirst 28 and 5 unread events, the new event goes into slot 33 mod 30 =
        // 3.
        Event& slot = m_slots[(m_nFirst + m_nCount) % kSlotCount];
        slot.type = type;
        slot.message = message;
        ++m_nCount;
    }
}

Event EventQueue::pop_event()
{
    Event result;
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_nCount > 0)
    {
        Event& slot = m_slots[m_nFirst];
        result.type = slot.type;
        result.message = slot.message;
        slot.type = kEventNone;
        slot.message = AEnvelope();
        m_nFirst = (m_nFirst + 1) % kSlotCount;
        --m_nCount;
    }
    return result;
}

void EventQueue::clear_queue()
{
    Event dropped[kSlotCount];
    int count = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        take_all(dropped, count);
    }
}

int EventQueue::pending_count()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_nCount;
}

uint32_t EventQueue::overrun_count()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_nOverruns;
}

void EventQueue::Lock()
{
    // A try first, then a blocking lock when the try fails.
    if (!m_mutex.try_lock())
        m_mutex.lock();
}

void EventQueue::Unlock()
{
    m_mutex.unlock();
}

bool EventQueue::TryLock()
{
    return m_mutex.try_lock();
}
}
