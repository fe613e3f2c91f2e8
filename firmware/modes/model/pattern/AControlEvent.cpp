/*
 * Prints a recorded control event and copies it into an engine control event for a given track.
 */
#include "firmware/modes/model/pattern/AControlEvent.h"

#include "engine/core/engine/AControlEvent.h"
#include "engine/core/facade/Core.h"
#include "engine/core/engine/Vozozuzu.h"

void AControlEvent::print(std::ostream& stream) const
{
    stream << "Control Event ID=" << fControllerId << " value=" << fValue << " when=" << fTick;
}

D2Urod::AControlEvent* AControlEvent::CreateVozozuzuControlEvent(int track) const
{
    D2Urod::AControlEvent* event = Core::GetEngine()->CreateControlEvent();
    // Only a non-null event is filled; null goes back to the caller unchanged.
    if (event != nullptr)
        event->Init(track, fControllerId, fValue, static_cast<unsigned>(fTick));
    return event;
}
