/*
 * Runs the firmware's shutdown when a ModeDeactivate event arrives. If the firmware reports a
 * cancelled shutdown action, that cancellation is taken and the action returns false without doing
 * anything; otherwise it marks the action as run and calls Shutdown(false, 1).
 */
#include "firmware/core/firmware/AFirmwareShutdownEventAction.h"

#include "firmware/core/firmware/AFirmware.h"

AFirmwareShutdownEventAction::AFirmwareShutdownEventAction() : AEventAction(ModeDeactivate)
{
}

AFirmwareShutdownEventAction::~AFirmwareShutdownEventAction() = default;

bool AFirmwareShutdownEventAction::ExecuteImpl(const AFirmwareEvent&)
{
    AFirmware* firmware = AFirmware::getInstance();
    if (firmware->TakeCancelledShutdownAction())
        return false; // its shutdown was called off
    firmware->ShutdownActionRan();
    firmware->Shutdown(false, 1);
    return true;
}
