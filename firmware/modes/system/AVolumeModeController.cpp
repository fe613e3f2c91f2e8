#include "firmware/modes/system/AVolumeModeController.h"

#include "firmware/core/AFirmware.h"

AVolumeModeController::AVolumeModeController(AModeController* parent)
    : AModeController(Volume, parent), fScreen("Volume")
{
    fScreen.SetZOrder(AScreen::kModalPlane);
}

AVolumeModeController::~AVolumeModeController()
{
    AFirmware::getInstance()->PopScreen(&fScreen);
}

void AVolumeModeController::Activate()
{
    AModeController::Activate();
    AFirmware::getInstance()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

bool AVolumeModeController::HandleDeactivate(bool)
{
    AFirmware::getInstance()->PopScreen(&fScreen);
    LightModeLed(GetModeType(), false);
    FinishDeactivate();
    return true;
}

bool AVolumeModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    if (event.Type() != Exit)
        return false;
    // Closed through the parent; nothing of this controller is touched afterwards.
    if (AModeController* parent = GetParentController())
        parent->DeleteChildController();
    else
        Deactivate(false);
    return true;
}

void AVolumeModeController::UpdateImpl(ADisplay& display)
{
    fScreen.Display(display);
}

bool AVolumeModeController::SelectPagePropertyAtIndex(int)
{
    return false;
}

int AVolumeModeController::MinPropertyIndex() const
{
    return 0;
}

int AVolumeModeController::SelectedPropertyIndex() const
{
    return 0;
}

bool AVolumeModeController::SetSelectedProperty(const DataInfo*, bool, bool)
{
    return false;
}

bool AVolumeModeController::WantsChildMode(MajorMode)
{
    return false;
}
