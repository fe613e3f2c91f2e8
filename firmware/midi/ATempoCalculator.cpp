/*
 * Keeps the last two tap times and a smoothed beat interval. A tap with timeout registers with the
 * port timer for 2000 ticks, and the timer firing broadcasts the timeout and forgets the taps.
 */
#include "firmware/midi/ATempoCalculator.h"

#include "base/messages/ABroadcaster.h"
#include "firmware/midi/APortTimer.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/AMidiSystem.h"

#include <cmath>
#include <cstdlib>

ATempoCalculator::ATempoCalculator()
{
    Initialize(120.0f);
}

ATempoCalculator::~ATempoCalculator()
{
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
}

void ATempoCalculator::Initialize(float bpm)
{
    // 120 bpm gives 500 ms.
    fSmoothedInterval = static_cast<int32_t>(BpmToBeatMilliseconds(bpm));
    ClearEventTimes();
}

void ATempoCalculator::ClearEventTimes()
{
    // Leaving the timer keeps a pending timeout from firing after the taps are forgotten.
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
    fPreviousTap = -1;
    fLastTap = -1;
}

void ATempoCalculator::AddTempoEventTime(int time, bool withTimeout)
{
    if (time == 0)
        time = AMidiSystem::Get().Time();
    fPreviousTap = fLastTap.load();
    fLastTap = time;
    if (!withTimeout)
        return;
    // Re-adding restarts the count, so each tap moves the timeout two seconds on.
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->AddTimerClient(this, kTimeoutMs);
}

float ATempoCalculator::BeatsPerMinuteFromEventTimes()
{
    // The absolute value makes the order of the taps irrelevant. With 500 ms smoothed and taps 400
    // ms apart, the new interval is 460 ms, about 130.4 bpm.
    const int32_t interval = std::abs(fPreviousTap.load() - fLastTap.load());
    int32_t smoothed = static_cast<int32_t>(static_cast<float>(fSmoothedInterval.load()) * 0.6f +
                                            static_cast<float>(interval) * 0.4f);
    // Taps in the same millisecond would leave no interval to divide by.
    if (smoothed < 1)
        smoothed = 1;
    fSmoothedInterval = smoothed;
    return 60000.0f / static_cast<float>(smoothed);
}

void ATempoCalculator::PortTimerFired(int)
{
    ABroadcaster::BroadcastMessage(kMsgTapTempoTimeout, AEnvelope());
    // This runs inside its own notification on the timer thread, so RemoveTimerClient does not
    // wait here.
    ClearEventTimes();
}

uint32_t ATempoCalculator::BpmToBeatMilliseconds(float bpm)
{
    const float ms = 60000.0f / bpm;
    // NaN and negative results give 0, as does a bpm of 0, whose infinite quotient exceeds the
    // range.
    if (!(ms >= 0.0f) || ms > 4294967295.0f)
        return 0;
    return static_cast<uint32_t>(ms);
}

float ATempoCalculator::MillesecondsPerEventToEventsPerMinute(int ms)
{
    return static_cast<float>(60000.0 / ms);
}

float ATempoCalculator::BpmToTickLengthInMilleseconds(float bpm)
{
    // The beat length divided by ABeatClock's ticks per beat.
    return 60000.0f / (static_cast<float>(ABeatClock::TicksPerBeat()) * bpm);
}
