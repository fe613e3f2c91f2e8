#pragma once

#include <atomic>
#include <cstdint>

#include <semaphore.h>

namespace D2Urod
{
    // Lets a thread that polls for work rest while there is none and be woken when some
    // arrives. Wake is wait-free and allocates nothing, so the audio thread may call it; it
    // posts only while the waiter rests, and then once per rest.
    //
    // The waiter: BeginRest, then a last look for work (so that work arriving before the
    // look is seen by it, and work arriving after it wakes the rest), then Rest unless work
    // was found, then EndRest. Whoever makes work calls Wake after making it.
    class ARtWakeup
    {
    public:
        ARtWakeup();
        ~ARtWakeup();
        ARtWakeup(const ARtWakeup&) = delete;
        ARtWakeup& operator=(const ARtWakeup&) = delete;

        void Wake();
        // Ends the current or next rest whatever the state (a request to stop, say).
        void Interrupt();

        void BeginRest();
        // Waits for a wake until `untilNanos` on the monotonic clock (MonotonicNanos), or
        // without end when negative.
        void Rest(int64_t untilNanos);
        void EndRest();
        bool Resting() const { return fResting.load(); }

        // The engine's worker rests on this one: the audio thread wakes it when it leaves
        // work (shares to drop, lines to print). Made before main runs, never destroyed.
        static ARtWakeup& Worker();

        static int64_t MonotonicNanos();
        // Sleeps until `untilNanos` on the monotonic clock, not woken by anything.
        static void SleepUntil(int64_t untilNanos);

    private:
        sem_t fSemaphore;
        std::atomic<bool> fResting{false};
        std::atomic<bool> fPosted{false};
    };
}
