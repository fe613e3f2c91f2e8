/*
 * Runs kit and instrument mode as a bare frame. The mode type and title come from the
 * constructor's flag. Activation pushes the title screen and lights the mode LED, and deactivation
 * undoes both. Property selection does nothing, and only key-state changes are handled in real
 * time. Child modes are allowed according to the controller's place in the parent/child chain.
 */
#include "firmware/modes/kit/AKitModeController.h"

#include "firmware/core/AFirmware.h"

// The file argument is ignored. The title is "Instrument" or "Kit".
AKitModeController::AKitModeController(bool instrument, const AHardwareFile*, AModeController* parent)
    : AModeController(instrument ? Instrument : Kit, parent), fScreen(instrument ? "Instrument" : "Kit")
{
}

AKitModeController::~AKitModeController()
{
    // The screen is popped again here, because the controller can be destroyed while its screen is
    // still pushed.
    AFirmware::getInstance()->PopScreen(&fScreen);
}

void AKitModeController::Activate()
{
    AModeController::Activate();
    AFirmware::getInstance()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

// Deactivation always succeeds, whatever force is.
bool AKitModeController::HandleDeactivate(bool)
{
    AFirmware::getInstance()->PopScreen(&fScreen);
    LightModeLed(GetModeType(), false);
    FinishDeactivate();
    return true;
}

bool AKitModeController::HandleEventImpl(const AFirmwareEvent&)
{
    return false;
}

void AKitModeController::UpdateImpl(ADisplay& display)
{
    fScreen.Display(display);
}

bool AKitModeController::SelectPagePropertyAtIndex(int)
{
    return false;
}

int AKitModeController::MinPropertyIndex() const
{
    return 0;
}

int AKitModeController::SelectedPropertyIndex() const
{
    return 0;
}

bool AKitModeController::SetSelectedProperty(const DataInfo*, bool, bool)
{
    return false;
}

bool AKitModeController::HandleRealtimeEventImpl(const AFirmwareEvent& event)
{
    // Only key-state changes are handled in real time; every other event returns false.
    if (event.Type() != KeyStateChanged)
        return false;
    HandleKeyStateChanged();
    return true;
}

bool AKitModeController::WantsChildMode(MajorMode mode)
{
    // A parent refuses. Next comes the framework's answer, then a child refuses anything else.
    // Only a standalone kit mode also takes Pattern, Sample and Browser.
    if (IsParentController())
        return false;
    if (AModeController::WantsChildMode(mode))
        return true;
    if (IsChildController())
        return false;
    return mode == Pattern || mode == Sample || mode == Browser;
}
