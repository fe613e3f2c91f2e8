#include "firmware/modes/song/ASongModeController.h"

#include "firmware/core/firmware/AFirmware.h"

ASongModeController::ASongModeController(AModeController* parent) : AModeController(Song, parent), fScreen("Song")
{
}

ASongModeController::~ASongModeController()
{
    AFirmware::getInstance()->PopScreen(&fScreen);
}

void ASongModeController::Activate()
{
    AModeController::Activate();
    AFirmware::getInstance()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

bool ASongModeController::HandleDeactivate(bool)
{
    AFirmware::getInstance()->PopScreen(&fScreen);
    LightModeLed(GetModeType(), false);
    FinishDeactivate();
    return true;
}

bool ASongModeController::HandleEventImpl(const AFirmwareEvent&)
{
    return false;
}

void ASongModeController::UpdateImpl(ADisplay& display)
{
    fScreen.Display(display);
}

bool ASongModeController::SelectPagePropertyAtIndex(int)
{
    return false;
}

int ASongModeController::MinPropertyIndex() const
{
    return 0;
}

int ASongModeController::SelectedPropertyIndex() const
{
    return 0;
}

bool ASongModeController::SetSelectedProperty(const DataInfo*, bool, bool)
{
    return false;
}

bool ASongModeController::WantsChildMode(MajorMode mode)
{
    return mode == Export || AModeController::WantsChildMode(mode);
}

bool ASongModeController::ActivateExportChild(AModeController* child)
{
    child->Activate();
    return true;
}

void ASongModeController::SetPatternForCurrentSlot(APattern*)
{
}

void ASongModeController::SetPatternFileForCurrentSlot(const AHardwareFile&)
{
}
