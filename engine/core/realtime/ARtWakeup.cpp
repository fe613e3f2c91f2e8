#include "engine/core/realtime/ARtWakeup.h"

#include <cerrno>

#include <time.h>

namespace D2Urod
{
namespace
{
    constexpr int64_t kNanosPerSecond = 1000000000;

    timespec ToTimespec(int64_t nanos)
    {
        timespec result{};
        result.tv_sec = static_cast<time_t>(nanos / kNanosPerSecond);
        result.tv_nsec = static_cast<long>(nanos % kNanosPerSecond);
        return result;
    }

    ARtWakeup& gWorker = *new ARtWakeup();
}

ARtWakeup& ARtWakeup::Worker()
{
    return gWorker;
}

ARtWakeup::ARtWakeup()
{
    sem_init(&fSemaphore, 0, 0);
}

ARtWakeup::~ARtWakeup()
{
    sem_destroy(&fSemaphore);
}

void ARtWakeup::Wake()
{
    // Pairs with the fence of BeginRest: either the waiter's last look sees the work made
    // before this call, or this call sees the waiter resting.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!fResting.load())
        return;
    if (fPosted.exchange(true))
        return;
    sem_post(&fSemaphore);
}

void ARtWakeup::Interrupt()
{
    sem_post(&fSemaphore);
}

void ARtWakeup::BeginRest()
{
    fPosted = false;
    fResting = true;
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void ARtWakeup::Rest(int64_t untilNanos)
{
    if (untilNanos < 0)
    {
        while (sem_wait(&fSemaphore) != 0 && errno == EINTR)
        {
        }
        return;
    }
    const timespec until = ToTimespec(untilNanos);
    while (sem_clockwait(&fSemaphore, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR)
    {
    }
}

void ARtWakeup::EndRest()
{
    fResting = false;
    // A post that came late for the rest just ended must not cut the next one short.
    while (sem_trywait(&fSemaphore) == 0)
    {
    }
}

int64_t ARtWakeup::MonotonicNanos()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

void ARtWakeup::SleepUntil(int64_t untilNanos)
{
    const timespec until = ToTimespec(untilNanos);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
    {
    }
}
}
