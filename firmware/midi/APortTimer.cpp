/*
 * Runs the firmware's 1 ms PortTime thread and passes each tick to the registered clients, each
 * counting down its own period. Registrations live in fClients under fClientLock. NotifyClients
 * copies the keys into fSnapshot, decrements each client's count under the lock, marks the client
 * as notified under fNotifyMutex, and calls it with no lock held. RemoveTimerClient waits on
 * fNotifyDone until that mark clears, so a client removed from another thread is not called after
 * removal returns.
 */
#include "firmware/midi/APortTimer.h"

#include <exception>
#include <iostream>

#include "firmware/core/AAllocationException.h"
#include "firmware/midi/APortTimeClient.h"

APortTimer* APortTimer::sFirmwareTimer = nullptr;

APortTimer::APortTimer() : fStartTime(0)
{
}

APortTimer::~APortTimer()
{
    {
        const juce::ScopedLock lock(fClientLock);
        // With the table emptied first, a tick still running skips every remaining client in its
        // snapshot.
        fClients.clear();
    }
    Stop();
}

void APortTimer::AddTimerClient(APortTimeClient* client, unsigned long period)
{
    // A count of 0 would wrap on its first decrement instead of firing.
    const uint32_t ticks = period == 0 ? 1u : static_cast<uint32_t>(period);
    const juce::ScopedLock lock(fClientLock);
    fClients[client] = CountDown{ticks, ticks};
    // Only a first registration starts the thread; re-adding a known client leaves the size
    // unchanged.
    if (fClients.size() == 1)
        Start();
}

void APortTimer::RemoveTimerClient(APortTimeClient* client)
{
    bool emptied = false;
    {
        const juce::ScopedLock lock(fClientLock);
        // emptied is set only when this call removed an entry, so removing an unknown client never
        // stops the timer.
        if (fClients.erase(client) > 0)
            emptied = fClients.empty();
    }
    {
        std::unique_lock<std::mutex> lock(fNotifyMutex);
        // On the timer thread, waiting would never end, because the mark clears only after the
        // client returns on this same thread.
        if (fNotifyThread != std::this_thread::get_id())
            fNotifyDone.wait(lock, [this, client] { return fNotifying != client; });
    }
    if (emptied)
    {
        // Called outside fClientLock, because stopping joins the timer thread, and a tick on that
        // thread may be waiting for that lock.
        Stop();
        // A client added while the timer was stopping needs it running.
        const juce::ScopedLock lock(fClientLock);
        if (!fClients.empty())
            Start();
    }
}

void APortTimer::Start()
{
    const PtError result = Pt_Start(1, &APortTimer::TimerCallback, this);
    // ptAlreadyStarted is accepted, for example when the thread kept running after the last client
    // left inside its own notification.
    if (result != ptNoError && result != ptAlreadyStarted)
        throw AAllocationException(PortTimeErrorToString(result));
    fStartTime = Pt_Time();
}

void APortTimer::Stop()
{
    // Stopping joins the timer thread, which cannot join itself.
    if (Pt_Started() && !OnTimerThread())
        Pt_Stop();
}

bool APortTimer::OnTimerThread()
{
    const std::lock_guard<std::mutex> lock(fNotifyMutex);
    return fNotifyThread == std::this_thread::get_id();
}

void APortTimer::TimerCallback(PtTimestamp time, void* userData)
{
    if (userData == nullptr)
        return;
    // An exception from a client ends this tick's remaining notifications here, instead of leaving
    // through PortTime's C callback.
    try
    {
        static_cast<APortTimer*>(userData)->NotifyClients(time);
    }
    catch (const std::exception& e)
    {
        std::cerr << "Port timer client failed: " << e.what() << std::endl;
    }
    catch (...)
    {
        std::cerr << "Port timer client failed." << std::endl;
    }
}

void APortTimer::NotifyClients(int time)
{
    {
        const juce::ScopedLock lock(fClientLock);
        // The member vector keeps its capacity from one tick to the next.
        fSnapshot.clear();
        fSnapshot.reserve(fClients.size());
        for (const auto& entry : fClients)
            fSnapshot.push_back(entry.first);
    }
    for (APortTimeClient* client : fSnapshot)
    {
        {
            const juce::ScopedLock lock(fClientLock);
            auto found = fClients.find(client);
            // A client removed after the snapshot was taken is skipped.
            if (found == fClients.end())
                continue;
            // With a period of 5, the client fires on the fifth tick and then every fifth tick.
            if (--found->second.fRemaining != 0)
                continue;
            found->second.fRemaining = found->second.fPeriod;
            // Marked while the client is still known to be registered, so a remover on
            // another thread waits for this call.
            const std::lock_guard<std::mutex> notifyLock(fNotifyMutex);
            fNotifying = client;
            fNotifyThread = std::this_thread::get_id();
        }
        // The mark is cleared and waiters are woken even when PortTimerFired throws.
        struct EndNotification
        {
            APortTimer& fTimer;
            ~EndNotification()
            {
                {
                    const std::lock_guard<std::mutex> lock(fTimer.fNotifyMutex);
                    fTimer.fNotifying = nullptr;
                    fTimer.fNotifyThread = std::thread::id();
                }
                fTimer.fNotifyDone.notify_all();
            }
        } end{*this};
        client->PortTimerFired(time);
    }
}

// Gives the message text for the AAllocationException that Start throws.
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
