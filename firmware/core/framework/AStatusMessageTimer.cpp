/*
 * Closes status messages by posting TimedWaitComplete from the firmware's port timer. The first
 * Start registers the object as a one-second client; each firing posts one event and counts one
 * open message down, and the object unregisters once the count reaches zero.
 */
#include "firmware/core/framework/AStatusMessageTimer.h"

#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/midi/APortTimer.h"

namespace
{
    constexpr unsigned long kStatusMilliseconds = 1000;
}

AStatusMessageTimer& AStatusMessageTimer::Instance()
{
    static AStatusMessageTimer* timer = new AStatusMessageTimer; // outlives the timer thread
    return *timer;
}

void AStatusMessageTimer::Start()
{
    APortTimer* timer = APortTimer::FirmwareTimer();
    if (timer == nullptr)
    {
        Post(); // no timer (no running firmware): the message closes with the next event
        return;
    }
    // Only the step from zero registers; a Start while the timer runs only raises the count that
    // later firings use up.
    if (fPending.fetch_add(1) == 0)
        timer->AddTimerClient(this, kStatusMilliseconds);
}

void AStatusMessageTimer::PortTimerFired(int)
{
    Post();
    if (fPending.fetch_sub(1) <= 1)
    {
        fPending.store(0);
        if (APortTimer* timer = APortTimer::FirmwareTimer())
            timer->RemoveTimerClient(this);
    }
}

void AStatusMessageTimer::Post()
{
    AFirmwareServices::Post(AFirmwareEvent(TimedWaitComplete, nullptr, 0, nullptr, kNoModifiers));
}
