#pragma once

class ADrumkit;

namespace D2Urod
{
    class InstrumentList;
}

// The engine facade's calls on kits: the kit's files are the firmware's, its instruments the
// engine's (see engine/core/Core.h).
namespace Core
{
    // The kit's instrument list for the facade's note and layer calls; null for no kit.
    D2Urod::InstrumentList* KitInstruments(ADrumkit* kit);
    // Deletes the kit's file from its store; false when that failed.
    bool RemoveKit(ADrumkit* kit);
}
