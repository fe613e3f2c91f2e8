#pragma once

#include "firmware/core/events/APortTimeClient.h"

#include <atomic>
#include <cstdint>

// Tap tempo: remembers the times of the last two taps of the tempo button, smooths the
// interval between them against the interval of the tempo in force, and forgets the taps when
// no tap follows within two seconds (broadcasting kMsgTapTempoTimeout). Also holds the
// program's tempo-to-milliseconds conversions.
//
// Taps come on the thread of the tempo button's realtime event, the timeout on the port-timer
// thread; the fields are atomic.
class ATempoCalculator : public APortTimeClient
{
public:
    static constexpr int32_t kTimeoutMs = 2000;

    ATempoCalculator();
    ~ATempoCalculator() override;

    // Smooths the next taps against this tempo; forgets the taps.
    void Initialize(float bpm);
    // Forgets the taps and leaves the port timer.
    void ClearEventTimes();
    // Records a tap at `time` (PortTime ms; 0 means now). With the timeout, the taps are
    // forgotten two seconds after this one unless another tap comes.
    void AddTempoEventTime(int time, bool withTimeout);
    void AddTempoEventTimeNoTimeout(int time) { AddTempoEventTime(time, false); }
    // Two taps are recorded.
    bool Ready() const { return fPreviousTap.load() != -1; }
    // The tempo from the last two taps, smoothed: interval = 0.6 x previous + 0.4 x new.
    float BeatsPerMinuteFromEventTimes();
    // The timeout.
    void PortTimerFired(int time) override;

    // 60000 / bpm, truncated: the beat in ms.
    static uint32_t BpmToBeatMilliseconds(float bpm);
    static float MillesecondsPerEventToEventsPerMinute(int ms);
    // The length of one sequencer tick at this tempo, in ms.
    static float BpmToTickLengthInMilleseconds(float bpm);

    int32_t PreviousTap() const { return fPreviousTap.load(); }
    int32_t LastTap() const { return fLastTap.load(); }
    int32_t SmoothedInterval() const { return fSmoothedInterval.load(); }

private:
    std::atomic<int32_t> fPreviousTap{-1};
    std::atomic<int32_t> fLastTap{-1};
    std::atomic<int32_t> fSmoothedInterval{0};
};
