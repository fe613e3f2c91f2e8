/*
 * Registers the lamp with the LED registry, when one exists, and leaves it after stopping the
 * timer. Light sets and shows the shine, then either arms the timer for a timed light or stops it.
 * The timer tick flips the shine while continuous, or ends a timed light dark.
 */
#include "desktop/shell/ABlinkable.h"

#include "desktop/shell/ALedManager.h"
#include "firmware/core/AFirmware.h"

ABlinkable::ABlinkable(const char* ledName)
{
    if (ALedManager* leds = AFirmware::LedManagerSingleton())
        leds->RegisterLed(ledName, this);
}

ABlinkable::~ABlinkable()
{
    stopTimer();
    if (ALedManager* leds = AFirmware::LedManagerSingleton())
        leds->UnregisterLed(this);
}

void ABlinkable::Light(bool on, long durationMs)
{
    fShine = on;
    Blink();
    // For example, Light(true, 100) arms a 100 ms timer, while a duration of 0 or less keeps the
    // shine until the next call.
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
    if (fContinuous)
    {
        fShine = !fShine;
    }
    else
    {
        // A timed light fires only once: it goes dark and returns to continuous.
        stopTimer();
        fShine = false;
        fContinuous = true;
    }
    Blink();
}
