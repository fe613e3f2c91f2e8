#pragma once

#include <sys/time.h>

namespace D2Urod
{
    // The engine's clock for its time budgets: a monotonic clock, so a change of the time
    // of day never makes a cycle look slow or fast.

    // The clock as seconds and microseconds.
    timeval currentTime2();

    // Length of the window the millisecond clock is folded into, so that a float keeps
    // fractions of a millisecond however long the program runs.
    constexpr double kEngineTimeWindowMs = 1048576.0;

    // The clock in milliseconds, folded into [0, kEngineTimeWindowMs).
    float currentTimeMs();

    // Milliseconds from `startMs` (a currentTimeMs reading) to now; correct across a fold
    // as long as less than one window has passed.
    float elapsedTimeMs(float startMs);

    // Profiling hooks around parts of the note-queue update; they measure nothing.
    inline void MeasureTimeBefore(const char*) {}
    inline void MeasureTimeAfter() {}
}
