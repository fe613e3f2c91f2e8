#include "engine/core/realtime/EngineTime.h"

#include <cmath>
#include <ctime>

namespace D2Urod
{
namespace
{
    double NowMs()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
    }

    double Folded(double ms)
    {
        return std::fmod(ms, kEngineTimeWindowMs);
    }
}

timeval currentTime2()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    timeval result;
    result.tv_sec = now.tv_sec;
    result.tv_usec = static_cast<suseconds_t>(now.tv_nsec / 1000);
    return result;
}

float currentTimeMs()
{
    return static_cast<float>(Folded(NowMs()));
}

float elapsedTimeMs(float startMs)
{
    double elapsed = Folded(NowMs()) - static_cast<double>(startMs);
    // Far below zero: the clock passed the end of its window since the start. Just below
    // zero: the start was rounded up to the float's step.
    if (elapsed < -kEngineTimeWindowMs / 2.0)
        elapsed += kEngineTimeWindowMs;
    if (elapsed < 0.0)
        elapsed = 0.0;
    return static_cast<float>(elapsed);
}
}
