#pragma once

#include "engine/audio/Object.h"
#include "firmware/core/AEnvelope.h"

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

    // The ring of 30 events through which the engine tells the firmware what happened.
    // Any thread posts; the firmware's poller takes them out. Posting allocates nothing.
    class EventQueue : public Object
    {
    public:
        static constexpr int kSlotCount = 30;

        // The one queue, created on first use.
        static EventQueue* get_instance();
        // Destroys the queue; the next get_instance makes a fresh one.
        static void delete_instance();

        ~EventQueue() override;

        // Appends an event. When 30 events are unread the oldest slot is overwritten.
        void push_event(EventType type, const AEnvelope& message);
        // The oldest unread event, or one of type kEventNone.
        Event pop_event();
        // Discards every unread event.
        void clear_queue();

    private:
        EventQueue() = default;

        std::mutex m_mutex;
        uint32_t m_nPopCount = 0;
        uint32_t m_nPushCount = 0;
        Event m_slots[kSlotCount];
    };
}
