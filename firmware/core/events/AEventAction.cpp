/*
 * Event action base: a one-shot gate that checks ShouldExecute and then runs ExecuteImpl.
 */
#include "firmware/core/events/AEventAction.h"

AEventAction::AEventAction(FirmwareEventType type) : fExecuted(false), fEventType(type)
{
}

AEventAction::~AEventAction() = default;

bool AEventAction::ShouldExecute(const AFirmwareEvent&)
{
    return true;
}

bool AEventAction::Execute(const AFirmwareEvent& event)
{
    if (!ShouldExecute(event))
        return false;
    const bool taken = ExecuteImpl(event);
    // Marked executed even when ExecuteImpl did not take the event, so the action is spent either
    // way.
    fExecuted = true;
    return taken;
}
