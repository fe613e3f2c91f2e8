/*
 * Mode controller base: the constructor sets the parent link and mode kind, Deactivate forwards to
 * the handler base, and the other methods walk or close the parent and child links.
 */
#include "firmware/core/AModeController.h"

AModeController::AModeController(MajorMode mode, AModeController* parent)
    : fEditing(false), fChildController(nullptr), fParentController(parent), fModeType(mode)
{
}

AModeController::~AModeController() = default;

bool AModeController::Deactivate(bool)
{
    return AFirmwareEventHandler::Deactivate();
}

void AModeController::OnDeleteChildController()
{
    fChildController = nullptr;
}

AModeController* AModeController::GetEldestParentController()
{
    AModeController* eldest = this;
    // Stops at the first controller whose parent is null; a controller without a parent returns
    // itself.
    while (eldest->fParentController != nullptr)
        eldest = eldest->fParentController;
    return eldest;
}

void AModeController::DeleteChildController()
{
    AModeController* child = fChildController;
    if (child == nullptr)
        return;
    child->Deactivate(false);
    OnDeleteChildController();
    // Cleared again, so an override of OnDeleteChildController that keeps the link still leaves no
    // child set.
    fChildController = nullptr;
}

void AModeController::AddAction(AEventAction* action)
{
    fActions.AddAction(action);
}
