#pragma once

#include "firmware/core/events/AEventAction.h"

class AModeController;

// Waits for the next ModeDeactivate and then closes the controller's child
// (AModeController::DeleteChildController). The controller is not owned.
class ADeleteChildOnDeactivateEventAction : public AEventAction
{
public:
    explicit ADeleteChildOnDeactivateEventAction(AModeController* controller);
    ~ADeleteChildOnDeactivateEventAction() override;

protected:
    // Closes the child when there is a controller; takes the event either way.
    bool ExecuteImpl(const AFirmwareEvent& event) override;

private:
    AModeController* fController;
};
