#pragma once

#include "firmware/core/events/APortTimeClient.h"

#include <atomic>

// Closes status messages (a wait screen ended by TimedWaitComplete) one second each after they
// opened, from the port timer, so the firmware thread goes on meanwhile. One object for the
// whole program; Start may be called from the firmware thread while earlier messages are open.
class AStatusMessageTimer : public APortTimeClient
{
public:
    static AStatusMessageTimer& Instance();

    void Start();
    void PortTimerFired(int) override;

private:
    AStatusMessageTimer() = default;
    static void Post();

    std::atomic<int> fPending{0};
};
