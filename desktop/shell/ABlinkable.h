#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

// Base of every panel control with a lamp. Registers itself with the firmware's LED
// registry under its LED name while it lives. The timer (GUI thread) ends a timed light
// or toggles the shine while blinking; Blink() shows the current state.
class ABlinkable : private juce::Timer
{
public:
    explicit ABlinkable(const char* ledName);
    ~ABlinkable() override;
    ABlinkable(const ABlinkable&) = delete;
    ABlinkable& operator=(const ABlinkable&) = delete;

    // Shine on or off; on with a duration above ALedManager::kContinuous goes dark by
    // itself after that many milliseconds. Stops any blinking.
    void Light(bool on, long durationMs);
    void StartBlinking(unsigned long intervalMs);
    void StopBlinking();

    bool IsBlinking() const { return isTimerRunning(); }
    // Shining, or its timer runs (blinking, or a timed light still pending).
    bool IsLit() const { return fShine || isTimerRunning(); }
    bool Shine() const { return fShine; }

protected:
    // Shows the lamp's state; called on the thread that changed it.
    virtual void Blink() = 0;

private:
    void timerCallback() override;

    std::atomic<bool> fShine{false};
    std::atomic<bool> fContinuous{true};
};
