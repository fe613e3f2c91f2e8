#pragma once

#include <cstdint>

namespace D2Urod
{
    // Diagnostic lines that can arise on the audio thread, which never prints: there they
    // are noted, and the engine's worker (AEngineWorker), woken for it, prints them soon after. Called on
    // any other thread they print at once.
    class ARtDiagnostics
    {
    public:
        // "frame counter overflow: wrapping <old> to <new>"
        static void FrameCounterWrapped(uint32_t oldFrame, uint32_t newFrame);
        // "<name>: <mark>", a pool's new high-water mark; `name` must outlive the program
        // (a type name or a literal).
        static void PoolHighWater(const char* name, int mark);

        // Prints what the audio thread noted since the last call.
        static void PrintPending();
        // Whether the audio thread noted something not printed yet.
        static bool Pending();
    };
}
