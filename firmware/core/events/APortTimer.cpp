#include "firmware/core/events/APortTimer.h"

#include <exception>
#include <iostream>

#include "base/errors/AAllocationException.h"
#include "base/errors/AImplementationException.h"
#include "firmware/core/events/APortTimeClient.h"

APortTimer* APortTimer::sFirmwareTimer = nullptr;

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
        fClients[client] = CountDown{ticks, ticks};
        fStopPending = false;
        first = fClients.size() == 1;
    }
    if (first)
        Start();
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
    return Pt_Start(1, &APortTimer::TimerCallback, this);
}

void APortTimer::StopPortTime()
{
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
