/*
 * Carries out the event ring declared alongside: every operation other than posting from the audio
 * thread takes the mutex, first moves what the audio thread left in its lock-free ring into the 30
 * slots in order, then does its own work. Payloads that leave the slots go into a local Dropped
 * collection declared before the lock guard. Because locals are destroyed in reverse order, that
 * collection is destroyed after the mutex is released, so payloads are released outside the lock.
 * The audio thread only pushes to its own ring and bumps an atomic overrun count.
 */
#include "engine/core/engine/EventQueue.h"

#include "engine/core/realtime/ARtReleaseQueue.h"
#include "engine/core/engine/AudioEngine.h"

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
    // Declared before the guard so the payloads it collects are released only after the mutex is
    // unlocked.
    Dropped dropped;
    {
        std::lock_guard<std::mutex> guard(queue->m_mutex);
        queue->take_audio_events(dropped);
        queue->take_all(dropped);
        queue->m_nOverruns = 0;
        queue->m_nAudioOverruns = 0;
    }
}

EventQueue::~EventQueue() = default;

// Moves the event's payload into the next free entry and leaves the source slot empty; once all
// kSize entries are taken, the payload is released here instead, inside the caller's lock.
void EventQueue::Dropped::Add(Event& event)
{
    if (count < kSize)
    {
        events[count].type = event.type;
        events[count].message = std::move(event.message);
        ++count;
    }
    event.type = kEventNone;
    event.message = AEnvelope();
}

// Walks from the oldest slot forward, wrapping at kSlotCount; with m_nCount at zero it only resets
// the start index.
void EventQueue::take_all(Dropped& dropped)
{
    while (m_nCount > 0)
    {
        dropped.Add(m_slots[m_nFirst]);
        m_nFirst = (m_nFirst + 1) % kSlotCount;
        --m_nCount;
    }
    // With no events left, any start index is valid; resetting it to 0 keeps later indexing from
    // slot 0.
    m_nFirst = 0;
}

void EventQueue::append(EventType type, const AEnvelope& message, Dropped& dropped)
{
    // Eviction keeps the count at most kSlotCount, so the write below never lands on an unread
    // event.
    if (m_nCount == kSlotCount)
    {
        // Full: the oldest unread event goes.
        dropped.Add(m_slots[m_nFirst]);
        m_nFirst = (m_nFirst + 1) % kSlotCount;
        --m_nCount;
        ++m_nOverruns;
    }
    // The slot just past the newest event, wrapping: with m_nFirst 28 and m_nCount 5, (28 + 5) %
    // 30 gives slot 3.
    Event& slot = m_slots[(m_nFirst + m_nCount) % kSlotCount];
    slot.type = type;
    slot.message = message;
    ++m_nCount;
}

void EventQueue::take_audio_events(Dropped& dropped)
{
    AudioEntry entry;
    // Entries come out in the order the audio thread pushed them, so a clear request discards
    // exactly the events that reached the slots before it.
    while (m_audioEvents.TryPop(entry))
    {
        if (entry.clear)
            take_all(dropped);
        else
            append(entry.event.type, entry.event.message, dropped);
        // The payload was copied into a slot; emptying the local entry drops its own reference
        // before the next pop reuses it.
        entry.event.message = AEnvelope();
    }
    // Overruns counted by the audio thread are folded into the shared count and its own counter
    // reset, all in one exchange.
    m_nOverruns += m_nAudioOverruns.exchange(0, std::memory_order_relaxed);
}

void EventQueue::post_from_audio_thread(EventType type, const AEnvelope& message)
{
    AudioEntry entry;
    entry.event.type = type;
    entry.event.message = message;
    // On the audio thread no mutex is taken and nothing is freed; only the ring push and, on
    // failure, a hand-off to the release queue.
    if (!m_audioEvents.TryPush(std::move(entry)))
    {
        // The reader is far behind: this event is lost, and its payload is released later.
        m_nAudioOverruns.fetch_add(1, std::memory_order_relaxed);
        ARtReleaseQueue::Release(entry.event.message);
    }
}

void EventQueue::push_event(EventType type, const AEnvelope& message)
{
    if (AudioEngine::IsAudioThread())
    {
        post_from_audio_thread(type, message);
        // The reader is woken even though the event sits only in the audio ring; any reader call
        // moves it into the slots first.
        wake_reader();
        return;
    }
    // Payloads that leave the ring are released after the lock, so returning a pooled
    // message never happens inside the queue's mutex.
    Dropped dropped;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        take_audio_events(dropped);
        append(type, message, dropped);
    }
    wake_reader();
}

void EventQueue::set_reader_wake(ReaderWake wake)
{
    m_readerWake.store(wake);
}

void EventQueue::wake_reader() const
{
    if (ReaderWake wake = m_readerWake.load())
        wake();
}

Event EventQueue::pop_event()
{
    Event result;
    Dropped dropped;
    // Guard declared after `dropped`, so evicted payloads are released once the mutex is free;
    // `result` leaves with the popped payload moved out of its slot.
    std::lock_guard<std::mutex> guard(m_mutex);
    take_audio_events(dropped);
    if (m_nCount > 0)
    {
        Event& slot = m_slots[m_nFirst];
        result.type = slot.type;
        result.message = std::move(slot.message);
        slot.type = kEventNone;
        slot.message = AEnvelope();
        m_nFirst = (m_nFirst + 1) % kSlotCount;
        --m_nCount;
    }
    return result;
}

void EventQueue::clear_queue()
{
    // An audio-thread clear is queued as a marker rather than applied, keeping the audio thread
    // off the mutex; if the ring is full the request is lost and counted as an overrun.
    if (AudioEngine::IsAudioThread())
    {
        // Everything posted so far is discarded when the queue is next used.
        AudioEntry entry;
        entry.clear = true;
        if (!m_audioEvents.TryPush(std::move(entry)))
            m_nAudioOverruns.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    Dropped dropped;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        take_audio_events(dropped);
        take_all(dropped);
    }
}

bool EventQueue::has_news(uint32_t seenOverruns) const
{
    // Reads four atomics without the lock: events waiting in either ring, audio overruns not yet
    // folded in, or a shared overrun count differing from what the caller last saw.
    return !m_audioEvents.LooksEmpty() || m_nCount.load() > 0 || m_nAudioOverruns.load(std::memory_order_relaxed) != 0
           || m_nOverruns.load() != seenOverruns;
}

int EventQueue::pending_count()
{
    Dropped dropped;
    std::lock_guard<std::mutex> guard(m_mutex);
    take_audio_events(dropped);
    return m_nCount;
}

uint32_t EventQueue::overrun_count()
{
    Dropped dropped;
    std::lock_guard<std::mutex> guard(m_mutex);
    take_audio_events(dropped);
    return m_nOverruns;
}

void EventQueue::Lock()
{
    // A free mutex is taken without blocking; otherwise the call waits for it.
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
