/*
 * A single queue, created lazily, holds a fixed ring of kSlotCount events behind one mutex. Push
 * and pop counts both only grow, and their difference is the number of unread events. Each
 * operation first increments its count and then uses that count's slot. A full ring overwrites the
 * oldest unread event.
 */
#include "engine/audio/EventQueue.h"

#include <atomic>

namespace D2Urod
{
namespace
{
    std::atomic<EventQueue*> gInstance{nullptr};
    std::mutex gInstanceMutex;

    // The slot of the n-th push or pop; unsigned counts wrap without leaving the ring.
    int SlotOf(uint32_t count)
    {
        return static_cast<int>(count % EventQueue::kSlotCount);
    }
}

EventQueue* EventQueue::get_instance()
{
    // Fast path: an acquire load sees a fully built queue once the release store at creation has
    // run.
    EventQueue* queue = gInstance.load(std::memory_order_acquire);
    if (queue != nullptr)
        return queue;
    std::lock_guard<std::mutex> guard(gInstanceMutex);
    // Under the mutex a relaxed load suffices; the lock orders it against the creating thread.
    queue = gInstance.load(std::memory_order_relaxed);
    if (queue == nullptr)
    {
        queue = new EventQueue();
        gInstance.store(queue, std::memory_order_release);
    }
    return queue;
}

void EventQueue::delete_instance()
{
    std::lock_guard<std::mutex> guard(gInstanceMutex);
    EventQueue* queue = gInstance.exchange(nullptr, std::memory_order_acq_rel);
    delete queue;
}

EventQueue::~EventQueue() = default;

void EventQueue::push_event(EventType type, const AEnvelope& message)
{
    // The slot's old payload is released after the lock, so returning a pooled message
    // never happens inside the queue's lock.
    AEnvelope replaced;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_nPushCount;
        // A full ring drops the oldest unread event.
        if (m_nPushCount - m_nPopCount > static_cast<uint32_t>(kSlotCount))
            ++m_nPopCount;
        Event& slot = m_slots[SlotOf(m_nPushCount)];
        // replaced lives until the end of the function, past the guard's scope.
        replaced = slot.message;
        slot.type = type;
        slot.message = message;
    }
}

Event EventQueue::pop_event()
{
    Event result;
    AEnvelope empty;
    std::lock_guard<std::mutex> guard(m_mutex);
    // On an empty queue a default-constructed Event is returned.
    if (m_nPopCount != m_nPushCount)
    {
        ++m_nPopCount;
        Event& slot = m_slots[SlotOf(m_nPopCount)];
        result.type = slot.type;
        result.message = slot.message;
        slot.type = kEventNone;
        slot.message = empty;
    }
    return result;
}

void EventQueue::clear_queue()
{
    // Removed payloads are kept here until the function returns, after the lock is released. At
    // most kSlotCount are needed because push never lets the gap exceed that.
    Event dropped[kSlotCount];
    int count = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        while (m_nPopCount != m_nPushCount)
        {
            ++m_nPopCount;
            Event& slot = m_slots[SlotOf(m_nPopCount)];
            dropped[count].message = slot.message;
            ++count;
            slot.type = kEventNone;
            slot.message = AEnvelope();
        }
    }
}
}
