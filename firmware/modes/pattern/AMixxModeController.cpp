#include "firmware/modes/pattern/AMixxModeController.h"

#include "firmware/core/AFirmware.h"
#include "firmware/modes/pattern/APatternModeController.h"

AMixxModeController::AMixxModeController(APatternModeController* pattern)
    : AModeController(Mixx, nullptr), fPatternMode(pattern), fScreen("Mixx")
{
}

AMixxModeController::~AMixxModeController()
{
    AFirmware::getInstance()->PopScreen(&fScreen);
}

void AMixxModeController::Activate()
{
    AModeController::Activate();
    AFirmware::getInstance()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

bool AMixxModeController::HandleDeactivate(bool)
{
    AFirmware::getInstance()->PopScreen(&fScreen);
    LightModeLed(GetModeType(), false);
    FinishDeactivate();
    return true;
}

bool AMixxModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    if (event.Type() != Exit && event.Type() != MixxMode)
        return false;
    // Closed through the parent; nothing of this controller is touched afterwards.
    if (AModeController* parent = GetParentController())
        parent->DeleteChildController();
    else
        Deactivate(false);
    return true;
}

void AMixxModeController::UpdateImpl(ADisplay& display)
{
    fScreen.Display(display);
}

bool AMixxModeController::SelectPagePropertyAtIndex(int)
{
    return false;
}

int AMixxModeController::MinPropertyIndex() const
{
    return 0;
}

int AMixxModeController::SelectedPropertyIndex() const
{
    return 0;
}

bool AMixxModeController::SetSelectedProperty(const DataInfo*, bool, bool)
{
    return false;
}

bool AMixxModeController::WantsChildMode(MajorMode mode)
{
    const bool framework = AModeController::WantsChildMode(mode);
    const bool pattern = fPatternMode != nullptr && fPatternMode->WantsChildMode(mode);
    return framework || pattern || mode == Mixx;
}

bool AMixxModeController::ActivateKitChild(AModeController* child)
{
    return fPatternMode != nullptr && fPatternMode->ActivateKitChild(child);
}

bool AMixxModeController::ActivateSongChild(AModeController* child)
{
    return fPatternMode != nullptr && fPatternMode->ActivateSongChild(child);
}
