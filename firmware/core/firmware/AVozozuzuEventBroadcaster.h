#pragma once

#include "firmware/core/events/APortTimeClient.h"

#include <atomic>
#include <cstdint>

namespace D2Urod
{
    class EventQueue;
    struct Event;
}

// The bridge from the engine's event queue to the firmware: a client of the 1 ms port timer
// that, on every tick, takes every pending engine event and broadcasts the ones the firmware
// cares about (beats as kMsgEngineTick, played notes as kMsgEngineNotePlayed, processing
// overloads as kMsgEngineOverload) or, for an engine error, opens a message box. Other engine
// events are dropped. Events the queue lost to an overrun are reported on standard error.
//
// Everything runs on the port-timer thread; an exception from a listener is printed and the
// draining goes on.
class AVozozuzuEventBroadcaster : public APortTimeClient
{
public:
    // Registers with the firmware's port timer (when there is one) with a period of 1 tick.
    AVozozuzuEventBroadcaster();
    // Leaves the port timer first.
    ~AVozozuzuEventBroadcaster() override;

    // Drains the engine's event queue; `time` is not used.
    void PortTimerFired(int time) override;
    // Nothing to drain: the engine wakes the timer when it posts.
    bool PortTimerIdle() const override;
    // Leaves the firmware's port timer.
    virtual void UnhookTimer();

    // Drains the given queue: what a tick does with the engine's.
    void Drain(D2Urod::EventQueue& queue);

private:
    void Dispatch(D2Urod::Event& event);
    void ReportOverruns(D2Urod::EventQueue& queue);

    // Written by the draining thread; atomic for the timer's idle check.
    std::atomic<uint32_t> fReportedOverruns;
};
