#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Sends MIDI timing clock (0xF8) while enabled, 24 per quarter note at the engine's tempo, on
// a thread of its own. Each clock is stamped with the time it is due, so the MIDI output fixes
// the send time, and each wait is shortened by the previous wake-up's lateness so errors do
// not add up. The clock runs whenever it is enabled, playing or not.
class AMidiClockMaster : public juce::Thread
{
public:
    AMidiClockMaster();
    // Disable before deleting: the thread must not run any more.
    ~AMidiClockMaster() override;
    AMidiClockMaster(const AMidiClockMaster&) = delete;
    AMidiClockMaster& operator=(const AMidiClockMaster&) = delete;

    // Starts (true) or stops (false) the clock; the same value again does nothing.
    void Enable(bool enable);
    bool Enabled() const { return fEnabled.load(); }
    // Starts the thread below normal priority.
    void Start();
    // Asks the thread to end and waits until it has (it ends within about 20 ms); never ends
    // it by force, since it may be inside a MIDI send.
    void Stop();
    // The clock interval in ms at the engine's tempo and resolution.
    float CalculateClockFrequency();

    void run() override;

protected:
    // Waits until the millisecond counter reaches the target; returns its last reading.
    virtual double WaitUntil(double target);
    // The high-resolution millisecond counter.
    virtual double MillisecondCounter();

private:
    std::atomic<bool> fEnabled{false};
};
