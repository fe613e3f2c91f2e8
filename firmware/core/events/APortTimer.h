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

// The firmware's 1 ms timer: a timer thread on PortTime's clock, running while at least one
// client is registered, counts every client down by one per tick and calls its PortTimerFired
// when the count runs out. Clients are called one after another on that thread, in address
// order.
//
// Rest. After a tick, when every client is idle (APortTimeClient::PortTimerIdle) or not due on
// the next tick, the thread sleeps until the first tick a client is due, or until Wake. The
// ticks slept through count for every client as if they had run, so each due time stays on
// the 1 ms grid; an idle client is simply not called during them. Whatever makes a client
// busy again calls Wake (registering a client does so itself); the next tick then runs on
// the grid within a millisecond.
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
        // Idle when the thread went to rest: not called for the ticks it sleeps through.
        bool fIdle = false;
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

    // Starts PortTime's clock with a 1 ms resolution and this timer's thread. PortTime running
    // already for this timer is not an error; running for anyone else is (AAllocationException),
    // since its clock would then not be this timer's.
    void Start();
    // Stops PortTime when this timer started it. Off the timer thread it returns once the
    // thread has ended; on it, the thread ends after the current tick.
    void Stop();
    // Whether this timer's thread runs.
    bool Running() const;
    // One tick of the timer in userData, in the shape of a PortTime callback.
    static void TimerCallback(PtTimestamp time, void* userData);
    // One tick: every client whose count runs out is called with `time`.
    void NotifyClients(int time);
    // Wakes the timer thread when it rests. Wait-free, allocates nothing and takes no lock, so
    // the audio thread may call it; does nothing while the thread runs.
    static void Wake();
    // Whether the timer thread rests right now (for tests and benchmarks).
    bool Resting() const;
    static std::string PortTimeErrorToString(PtError error);
    // The PortTime clock read right after the last start.
    int32_t StartTime() const { return fStartTime; }

    // Holder of the firmware's own timer (AFirmware::PortTimerSingleton), null while there is
    // none; set by firmware initialisation and cleared by clean-up.
    static APortTimer* FirmwareTimer() { return sFirmwareTimer; }
    static APortTimer* sFirmwareTimer;

protected:
    // The platform timer: PortTime's clock and this timer's thread. Tests replace these to
    // drive ticks by hand.
    virtual PtError StartPortTime();
    virtual void StopPortTime();
    virtual bool PortTimeStarted() const;

private:
    bool OnTickThread() const;
    void StopLocked();
    // Stops when no client is left. From a tick, only when nobody else is starting or stopping.
    void StopIfIdle(bool fromTick);
    void CallClient(APortTimeClient* client, int time);
    // The timer thread: ticks on the 1 ms grid, resting while nobody needs the next tick.
    void RunTicks(uint64_t run);
    // Ticks since the thread started, on the monotonic clock.
    int64_t CurrentTick() const;
    // After tick `tick`: the tick somebody is due at, or -1 when every client is idle. Marks
    // the idle clients and, when a tick can be skipped, starts the rest. Under fClientLock.
    int64_t BeginRestLocked(int64_t tick);
    // Ends the rest: counts the ticks slept through, up to `now - 1` but never past the first
    // due tick, for every client. Under fClientLock.
    void EndRestLocked(int64_t now);

    // The thread, its clock origin (monotonic, ns), and the number of its run: a thread
    // ends when the number moves on (a stop), even one a restart has replaced.
    std::thread fThread;
    std::atomic<int64_t> fThreadOrigin{0};
    std::atomic<uint64_t> fRun{0};
    // The rest: whether it lasts, the last tick counted and the first due tick (or -1).
    // Guarded by fClientLock.
    bool fResting = false;
    int64_t fLastTick = 0;
    int64_t fDueTick = -1;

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
