#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace D2Urod
{
    // The engine's housekeeping thread: every few milliseconds it drops the shares the
    // audio thread handed over (ARtReleaseQueue) and prints the diagnostic lines the audio
    // thread noted (ARtDiagnostics). After a round that found nothing it rests until the audio
    // thread leaves something (ARtWakeup::Worker). Runs from construction to destruction; the
    // destructor does a last round.
    class AEngineWorker
    {
    public:
        static constexpr int kPeriodMs = 5;

        AEngineWorker();
        ~AEngineWorker();

        AEngineWorker(const AEngineWorker&) = delete;
        AEngineWorker& operator=(const AEngineWorker&) = delete;

        // One round on the calling thread.
        static void RunOnce();

    private:
        void Run();
        // Rests until there is work or a stop.
        void Rest();

        std::mutex m_mutex;
        std::condition_variable m_wake;
        bool m_bStopping = false;
        std::thread m_thread;
    };
}
