#pragma once

#include "firmware/leds/ALamp.h"

#include <juce_events/juce_events.h>

#include <atomic>

// The lamp half of every lit panel key. It registers itself with the firmware's LED registry
// under its LED name while it lives; the registry lights, blinks and queries it from any thread.
// Its timer (GUI thread) ends a timed light or toggles the shine while blinking. The key's lit
// look changes only on the GUI thread: every change posts an ALedStateMessage to the lamp itself.
//
// A key built on this class calls Unregister() first thing in its own destructor, so that no
// other thread reaches the lamp once its key is being torn down.
class ABlinkable : public ALamp, private juce::Timer, public juce::MessageListener
{
public:
    // The lamp's state message: kind 500, the lit phase.
    static const int kLedStateMessage = 500;
    class ALedStateMessage : public juce::Message
    {
    public:
        ALedStateMessage(int phase, const ABlinkable* lamp) : fKind(kLedStateMessage), fPhase(phase), fLamp(lamp) {}
        const int fKind;
        const int fPhase;
        const ABlinkable* const fLamp;
    };

    // Registers the lamp (an ALedIdCollisionException leaves the constructor).
    explicit ABlinkable(const char* ledName);
    ~ABlinkable() override;
    ABlinkable(const ABlinkable&) = delete;
    ABlinkable& operator=(const ABlinkable&) = delete;

    // Shine on or off; on with a duration above ALedManager::kContinuous goes dark by
    // itself after that many milliseconds. Stops any blinking.
    void Light(bool on, long durationMs) override;
    // Starts (or restarts with the new period) the timer whose ticks flip the shine.
    void StartBlinking(unsigned long intervalMs) override;
    void StopBlinking() override;

    bool IsBlinking() const { return isTimerRunning(); }
    // Shining, or its timer runs (blinking, or a timed light still pending).
    bool IsLit() const override { return fShine.load() || isTimerRunning(); }
    bool DoShine() const { return fShine.load(); }
    bool Shine() const { return fShine.load(); }

    // Leaves the LED registry; safe to call more than once.
    void Unregister();

protected:
    // Shows the lamp's current phase: keys post it to themselves (PostLedState).
    virtual void Blink() = 0;
    // Posts the current phase as an ALedStateMessage; handled later on the GUI thread.
    void PostLedState();
    // GUI thread: the key shows the phase (its toggle state, without notifying listeners).
    virtual void ShowLedState(bool lit) { (void)lit; }

private:
    void timerCallback() override;
    void handleMessage(const juce::Message& message) override;

    std::atomic<bool> fShine{false};
    std::atomic<bool> fContinuous{true};
    std::atomic<bool> fRegistered{false};
};
