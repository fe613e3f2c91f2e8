/*
 * Sends MIDI clock from its own low-priority thread. run computes the period of one clock from the
 * engine's resolution and tempo, sends a clock, and waits for the target time. Each period is
 * shortened by how late the previous wait ended. Enable starts or stops the thread, and Stop waits
 * for it to end before returning.
 */
#include "firmware/midi/AMidiClockMaster.h"

#include "engine/core/facade/Core.h"
#include "firmware/midi/AMidiSystem.h"
#include "firmware/midi/Midi.h"

#include <algorithm>
#include <exception>
#include <iostream>

AMidiClockMaster::AMidiClockMaster() : juce::Thread("AMidiClockMaster")
{
}

AMidiClockMaster::~AMidiClockMaster()
{
    // Stops the thread before the object goes, since run uses this object's members.
    Stop();
}

void AMidiClockMaster::Enable(bool enable)
{
    // Calling with the current state changes nothing, so a thread is never started twice.
    if (fEnabled.exchange(enable) == enable)
        return;
    if (enable)
        Start();
    else
        Stop();
}

void AMidiClockMaster::Start()
{
    // Priority 3 of the old 0..10 scale, where 5 was normal.
    startThread(juce::Thread::Priority::low);
}

void AMidiClockMaster::Stop()
{
    if (!isThreadRunning())
        return;
    signalThreadShouldExit();
    // The first wait lasts half a clock period, at least 1 ms. If the thread is still running
    // after that, the second wait has no limit.
    int timeout = 0;
    try
    {
        timeout = static_cast<int>(CalculateClockFrequency() / 2.0f);
    }
    catch (const std::exception&)
    {
    }
    if (!waitForThreadToExit(std::max(timeout, 1)))
        waitForThreadToExit(-1);
}

float AMidiClockMaster::CalculateClockFrequency()
{
    // Twenty-four clocks to the engine's quarter note, whatever the meter's beat: the tempo
    // counts quarter notes, and so does every machine that follows the clock.
    const int ppq = Core::GetPpq();
    const float bpm = Core::Bpm();
    // Returns milliseconds per clock. Without a usable resolution or tempo it falls back to 120
    // BPM, about 20.8 ms.
    if (ppq <= 0 || !(bpm > 0.0f))
        return 60000.0f / (24.0f * 120.0f);
    // For example, ppq 96 at 120 BPM gives 60000 / (96 × 120) ≈ 5.21 ms per tick. Four ticks make
    // one clock, about 20.8 ms. Below 24 ppq the factor stays 1.
    const unsigned factor = std::max(1u, static_cast<unsigned>(ppq) / 24u);
    return 60000.0f / (static_cast<float>(ppq) * bpm) * static_cast<float>(factor);
}

double AMidiClockMaster::MillisecondCounter()
{
    return juce::Time::getMillisecondCounterHiRes();
}

double AMidiClockMaster::WaitUntil(double target)
{
    double now = MillisecondCounter();
    while (!threadShouldExit())
    {
        now = MillisecondCounter();
        const double remaining = target - now;
        if (remaining <= 0.0)
            break;
        // Sleeps half the remaining time (at most 20 ms) while more than 2 ms remain, then yields
        // until the target. It returns early when the thread is asked to exit.
        if (remaining > 2.0)
            juce::Thread::sleep(std::min(20, static_cast<int>(remaining) >> 1));
        else
            juce::Thread::yield();
    }
    return now;
}

void AMidiClockMaster::run()
{
    double lateness = 0.0;
    double last = MillisecondCounter();
    while (!threadShouldExit())
    {
        try
        {
            // Late wake-ups are paid back in the next period. For example, a 20.8 ms period that
            // woke 0.5 ms late waits only 20.3 ms next time.
            const double step = static_cast<double>(CalculateClockFrequency()) - lateness;
            const double target = last + step;
            // The clock carries a MIDI timestamp one step ahead of the MIDI system's current time.
            Midi::Realtime::SendClock(static_cast<unsigned long>(AMidiSystem::Get().Time() + static_cast<int>(step)));
            last = WaitUntil(target);
            lateness = last - target;
        }
        catch (const std::exception& error)
        {
            // After an error the thread pauses 20 ms and restarts its timing from the present, so
            // no backlog of clocks is sent.
            std::cout << "AMidiClockMaster: " << error.what() << std::endl;
            juce::Thread::sleep(20);
            last = MillisecondCounter();
            lateness = 0.0;
        }
    }
}
