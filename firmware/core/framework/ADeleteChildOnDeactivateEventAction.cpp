/*
 * Runs once a ModeDeactivate event arrives, asking the held controller, if any, to delete its
 * current child mode.
 */
#include "firmware/core/framework/ADeleteChildOnDeactivateEventAction.h"

#include "firmware/core/framework/AModeController.h"

// The base action is bound to ModeDeactivate here.
ADeleteChildOnDeactivateEventAction::ADeleteChildOnDeactivateEventAction(AModeController* controller)
    : AEventAction(ModeDeactivate), fController(controller)
{
}

ADeleteChildOnDeactivateEventAction::~ADeleteChildOnDeactivateEventAction() = default;

bool ADeleteChildOnDeactivateEventAction::ExecuteImpl(const AFirmwareEvent&)
{
    if (fController != nullptr)
        fController->DeleteChildController();
    return true;
}
