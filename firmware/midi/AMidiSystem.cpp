/*
 * Keeps one process-wide MIDI system: Get returns the one installed last, or a PortMidi system
 * created on first fallback.
 */
#include "firmware/midi/AMidiSystem.h"

#include "firmware/midi/APortMidiSystem.h"

#include <atomic>

namespace
{
    std::atomic<AMidiSystem*> gInstalled{nullptr};
}

AMidiSystem::~AMidiSystem() = default;

AMidiSystem& AMidiSystem::Get()
{
    if (AMidiSystem* installed = gInstalled.load(std::memory_order_acquire))
        return *installed;
    static APortMidiSystem portMidi;
    return portMidi;
}

AMidiSystem* AMidiSystem::Install(AMidiSystem* system)
{
    // Returns the previous one; installing nullptr makes Get fall back to PortMidi.
    return gInstalled.exchange(system, std::memory_order_acq_rel);
}
