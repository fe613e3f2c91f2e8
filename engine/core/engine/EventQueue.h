#pragma once

#include "engine/core/realtime/ARtRing.h"
#include "engine/core/engine/Object.h"
#include "base/messages/AEnvelope.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace D2Urod
{
    // Codes of the events the engine posts to the firmware.
    enum EventType : int32_t
    {
        kEventNone = 0,
        kEventStateChanged = 1,
        kEventPatternChanged = 2,
        kEventPatternModified = 3,
        kEventSelectedPatternChanged = 4,
        kEventSelectedInstrumentChanged = 5,
        kEventProcessOverrun = 7,
        kEventNotePlayed = 8,
        kEventError = 9,
        kEventBeat = 10
    };

    // One queued event: its code and its payload.
    struct Event
    {
        EventType type = kEventNone;
        AEnvelope message;
    };

    // The ring of 30 events through which the engine tells the firmware what happened. Any
    // thread posts; one reader (the firmware's engine-event poller) takes them out, oldest
    // first. Posting never fails and allocates nothing.
    //
    // The audio thread never waits for the queue's mutex: what it posts (and its requests to
    // discard the waiting events) goes through a lock-free ring of its own, which every other
    // operation of the queue moves into the 30 slots first, in order. Other threads post
    // under the mutex.
    //
    // When 30 events are unread, a further event drops the oldest unread one (its payload is
    // released) so that the rest keep their order; every dropped event is counted
    // (overrun_count) for the reader to report. When the audio thread's own ring is full,
    // its newest event is dropped and counted the same way.
    class EventQueue : public Object
    {
    public:
        static constexpr int kSlotCount = 30;
        // Events the audio thread can post between two reads of the queue.
        static constexpr std::size_t kAudioSlotCount = 128;

        // The one queue of the process, made on first use.
        static EventQueue* get_instance();
        // Empties the queue and its counts, releasing every waiting payload. The queue object
        // itself stays, so a reader holding it is never left with a freed object.
        static void delete_instance();

        ~EventQueue() override;

        void push_event(EventType type, const AEnvelope& message);
        // The oldest unread event, or one of type kEventNone with an empty envelope.
        Event pop_event();
        // Discards every unread event, releasing the payloads.
        void clear_queue();
        // Events waiting to be read.
        int pending_count();
        // Events dropped by overruns since the queue was made or emptied by delete_instance.
        uint32_t overrun_count();
        // A look without the mutex, for a reader that polls: false when no event waits to be
        // read and the overrun count is `seenOverruns`, so that popping would find nothing
        // and overrun_count would answer `seenOverruns`. An event posted during the look may
        // be missed; the next look sees it.
        bool has_news(uint32_t seenOverruns) const;

        // Called after every post, on the posting thread, so that a reader resting between
        // looks knows there is news. It runs on the audio thread too: it must be wait-free and
        // allocate nothing. Null (the start) calls nothing.
        using ReaderWake = void (*)();
        void set_reader_wake(ReaderWake wake);

        // The queue's mutex, for callers that must keep the queue still.
        void Lock();
        void Unlock();
        // Takes the mutex when it is free; false at once otherwise.
        bool TryLock();

    private:
        // An entry of the audio thread's ring: an event, or a request to discard every event
        // posted before it.
        struct AudioEntry
        {
            Event event;
            bool clear = false;
        };

        // Released payloads are kept here until the mutex is free again.
        struct Dropped
        {
            static constexpr int kSize = kSlotCount + static_cast<int>(kAudioSlotCount);
            Event events[kSize];
            int count = 0;
            void Add(Event& event);
        };

        EventQueue() = default;
        // Moves every unread payload into `dropped` and empties the slots.
        void take_all(Dropped& dropped);
        // Appends one event to the slots, dropping the oldest when they are full.
        void append(EventType type, const AEnvelope& message, Dropped& dropped);
        // Moves what the audio thread posted into the slots. Under the mutex.
        void take_audio_events(Dropped& dropped);
        void post_from_audio_thread(EventType type, const AEnvelope& message);

        void wake_reader() const;

        std::mutex m_mutex;
        std::atomic<ReaderWake> m_readerWake{nullptr};
        int m_nFirst = 0;   // slot of the oldest unread event
        // Written under the mutex; atomic for has_news.
        std::atomic<int> m_nCount{0};   // unread events, 0 to kSlotCount
        std::atomic<uint32_t> m_nOverruns{0};
        std::atomic<uint32_t> m_nAudioOverruns{0};
        Event m_slots[kSlotCount];
        ARtRing<AudioEntry, kAudioSlotCount> m_audioEvents;
    };
}
