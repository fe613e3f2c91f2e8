/*
 * Runs a panel lamp for a key. The constructor registers the lamp with the firmware's LED manager.
 * Light and timerCallback set the shine flag and call Blink, which the shown keys route to
 * PostLedState. The posted message comes back on the message thread, where handleMessage passes
 * its phase to ShowLedState.
 */
#include "desktop/shell/keys/ABlinkable.h"

#include "firmware/leds/ALedManager.h"
#include "firmware/core/firmware/AFirmware.h"

ABlinkable::ABlinkable(const char* ledName)
{
    // Makes the weak reference that posted messages hold now, on the building thread, so that
    // lamps lit from other threads never create it concurrently.
    juce::WeakReference<juce::MessageListener> self(this);
    (void)self;
    if (ALedManager* leds = AFirmware::LedManagerSingleton())
    {
        leds->RegisterLed(ledName, this);
        fRegistered = true;
    }
}

ABlinkable::~ABlinkable()
{
    Unregister();
    stopTimer();
}

void ABlinkable::Unregister()
{
    // The exchange turns every later call into a no-op, so a key's own destructor and this base
    // destructor may both call it.
    if (!fRegistered.exchange(false))
        return;
    if (ALedManager* leds = AFirmware::LedManagerSingleton())
        leds->UnregisterLed(this);
}

void ABlinkable::Light(bool on, long durationMs)
{
    fShine = on;
    Blink();
    // A duration at or below kContinuous keeps the new state with no timer. Any longer duration
    // lights the lamp until timerCallback turns it off.
    fContinuous = durationMs <= ALedManager::kContinuous;
    if (on && !fContinuous)
        startTimer(static_cast<int>(durationMs));
    else
        stopTimer();
}

void ABlinkable::StartBlinking(unsigned long intervalMs)
{
    startTimer(static_cast<int>(intervalMs));
}

void ABlinkable::StopBlinking()
{
    if (isTimerRunning())
        stopTimer();
}

void ABlinkable::timerCallback()
{
    // In continuous mode a running timer, such as the one StartBlinking starts, toggles the lamp
    // at each interval. A timed light is turned off once instead, and the lamp returns to
    // continuous mode.
    if (fContinuous)
    {
        fShine = !fShine;
    }
    else
    {
        stopTimer();
        fShine = false;
        fContinuous = true;
    }
    Blink();
}

void ABlinkable::PostLedState()
{
    postMessage(new ALedStateMessage(fShine.load() ? 1 : 0, this));
}

void ABlinkable::handleMessage(const juce::Message& message)
{
    const auto* state = dynamic_cast<const ALedStateMessage*>(&message);
    if (state != nullptr && state->fKind == kLedStateMessage && state->fLamp == this)
        ShowLedState(state->fPhase != 0);
}
