/*
 * Housekeeping thread loop. Each round drains the release queue and prints pending diagnostics. A
 * rest waits on ARtWakeup, and a stop flag under m_mutex ends the loop.
 */
#include "engine/core/engine/AEngineWorker.h"

#include "engine/core/realtime/ARtDiagnostics.h"
#include "engine/core/realtime/ARtReleaseQueue.h"
#include "engine/core/realtime/ARtWakeup.h"

#include <chrono>

namespace D2Urod
{
AEngineWorker::AEngineWorker()
    : m_thread(&AEngineWorker::Run, this)
{
}

AEngineWorker::~AEngineWorker()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_all();
    // Ends a rest in progress, so the join below does not wait for new work.
    ARtWakeup::Worker().Interrupt();
    m_thread.join();
    // A last round on the destroying thread takes whatever was queued after the thread's final
    // round.
    RunOnce();
}

void AEngineWorker::RunOnce()
{
    ARtReleaseQueue::Drain();
    ARtDiagnostics::PrintPending();
}

void AEngineWorker::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStopping)
    {
        lock.unlock();
        bool found = true;
        try
        {
            // Work is measured before the round runs, so a rest follows only a round that had
            // nothing to do.
            found = ARtReleaseQueue::Waiting() > 0 || ARtDiagnostics::Pending();
            RunOnce();
        }
        catch (...)
        {
            // A destructor that throws must not end the program; the next round goes on.
        }
        if (!found)
            Rest();
        lock.lock();
        m_wake.wait_for(lock, std::chrono::milliseconds(kPeriodMs), [this] { return m_bStopping; });
    }
}

void AEngineWorker::Rest()
{
    ARtWakeup& wakeup = ARtWakeup::Worker();
    wakeup.BeginRest();
    bool stopping = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        stopping = m_bStopping;
    }
    // The stop flag and both queues are checked only after BeginRest, and Rest(-1) is skipped when
    // any of them shows work.
    if (!stopping && ARtReleaseQueue::Waiting() == 0 && !ARtDiagnostics::Pending())
        wakeup.Rest(-1);
    wakeup.EndRest();
}
}
