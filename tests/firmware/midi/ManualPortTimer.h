#pragma once

#include "firmware/core/events/APortTimer.h"

#include <atomic>

// A port timer whose ticks the test drives by hand (NotifyClients): the platform timer is
// replaced by a flag, so no timer thread runs.
class ManualPortTimer : public APortTimer
{
public:
    ~ManualPortTimer() override { Stop(); }

    std::atomic<int> fStarts{0};
    std::atomic<int> fStops{0};

protected:
    PtError StartPortTime() override
    {
        ++fStarts;
        fStarted = true;
        return ptNoError;
    }
    void StopPortTime() override
    {
        ++fStops;
        fStarted = false;
    }
    bool PortTimeStarted() const override { return fStarted; }

private:
    std::atomic<bool> fStarted{false};
};
