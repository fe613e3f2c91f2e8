#pragma once

// Test doubles of the screen-stack tests: a concrete screen, a recording event handler and a
// counter of forced LCD redraws.

#include <functional>
#include <mutex>
#include <vector>

#include "MessageCounter.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/core/events/AFirmwareEventHandler.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/screens/AScreen.h"

namespace ScreenTest
{
    // A screen on a chosen plane that draws only its soft-key row and counts its drawings.
    class TestScreen : public AScreen
    {
    public:
        explicit TestScreen(ZPlane plane = kScreenPlane) { SetZOrder(plane); }

        void Display(ADisplay& display) override
        {
            PreDraw(display);
            PostDraw(display);
            ++fDisplayCount;
        }

        int fDisplayCount = 0;
    };

    // Records the types of the events it is offered and answers as told.
    class RecordingHandler : public AFirmwareEventHandler
    {
    public:
        explicit RecordingHandler(bool takes = false) : fTakes(takes) {}

        bool HandleEvent(const AFirmwareEvent& event) override
        {
            Record(event, fEvents);
            if (fOnEvent)
                fOnEvent(event);
            return fTakes;
        }

        bool HandleRealtimeEvent(const AFirmwareEvent& event) override
        {
            Record(event, fRealtimeEvents);
            if (fOnEvent)
                fOnEvent(event);
            return fTakes;
        }

        std::vector<FirmwareEventType> Events() const
        {
            std::lock_guard<std::mutex> lock(fMutex);
            return fEvents;
        }

        std::vector<FirmwareEventType> RealtimeEvents() const
        {
            std::lock_guard<std::mutex> lock(fMutex);
            return fRealtimeEvents;
        }

        bool fTakes;
        // Runs inside each call, after the event was recorded.
        std::function<void(const AFirmwareEvent&)> fOnEvent;

    private:
        void Record(const AFirmwareEvent& event, std::vector<FirmwareEventType>& list)
        {
            std::lock_guard<std::mutex> lock(fMutex);
            list.push_back(event.Type());
        }

        mutable std::mutex fMutex;
        std::vector<FirmwareEventType> fEvents;
        std::vector<FirmwareEventType> fRealtimeEvents;
    };

    // Counts kMsgForceRedraw broadcasts while it lives.
    class ForceRedrawCounter : public TestSupport::MessageCounter
    {
    public:
        ForceRedrawCounter() : MessageCounter(kMsgForceRedraw) {}
    };

    inline AFirmwareEvent Event(FirmwareEventType type, intptr_t data = 0, FirmwareEventModifiers modifiers = 0)
    {
        return AFirmwareEvent(type, AFirmwareEvent::IntData(data), 0, nullptr, modifiers);
    }
}
