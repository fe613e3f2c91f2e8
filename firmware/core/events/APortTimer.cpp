#include "firmware/core/events/APortTimer.h"

#include <exception>
#include <iostream>

#include "base/errors/AAllocationException.h"
#include "base/errors/AImplementationException.h"
#include "engine/core/realtime/ARtWakeup.h"
#include "firmware/core/events/APortTimeClient.h"

APortTimer* APortTimer::sFirmwareTimer = nullptr;

namespace
{
    constexpr int64_t kNanosPerTick = 1000000;

    // What wakes a resting timer thread. One per process, as PortTime is: Wake needs no timer
    // object, so a pointer to it never dangles. Made at load and never destroyed, since the
    // audio thread may wake it up to the end.
    D2Urod::ARtWakeup& sRest = *new D2Urod::ARtWakeup();
}

APortTimer::APortTimer() : fStartTime(0)
{
}

APortTimer::~APortTimer()
{
    {
        const std::lock_guard<std::recursive_mutex> lock(fClientLock);
        fClients.clear();
    }
    Stop();
    // A tick that stopped the timer itself may still be ending on the timer thread.
    if (!OnTickThread())
        const std::lock_guard<std::mutex> tick(fTickMutex);
}

void APortTimer::AddTimerClient(APortTimeClient* client, unsigned long period)
{
    if (period == 0)
        throw AImplementationException("A port timer client needs a period of at least 1 ms.");
    const uint32_t ticks = static_cast<uint32_t>(period);
    bool first = false;
    {
        const std::lock_guard<std::recursive_mutex> lock(fClientLock);
        // The ticks slept through so far count for the others, not for this one.
        EndRestLocked(CurrentTick());
        fClients[client] = CountDown{ticks, ticks};
        fStopPending = false;
        first = fClients.size() == 1;
    }
    if (first)
        Start();
    Wake();
}

void APortTimer::RemoveTimerClient(APortTimeClient* client)
{
    bool emptied = false;
    {
        const std::lock_guard<std::recursive_mutex> lock(fClientLock);
        if (fClients.erase(client) > 0)
            emptied = fClients.empty();
    }
    const bool onTick = OnTickThread();
    if (!onTick)
    {
        // A notification of this client under way on the timer thread ends first.
        std::unique_lock<std::mutex> lock(fNotifyMutex);
        fNotifyDone.wait(lock, [this, client] { return fNotifying != client; });
    }
    if (!emptied)
        return;
    if (onTick)
    {
        // The tick under way stops the timer when it ends, unless a client comes back.
        const std::lock_guard<std::recursive_mutex> lock(fClientLock);
        fStopPending = fClients.empty();
        return;
    }
    StopIfIdle(false);
}

bool APortTimer::HasTimerClient(const APortTimeClient* client) const
{
    const std::lock_guard<std::recursive_mutex> lock(fClientLock);
    return fClients.find(const_cast<APortTimeClient*>(client)) != fClients.end();
}

bool APortTimer::OnTickThread() const
{
    const std::lock_guard<std::mutex> lock(fNotifyMutex);
    return fTickThread == std::this_thread::get_id();
}

PtError APortTimer::StartPortTime()
{
    // PortTime gives the clock; the ticks come from this timer's own thread, which can rest.
    const PtError result = Pt_Start(1, nullptr, nullptr);
    if (result != ptNoError)
        return result;
    const uint64_t run = ++fRun;
    fThreadOrigin = D2Urod::ARtWakeup::MonotonicNanos();
    {
        const std::lock_guard<std::recursive_mutex> lock(fClientLock);
        fResting = false;
        fLastTick = 0;
        fDueTick = -1;
    }
    try
    {
        fThread = std::thread(&APortTimer::RunTicks, this, run);
    }
    catch (const std::exception&)
    {
        Pt_Stop();
        return ptHostError;
    }
    return ptNoError;
}

void APortTimer::StopPortTime()
{
    if (fThread.joinable())
    {
        ++fRun;
        sRest.Interrupt();
        if (fThread.get_id() == std::this_thread::get_id())
            fThread.detach();
        else
            fThread.join();
    }
    if (Pt_Started())
        Pt_Stop();
}

bool APortTimer::PortTimeStarted() const
{
    return Pt_Started() != 0;
}

void APortTimer::Start()
{
    const std::lock_guard<std::mutex> run(fRunMutex);
    if ((fRunning || fPortTimeIdle) && PortTimeStarted())
    {
        fRunning = true;
        fPortTimeIdle = false;
        fStartTime = Pt_Time();
        return;
    }
    // PortTime is one timer per process; started by someone else it would never call us.
    if (PortTimeStarted())
        throw AAllocationException(PortTimeErrorToString(ptAlreadyStarted));
    const PtError result = StartPortTime();
    if (result != ptNoError && result != ptAlreadyStarted)
        throw AAllocationException(PortTimeErrorToString(result));
    fRunning = true;
    fStartTime = Pt_Time();
}

void APortTimer::Stop()
{
    const std::lock_guard<std::mutex> run(fRunMutex);
    StopLocked();
}

bool APortTimer::Running() const
{
    const std::lock_guard<std::mutex> run(fRunMutex);
    return fRunning;
}

void APortTimer::StopLocked()
{
    if (!fRunning && !fPortTimeIdle)
        return;
    fRunning = false;
    fPortTimeIdle = false;
    StopPortTime();
}

void APortTimer::StopIfIdle(bool fromTick)
{
    std::unique_lock<std::mutex> run(fRunMutex, std::defer_lock);
    if (fromTick)
    {
        // Whoever holds the run lock may be waiting for this very thread to end.
        if (!run.try_lock())
            return;
    }
    else
    {
        run.lock();
    }
    {
        const std::lock_guard<std::recursive_mutex> lock(fClientLock);
        if (!fClients.empty())
            return;
    }
    if (fromTick)
    {
        // PortTime's thread cannot stop (join) itself; it idles until the next start or stop.
        fRunning = false;
        fPortTimeIdle = true;
        return;
    }
    StopLocked();
}

