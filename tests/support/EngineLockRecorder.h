#pragma once

#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AudioEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace TestSupport
{
    // Records, while it lives, each outermost hold of the engine lock away from the audio
    // thread: who held it (by the name it was taken under), how often, and how many audio
    // cycles went out silent meanwhile because the lock was busy. Cycles, never time.
    class EngineLockRecorder : public D2Urod::AudioEngine::LockObserver
    {
    public:
        struct Holder
        {
            long holds = 0;
            long silentCycles = 0;
            long longest = 0;   // silent cycles within one hold
        };

        explicit EngineLockRecorder(D2Urod::AGlobals* globals) : fGlobals(globals)
        {
            D2Urod::AudioEngine::SetLockObserver(this);
        }
        ~EngineLockRecorder() override { D2Urod::AudioEngine::SetLockObserver(nullptr); }
        EngineLockRecorder(const EngineLockRecorder&) = delete;
        EngineLockRecorder& operator=(const EngineLockRecorder&) = delete;

        void Taken(const char*) override
        {
            BusyAtTake() = fGlobals->m_nBusyCycles.load();
            // As a holder the scheduler took the processor from would: the hold lasts.
            if (fStall.count() > 0)
                std::this_thread::sleep_for(fStall);
        }

        // Every hold from now on lasts at least this long.
        void StallHolders(std::chrono::microseconds stall) { fStall = stall; }

        void Released(const char* name) override
        {
            const long silent = static_cast<long>(fGlobals->m_nBusyCycles.load() - BusyAtTake());
            const std::lock_guard<std::mutex> lock(fMutex);
            Holder& holder = fHolders[name];
            ++holder.holds;
            holder.silentCycles += silent;
            holder.longest = std::max(holder.longest, silent);
        }

        Holder Of(const std::string& name)
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            const auto found = fHolders.find(name);
            return found != fHolders.end() ? found->second : Holder();
        }

        // One line per holder: "name: holds, silent cycles (at most n in one)".
        std::string Report()
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            std::ostringstream text;
            for (const auto& named : fHolders)
                text << "  " << named.first << ": " << named.second.holds << " holds, "
                     << named.second.silentCycles << " silent cycles (at most " << named.second.longest
                     << " in one)\n";
            return text.str();
        }

    private:
        // The busy-cycle count when the calling thread took the lock.
        static uint32_t& BusyAtTake()
        {
            static thread_local uint32_t busy = 0;
            return busy;
        }

        D2Urod::AGlobals* fGlobals;
        std::chrono::microseconds fStall{0};
        std::mutex fMutex;
        std::map<std::string, Holder> fHolders;
    };
}
