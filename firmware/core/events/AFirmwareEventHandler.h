#pragma once

#include <atomic>

class AFirmwareEvent;

// Everything that sits on the screen stack as an event handler: mode controllers and modal
// dialogs. Queued events reach HandleEvent on the firmware thread; realtime events reach
// HandleRealtimeEvent on the sender's thread (see AFirmware::HandleRealtimeEvent).
class AFirmwareEventHandler
{
public:
    AFirmwareEventHandler() : fActive(false) {}
    AFirmwareEventHandler(const AFirmwareEventHandler& other) : fActive(other.Active()) {}
    AFirmwareEventHandler& operator=(const AFirmwareEventHandler& other)
    {
        SetActive(other.Active());
        return *this;
    }
    // Marks the handler inactive.
    virtual ~AFirmwareEventHandler();

    // Marks the handler active.
    virtual void Activate();
    // Marks the handler inactive and answers true; a subclass may answer false to refuse.
    virtual bool Deactivate();
    // True when the handler has taken the event (and with it the event's payload).
    virtual bool HandleEvent(const AFirmwareEvent& event) = 0;
    // Called on the sender's thread while the screen stack is locked; keep it short, and take
    // neither the GUI message lock nor the frame-buffer lock here. True when the handler has
    // taken the event and its payload. The base takes nothing.
    virtual bool HandleRealtimeEvent(const AFirmwareEvent& event);

    bool Active() const { return fActive.load(std::memory_order_acquire); }
    void SetActive(bool active) { fActive.store(active, std::memory_order_release); }

private:
    std::atomic<bool> fActive;
};