bool APortTimer::Resting() const
{
    const std::lock_guard<std::recursive_mutex> lock(fClientLock);
    return fResting;
}

void APortTimer::Wake()
{
    sRest.Wake();
}

int64_t APortTimer::CurrentTick() const
{
    return (D2Urod::ARtWakeup::MonotonicNanos() - fThreadOrigin) / kNanosPerTick;
}

int64_t APortTimer::BeginRestLocked(int64_t tick)
{
    fLastTick = tick;
    fResting = false;
    fDueTick = -1;
    int64_t due = -1;
    for (auto& entry : fClients)
    {
        CountDown& count = entry.second;
        count.fIdle = entry.first->PortTimerIdle();
        if (count.fIdle)
            continue;
        const int64_t at = tick + count.fRemaining;
        if (due < 0 || at < due)
            due = at;
    }
    if (due == tick + 1)
        return due;
    fResting = true;
    fDueTick = due;
    return due;
}

void APortTimer::EndRestLocked(int64_t now)
{
    if (!fResting)
        return;
    fResting = false;
    // Never past the first due tick: that one, and any after it, run as ticks.
    int64_t last = now - 1;
    if (fDueTick >= 0 && last > fDueTick - 1)
        last = fDueTick - 1;
    const int64_t skipped = last - fLastTick;
    if (skipped <= 0)
        return;
    for (auto& entry : fClients)
    {
        CountDown& count = entry.second;
        if (count.fIdle)
        {
            // Keeps its phase on the grid.
            int64_t phase = (static_cast<int64_t>(count.fRemaining) - 1 - skipped) % count.fPeriod;
            if (phase < 0)
                phase += count.fPeriod;
            count.fRemaining = static_cast<uint32_t>(phase + 1);
        }
        else
        {
            count.fRemaining -= static_cast<uint32_t>(skipped);
        }
    }
    fLastTick = last;
}

void APortTimer::RunTicks(uint64_t run)
{
    const auto quit = [this, run] { return fRun.load() != run; };
    int64_t tick = 0;
    while (!quit())
    {
        ++tick;
        D2Urod::ARtWakeup::SleepUntil(fThreadOrigin + tick * kNanosPerTick);
        if (quit())
            break;
        NotifyClients(Pt_Time());

        // Resting from here on, unless somebody is due on the next tick: a Wake from now on
        // is seen by the clients' idle checks or ends the rest.
        sRest.BeginRest();
        int64_t due = 0;
        {
            const std::lock_guard<std::recursive_mutex> lock(fClientLock);
            due = BeginRestLocked(tick);
        }
        if (due != tick + 1 && !quit())
            sRest.Rest(due < 0 ? -1 : fThreadOrigin + due * kNanosPerTick);
        sRest.EndRest();
        {
            const std::lock_guard<std::recursive_mutex> lock(fClientLock);
            EndRestLocked(CurrentTick());
            tick = fLastTick;
        }
    }
}

void APortTimer::TimerCallback(PtTimestamp time, void* userData)
{
    if (userData != nullptr)
        static_cast<APortTimer*>(userData)->NotifyClients(time);
}

void APortTimer::CallClient(APortTimeClient* client, int time)
{
    try
    {
        client->PortTimerFired(time);
    }
    catch (const std::exception& e)
    {
        std::cerr << "APortTimer: a timer client failed: " << e.what() << std::endl;
    }
    catch (...)
    {
        std::cerr << "APortTimer: a timer client failed." << std::endl;
    }
}

void APortTimer::NotifyClients(int time)
{
    const std::lock_guard<std::mutex> tick(fTickMutex);
    {
        const std::lock_guard<std::mutex> lock(fNotifyMutex);
        fTickThread = std::this_thread::get_id();
    }
    {
        const std::lock_guard<std::recursive_mutex> lock(fClientLock);
        fSnapshot.clear();
        fSnapshot.reserve(fClients.size());
        for (const auto& entry : fClients)
            fSnapshot.push_back(entry.first);
    }
    for (APortTimeClient* client : fSnapshot)
    {
        {
            const std::lock_guard<std::recursive_mutex> lock(fClientLock);
            auto found = fClients.find(client);
            if (found == fClients.end())
                continue;
            if (--found->second.fRemaining != 0)
                continue;
            found->second.fRemaining = found->second.fPeriod;
            // Marked while the client is known to be registered, so that a remover on another
            // thread waits for this call.
            const std::lock_guard<std::mutex> notifyLock(fNotifyMutex);
            fNotifying = client;
        }
        CallClient(client, time);
        {
            const std::lock_guard<std::mutex> lock(fNotifyMutex);
            fNotifying = nullptr;
        }
        fNotifyDone.notify_all();
    }
    {
        const std::lock_guard<std::mutex> lock(fNotifyMutex);
        fTickThread = std::thread::id();
    }
    bool stop = false;
    {
        const std::lock_guard<std::recursive_mutex> lock(fClientLock);
        stop = fStopPending && fClients.empty();
        fStopPending = false;
    }
    if (stop)
        StopIfIdle(true);
}

std::string APortTimer::PortTimeErrorToString(PtError error)
{
    switch (error)
    {
        case ptHostError:
            return "Porttime host error";
        case ptAlreadyStarted:
            return "Porttime already started";
        case ptAlreadyStopped:
            return "Porttime already stopped";
        case ptInsufficientMemory:
            return "Porttime insufficient memory";
        default:
            return "Unknown porttime error.";
    }
}
