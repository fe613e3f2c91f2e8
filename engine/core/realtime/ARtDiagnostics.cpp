/*
 * Lets the audio thread report diagnostics without printing. There each report is stored in
 * atomics, flagged as pending, and the worker is woken; PrintPending, run on another thread,
 * prints and clears it. One slot is kept per kind of report, so a second report of the same kind
 * before PrintPending replaces the first.
 */
#include "engine/core/realtime/ARtDiagnostics.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/core/realtime/ARtWakeup.h"

#include <atomic>
#include <cstdio>

namespace D2Urod
{
namespace
{
    // Old frame in the high 32 bits and new frame in the low 32, so one store keeps the pair
    // together.
    std::atomic<uint64_t> gWrap{0};
    // Set with release after the values are stored; the acquire exchange in PrintPending then sees
    // those values.
    std::atomic<bool> gWrapPending{false};
    std::atomic<const char*> gPoolName{nullptr};
    std::atomic<int> gPoolMark{0};
    std::atomic<bool> gPoolPending{false};

    void PrintWrap(uint32_t oldFrame, uint32_t newFrame)
    {
        std::printf("frame counter overflow: wrapping %u to %u\n", oldFrame, newFrame);
        std::fflush(stdout);
    }

    void PrintPool(const char* name, int mark)
    {
        // A null name prints as an empty name before the colon.
        std::printf("%s: %d\n", name != nullptr ? name : "", mark);
        std::fflush(stdout);
    }
}

void ARtDiagnostics::FrameCounterWrapped(uint32_t oldFrame, uint32_t newFrame)
{
    if (!AudioEngine::IsAudioThread())
    {
        PrintWrap(oldFrame, newFrame);
        return;
    }
    gWrap.store((static_cast<uint64_t>(oldFrame) << 32) | newFrame, std::memory_order_relaxed);
    gWrapPending.store(true, std::memory_order_release);
    ARtWakeup::Worker().Wake();
}

void ARtDiagnostics::PoolHighWater(const char* name, int mark)
{
    if (!AudioEngine::IsAudioThread())
    {
        PrintPool(name, mark);
        return;
    }
    gPoolName.store(name, std::memory_order_relaxed);
    gPoolMark.store(mark, std::memory_order_relaxed);
    gPoolPending.store(true, std::memory_order_release);
    ARtWakeup::Worker().Wake();
}

bool ARtDiagnostics::Pending()
{
    // Only looks and clears nothing, so a worker can check for work before it rests.
    return gWrapPending.load() || gPoolPending.load();
}

void ARtDiagnostics::PrintPending()
{
    // Exchanging to false claims the report, so it prints only once even if PrintPending runs on
    // two threads.
    if (gWrapPending.exchange(false, std::memory_order_acquire))
    {
        const uint64_t wrap = gWrap.load(std::memory_order_relaxed);
        PrintWrap(static_cast<uint32_t>(wrap >> 32), static_cast<uint32_t>(wrap));
    }
    if (gPoolPending.exchange(false, std::memory_order_acquire))
        PrintPool(gPoolName.load(std::memory_order_relaxed), gPoolMark.load(std::memory_order_relaxed));
}
}
