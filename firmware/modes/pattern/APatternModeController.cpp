#include "firmware/modes/pattern/APatternModeController.h"

#include "firmware/core/firmware/AFirmware.h"
#include "firmware/modes/kit/model/ADrumkit.h"
#include "firmware/modes/kit/mode/AKitModeController.h"
#include "firmware/modes/pattern/model/APattern.h"

APatternModeController::APatternModeController(const AHardwareFile*, AModeController* parent)
    : AModeController(Pattern, parent), fScreen("Pattern")
{
}

APatternModeController::~APatternModeController()
{
    AFirmware::getInstance()->PopScreen(&fScreen);
}

void APatternModeController::Activate()
{
    AModeController::Activate();
    AFirmware::getInstance()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

bool APatternModeController::HandleDeactivate(bool)
{
    AFirmware::getInstance()->PopScreen(&fScreen);
    LightModeLed(GetModeType(), false);
    FinishDeactivate();
    return true;
}

bool APatternModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    // As a child (kit mode opens one for its pad or kit), the exit key returns to the parent.
    if (event.Type() == Exit && IsChildController())
    {
        Deactivate(false);
        return true;
    }
    return false;
}

void APatternModeController::UpdateImpl(ADisplay& display)
{
    fScreen.Display(display);
}

bool APatternModeController::SelectPagePropertyAtIndex(int)
{
    return false;
}

int APatternModeController::MinPropertyIndex() const
{
    return 0;
}

int APatternModeController::SelectedPropertyIndex() const
{
    return 0;
}

bool APatternModeController::SetSelectedProperty(const DataInfo*, bool, bool)
{
    return false;
}

bool APatternModeController::HandleRealtimeEventImpl(const AFirmwareEvent& event)
{
    if (event.Type() != KeyStateChanged)
        return false;
    HandleKeyStateChanged();
    return true;
}

bool APatternModeController::WantsChildMode(MajorMode mode)
{
    if (mode == Mixx || mode == Export || mode == Browser || AModeController::WantsChildMode(mode))
        return true;
    if (IsChildController())
        return false;
    return mode == Song || mode == Kit || mode == Instrument;
}

bool APatternModeController::ActivateMixxChild(AModeController* child)
{
    child->Activate();
    return true;
}

bool APatternModeController::ActivateExportChild(AModeController* child)
{
    child->Activate();
    return true;
}

bool APatternModeController::ActivateKitChild(AModeController* child)
{
    // Kit mode edits the very kit object the pattern's first track plays.
    AKitModeController* kitMode = dynamic_cast<AKitModeController*>(child);
    ADrumkit* kit = kitMode != nullptr && fPattern ? fPattern->KitForTrack(0) : nullptr;
    if (kit == nullptr)
        return false;
    const bool locked = kitMode->LockWithKit(kit);
    kit->ReleaseRef();
    if (!locked)
        return false;
    kitMode->Activate();
    return true;
}

bool APatternModeController::ActivateBrowseChild(AModeController* child)
{
    child->Activate();
    return true;
}

void APatternModeController::LockPattern(APattern* pattern)
{
    if (pattern != nullptr)
        fPattern.reset(pattern);
}
