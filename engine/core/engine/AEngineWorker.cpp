#include "engine/core/engine/AEngineWorker.h"

#include "engine/core/realtime/ARtDiagnostics.h"
#include "engine/core/realtime/ARtReleaseQueue.h"

#include <algorithm>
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
    m_thread.join();
    RunOnce();
}

std::size_t AEngineWorker::RunOnce()
{
    const std::size_t dropped = ARtReleaseQueue::Drain();
    ARtDiagnostics::PrintPending();
    return dropped;
}

int AEngineWorker::NextWaitMs(int lastWaitMs, std::size_t dropped)
{
    if (dropped > 0 || lastWaitMs < kPeriodMs)
        return kPeriodMs;
    return std::min(2 * lastWaitMs, kIdlePeriodMs);
}

void AEngineWorker::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    int wait = kPeriodMs;
    while (!m_bStopping)
    {
        lock.unlock();
        std::size_t dropped = 1;
        try
        {
            dropped = RunOnce();
        }
        catch (...)
        {
            // A destructor that throws must not end the program; the next round goes on.
        }
        wait = NextWaitMs(wait, dropped);
        lock.lock();
        m_wake.wait_for(lock, std::chrono::milliseconds(wait), [this] { return m_bStopping; });
    }
}
}
