#include "firmware/modes/system/ASystemModeController.h"

#include "firmware/core/AFirmware.h"

ASystemModeController::ASystemModeController(MajorMode mode, AModeController* parent)
    : AModeController(mode, parent), fScreen("System")
{
    fScreen.SetFButtonLabel("About", AScreen::kFButton1);
    fScreen.SetFButtonLabel("Exit", AScreen::kFButton4);
}

ASystemModeController::~ASystemModeController()
{
    AFirmware::getInstance()->PopScreen(&fScreen);
}

void ASystemModeController::Activate()
{
    AModeController::Activate();
    AFirmware::getInstance()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

bool ASystemModeController::HandleDeactivate(bool)
{
    AFirmware::getInstance()->PopScreen(&fScreen);
    LightModeLed(GetModeType(), false);
    FinishDeactivate();
    return true;
}

bool ASystemModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    const bool exitKey = event.Type() == Exit;
    const bool exitSoftKey = event.Type() == FunctionButton && event.IntValue() == AScreen::kFButton4;
    if (!exitKey && !exitSoftKey)
        return false;
    // Closed through the parent; nothing of this controller is touched afterwards.
    if (AModeController* parent = GetParentController())
        parent->DeleteChildController();
    else
        Deactivate(false);
    return true;
}

void ASystemModeController::UpdateImpl(ADisplay& display)
{
    fScreen.Display(display);
}

bool ASystemModeController::SelectPagePropertyAtIndex(int)
{
    return false;
}

int ASystemModeController::MinPropertyIndex() const
{
    return 0;
}

int ASystemModeController::SelectedPropertyIndex() const
{
    return 0;
}

bool ASystemModeController::SetSelectedProperty(const DataInfo*, bool, bool)
{
    return false;
}

bool ASystemModeController::WantsChildMode(MajorMode)
{
    return false;
}
