#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <porttime.h>

class APortTimeClient;

// The firmware's 1 ms timer: PortTime's timer thread, running while at least one client is
// registered, counts every client down by one per tick and calls its PortTimerFired when the
// count runs out. Clients are called one after another on that thread, in address order.
//
// Threads. Clients register and unregister from any thread. The client lock guards only the
// table and is never held while a client runs, so a client may add or remove clients (itself
// included), and even delete itself, inside PortTimerFired. A client removed before its turn in
// a tick is not called in that tick, nor afterwards. RemoveTimerClient called on another thread
// than the timer's returns only once a notification of that client already under way has
// ended, so the client may be destroyed right after; do not call it while holding a lock that
// the client's PortTimerFired takes. Nothing a client throws leaves the timer thread: it is
// caught and printed, and the tick goes on with the next client.
class APortTimer
{
public:
    // Ticks between notifications, and ticks left until the next one.
    struct CountDown
    {
        uint32_t fPeriod;
        uint32_t fRemaining;
    };
    using ClientTable = std::map<APortTimeClient*, CountDown>;

    APortTimer();
    virtual ~APortTimer();
    APortTimer(const APortTimer&) = delete;
    APortTimer& operator=(const APortTimer&) = delete;

    // Sets the client's count to `period` ticks of 1 ms (re-adding restarts the count with the
    // new period); the first notification comes `period` ticks later. The first client starts
    // the timer, which throws AAllocationException when PortTime cannot start (the client stays
    // registered). A period of 0 is refused with AImplementationException.
    void AddTimerClient(APortTimeClient* client, unsigned long period);
    // Takes the client off (nothing for one not registered); the last one stops the timer.
    void RemoveTimerClient(APortTimeClient* client);
    bool HasTimerClient(const APortTimeClient* client) const;

    // Starts PortTime with this timer's callback and a 1 ms resolution. PortTime running
    // already for this timer is not an error; running for anyone else is (AAllocationException),
    // since this timer's clients would then never be called.
    void Start();
    // Stops PortTime when this timer started it. Off the timer thread it returns once the
    // thread has ended; on it, the thread ends after the current tick.
    void Stop();
    // Whether this timer's PortTime thread runs.
    bool Running() const;
    // PortTime's callback: one tick of the timer in userData.
    static void TimerCallback(PtTimestamp time, void* userData);
    // One tick: every client whose count runs out is called with `time`.
    void NotifyClients(int time);
    static std::string PortTimeErrorToString(PtError error);
    // The PortTime clock read right after the last start.
    int32_t StartTime() const { return fStartTime; }

    // Holder of the firmware's own timer (AFirmware::PortTimerSingleton), null while there is
    // none; set by firmware initialisation and cleared by clean-up.
    static APortTimer* FirmwareTimer() { return sFirmwareTimer; }
    static APortTimer* sFirmwareTimer;

protected:
    // The platform timer; tests replace these to drive ticks by hand.
    virtual PtError StartPortTime();
    virtual void StopPortTime();
    virtual bool PortTimeStarted() const;

private:
    bool OnTickThread() const;
    void StopLocked();
    // Stops when no client is left. From a tick, only when nobody else is starting or stopping.
    void StopIfIdle(bool fromTick);
    void CallClient(APortTimeClient* client, int time);

    std::atomic<int32_t> fStartTime;
    mutable std::recursive_mutex fClientLock;
    ClientTable fClients;
    std::vector<APortTimeClient*> fSnapshot; // used by the tick only, under fTickMutex

    // Serialises starting and stopping; never taken by a tick while it holds other locks.
    mutable std::mutex fRunMutex;
    bool fRunning = false; // guarded by fRunMutex
    // PortTime still runs after a tick stopped the timer: its thread cannot join itself, so
    // the next start reuses it and the next stop from another thread ends it.
    bool fPortTimeIdle = false; // guarded by fRunMutex
    // One tick at a time, even across a stop and restart.
    std::mutex fTickMutex;
    // The client being notified right now, and the thread doing it.
    mutable std::mutex fNotifyMutex;
    std::condition_variable fNotifyDone;
    APortTimeClient* fNotifying = nullptr;
    std::thread::id fTickThread;
    // The last client left during a tick on the timer thread: stop once the tick has ended.
    bool fStopPending = false; // guarded by fClientLock
};
