/*
 * Runs browse mode as a child mode controller whose only screen is a title screen, labelled
 * "Browse Samples" for SampleBrowser and "Browse" for any other kind. Activate pushes the screen
 * and lights the mode's LED, and HandleDeactivate undoes both before finishing. The Exit event
 * closes the controller through its parent, or by deactivating it when there is no parent, and
 * then broadcasts a mode-state change. The property and selection overrides report nothing
 * selectable.
 */
#include "firmware/storage/ABrowseModeController.h"

#include "firmware/core/ABroadcaster.h"
#include "firmware/core/AEnvelope.h"
#include "firmware/core/AFirmware.h"

ABrowseModeController::ABrowseModeController(AModeController* parent, MajorMode kind)
    : AModeController(kind, parent), fScreen(kind == SampleBrowser ? "Browse Samples" : "Browse")
{
}

ABrowseModeController::~ABrowseModeController()
{
    // Popping here as well covers a controller that is deleted without being deactivated first.
    AFirmware::getInstance()->PopScreen(&fScreen);
}

void ABrowseModeController::Activate()
{
    AModeController::Activate();
    AFirmware::getInstance()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

bool ABrowseModeController::HandleDeactivate(bool)
{
    AFirmware::getInstance()->PopScreen(&fScreen);
    LightModeLed(GetModeType(), false);
    FinishDeactivate();
    return true;
}

bool ABrowseModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    if (event.Type() != Exit)
        return false;
    // Closed through the parent; nothing of this controller is touched afterwards.
    if (AModeController* parent = GetParentController())
        parent->DeleteChildController();
    else
        Deactivate(false);
    // Sent after the close, so listeners see the mode state that results from it.
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
    return true;
}

void ABrowseModeController::UpdateImpl(ADisplay& display)
{
    fScreen.Display(display);
}

bool ABrowseModeController::SelectPagePropertyAtIndex(int)
{
    return false;
}

int ABrowseModeController::MinPropertyIndex() const
{
    return 0;
}

int ABrowseModeController::SelectedPropertyIndex() const
{
    return 0;
}

bool ABrowseModeController::SetSelectedProperty(const DataInfo*, bool, bool)
{
    return false;
}

bool ABrowseModeController::HandleRealtimeEvent(const AFirmwareEvent& event)
{
    return AModeController::HandleRealtimeEvent(event);
}

void ABrowseModeController::WriteState(TiXmlElement&)
{
}
