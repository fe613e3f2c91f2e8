#include "firmware/modes/system/AExportModeController.h"

#include "firmware/leds/ALedManager.h"
#include "firmware/core/firmware/AFirmware.h"

AExportModeController::AExportModeController(MajorMode parentMode, AModeController* parent)
    : AModeController(Export, parent), fExportedMode(parentMode), fScreen("Export")
{
}

void AExportModeController::SetExportedMode(MajorMode mode, AModeController* controller)
{
    fExportedMode = mode;
    fExportedController = controller;
}

AExportModeController::~AExportModeController()
{
    AFirmware::getInstance()->PopScreen(&fScreen);
}

void AExportModeController::Activate()
{
    AModeController::Activate();
    AFirmware::getInstance()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

bool AExportModeController::HandleDeactivate(bool)
{
    AFirmware::getInstance()->PopScreen(&fScreen);
    LightModeLed(GetModeType(), false);
    FinishDeactivate();
    return true;
}

bool AExportModeController::HandleEventImpl(const AFirmwareEvent& event)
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

void AExportModeController::UpdateImpl(ADisplay& display)
{
    fScreen.Display(display);
}

bool AExportModeController::SelectPagePropertyAtIndex(int)
{
    return false;
}

int AExportModeController::MinPropertyIndex() const
{
    return 0;
}

int AExportModeController::SelectedPropertyIndex() const
{
    return 0;
}

bool AExportModeController::SetSelectedProperty(const DataInfo*, bool, bool)
{
    return false;
}

void AExportModeController::FinishDeactivate()
{
    if (ALedManager* leds = AFirmware::LedManagerSingleton())
        leds->LightLed("Record", false, ALedManager::kContinuous);
    AModeController::FinishDeactivate();
}
