/*
 * Turns a recorded controller value into an engine control event for a given track, stamped with
 * its tick.
 */
#include "firmware/modes/pattern/AControlEvent.h"

#include "engine/core/AControlEvent.h"
#include "engine/core/Core.h"
#include "engine/core/Vozozuzu.h"

D2Urod::AControlEvent* AControlEvent::CreateVozozuzuControlEvent(int track) const
{
    D2Urod::AControlEvent* event = Core::GetEngine()->CreateControlEvent();
    if (event != nullptr)
        event->Init(track, fControllerId, fValue, static_cast<unsigned>(fTick));
    return event;
}
