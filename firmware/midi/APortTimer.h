#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <juce_core/juce_core.h>
#include <porttime.h>

class APortTimeClient;

// The firmware's 1 ms timer: one PortTime thread, running while at least one client is
// registered, counts every client down by one per tick and calls its PortTimerFired when the
// count runs out. The client lock is never held while a client runs, so clients may add or
// remove clients (themselves included) from inside PortTimerFired.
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
    ~APortTimer();
    APortTimer(const APortTimer&) = delete;
    APortTimer& operator=(const APortTimer&) = delete;

    // Sets the client's count to `period` ticks (re-adding restarts the count); the first client
    // starts the timer thread, which throws AAllocationException when PortTime cannot start.
    // A period of 0 counts as 1.
    void AddTimerClient(APortTimeClient* client, unsigned long period);
    // Takes the client off; the last one stops the timer thread. Called on another thread than
    // the timer's, it returns only when a notification of that client under way has ended.
    // (The timer thread cannot stop itself: when the last client leaves inside its own
    // notification, the thread idles until the next stop from another thread.)
    void RemoveTimerClient(APortTimeClient* client);

    void Start();
    void Stop();
    static void TimerCallback(PtTimestamp time, void* userData);
    // One tick.
    void NotifyClients(int time);
    static std::string PortTimeErrorToString(PtError error);

    // The firmware's own timer, or null while there is none.
    static APortTimer* FirmwareTimer() { return sFirmwareTimer; }
    static APortTimer* sFirmwareTimer;

private:
    int32_t fStartTime;
    juce::CriticalSection fClientLock;
    ClientTable fClients;
    std::vector<APortTimeClient*> fSnapshot;

    bool OnTimerThread();

    // The client being notified right now, and the thread doing it.
    std::mutex fNotifyMutex;
    std::condition_variable fNotifyDone;
    APortTimeClient* fNotifying = nullptr;
    std::thread::id fNotifyThread;
};
