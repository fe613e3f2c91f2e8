#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace D2Urod
{
    // The engine's housekeeping thread: it drops the shares the audio thread handed over
    // (ARtReleaseQueue) and prints the diagnostic lines the audio thread noted
    // (ARtDiagnostics), every few milliseconds while there are shares to drop; rounds that
    // find none space the next ones out, up to kIdlePeriodMs, so an engine at rest costs
    // next to nothing. Runs from construction to destruction; the destructor does a last
    // round.
    class AEngineWorker
    {
    public:
        static constexpr int kPeriodMs = 5;
        static constexpr int kIdlePeriodMs = 50;

        AEngineWorker();
        ~AEngineWorker();

        AEngineWorker(const AEngineWorker&) = delete;
        AEngineWorker& operator=(const AEngineWorker&) = delete;

        // One round on the calling thread; the number of shares dropped.
        static std::size_t RunOnce();
        // The wait before the next round, after a round that dropped `dropped` shares and
        // followed a wait of `lastWaitMs`: kPeriodMs after work, twice the last wait (at most
        // kIdlePeriodMs) after none.
        static int NextWaitMs(int lastWaitMs, std::size_t dropped);

    private:
        void Run();

        std::mutex m_mutex;
        std::condition_variable m_wake;
        bool m_bStopping = false;
        std::thread m_thread;
    };
}
