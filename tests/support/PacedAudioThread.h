#pragma once

// A stand-in for the audio device's thread: cycles of a fixed size, each marked as the audio
// thread's for RealtimeCounter, with a short pause between them like a device's period, from
// construction until destruction.

#include "RealtimeCounter.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace TestSupport
{
class PacedAudioThread
{
public:
    explicit PacedAudioThread(std::function<void(unsigned)> drive, unsigned frames = 256)
        : fDrive(std::move(drive)), fFrames(frames), fThread([this] { Run(); })
    {
    }
    ~PacedAudioThread() { Stop(); }
    PacedAudioThread(const PacedAudioThread&) = delete;
    PacedAudioThread& operator=(const PacedAudioThread&) = delete;

    // Ends the thread after the cycle under way; once is enough.
    void Stop()
    {
        fStop = true;
        if (fThread.joinable())
            fThread.join();
    }
    long Cycles() const { return fCycles.load(); }
    // Lets the thread run `cycles` more cycles.
    void Await(long cycles) const
    {
        const long until = fCycles.load() + cycles;
        while (fCycles.load() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

private:
    void Run()
    {
        while (!fStop.load())
        {
            {
                RealtimeCounter::AudioThreadMark mark;
                fDrive(fFrames);
            }
            ++fCycles;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    std::function<void(unsigned)> fDrive;
    const unsigned fFrames;
    std::atomic<bool> fStop{false};
    std::atomic<long> fCycles{0};
    std::thread fThread;
};
}
