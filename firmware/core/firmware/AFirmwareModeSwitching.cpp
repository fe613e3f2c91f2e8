// Mode switching: mode keys become mode requests, and each request builds the mode's
// controller (through the mode factories, AFirmwareModeTable) and installs it as the first
// mode, as a child of the topmost mode, or as the new main mode.

#include "firmware/core/firmware/AFirmware.h"

#include "base/errors/AAllocationException.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "firmware/core/framework/AModeFactories.h"
#include "firmware/lcd/screens/AModalDialog.h"
#include "firmware/lcd/screens/AWaitScreen.h"
#include "firmware/modes/effects/AEffectsModeController.h"
#include "firmware/storage/ACategorizedSaveScreen.h"

bool AFirmware::HandleModeEvents(const AFirmwareEvent& event)
{
    const AModeController::MajorMode mode = AModeController::ConvertEventToMajorMode(event);
    if (mode == AModeController::NoMode)
        return false;
    // While a prompt or another dialog waits for its answer no mode changes: its callback may
    // still use the mode that a change would delete. The dialog gets the key. Under a dialog
    // with no mode yet (a note shown while the program started) nothing can be deleted: the
    // first mode starts under it, and the dialog stays on top.
    const bool firstModeUnderDialog =
        TopmostModeController() == nullptr && dynamic_cast<AModalDialog*>(FirstHandler()) != nullptr;
    if (DialogOnTop() && !firstModeUnderDialog)
        return false;
    bool asChild = event.HasModifier(kEditButtonPressed);
    if (mode == AModeController::Sample)
    {
        const AModeController::MajorMode current = Mode();
        if (current == AModeController::Kit || current == AModeController::Instrument)
            asChild = event.HasModifier(AFirmwareEvent::AnyPadModifierMask());
    }
    if (event.Type() == EffectMode)
        return HandleEffectModeEvent(event, asChild);
    return SetMode(mode, asChild);
}

bool AFirmware::HandleEffectModeEvent(const AFirmwareEvent& event, bool asChild)
{
    if (!asChild)
        return false; // the bus toggle, when nothing else takes the key
    AModeController* top = dynamic_cast<AModeController*>(FirstHandler());
    const char* busName = static_cast<const char*>(event.Data());
    if (top == nullptr || busName == nullptr)
        return false;
    const AModeController::MajorMode mode = EffectModeForBusName(busName);
    if (mode == AModeController::NoMode)
        return false;
    AEffectsModeController* controller = CreateEffectModeController(mode, busName);
    if (!top->ActivateChildController(controller))
        delete controller;
    return true;
}

AEffectsModeController* AFirmware::CreateEffectModeController(AModeController::MajorMode mode, std::string busName)
{
    AModeRequest request;
    request.fMode = mode;
    request.fFile = &GetEffectPresetFile(busName);
    request.fBusName = busName;
    AModeController* made = AModeFactories::Make(request);
    AEffectsModeController* controller = dynamic_cast<AEffectsModeController*>(made);
    if (controller == nullptr)
        delete made;
    return controller;
}

bool AFirmware::SaveScreenOnTop() const
{
    // No mode changes while a file name is being entered.
    ScopedLock lock(*this);
    return dynamic_cast<const ACategorizedSaveScreen*>(TopScreen()) != nullptr;
}

AModeController* AFirmware::CreateModeController(AModeController::MajorMode mode, bool asChild,
                                                 AModeController* topmost, bool& alwaysChild)
{
    alwaysChild = true;
    switch (mode)
    {
        case AModeController::Song:
        case AModeController::Pattern:
        case AModeController::Kit:
        case AModeController::Instrument:
        case AModeController::Sample:
            alwaysChild = false;
            break;
        case AModeController::DelayBus:
        case AModeController::ReverbBus:
        case AModeController::FreakBus:
        case AModeController::CompEqBus:
            alwaysChild = false; // as requested, and only as a child
            return asChild ? CreateEffectModeController(mode, AModeController::ModeEntryFor(mode)->name) : nullptr;
        default:
            break;
    }
    // A main mode is made without a parent; a child is linked to its parent when activated.
    AModeRequest request;
    request.fMode = mode;
    request.fTopmost = topmost;
    return AModeFactories::Make(request);
}

bool AFirmware::SetMode(AModeController::MajorMode mode, bool asChild)
{
    if (mode == AModeController::Mixx && ModeIsActive(AModeController::Mixx))
        return false;
    if (!asChild && ModeIsActive(mode))
        return false; // a main mode is never reopened
    if (SaveScreenOnTop())
        return false;

    AModeController* topmost = TopmostModeController();
    const bool wasLit = AModeController::ModeLedIsLit(mode);
    AModeController::BlinkModeLed(mode, true);

    bool alwaysChild = false;
    AModeController* controller = CreateModeController(mode, asChild, topmost, alwaysChild);
    if (controller == nullptr)
    {
        // No LED is left blinking for a mode that never came.
        AModeController::BlinkModeLed(mode, false);
        AModeController::LightModeLed(mode, wasLit);
        throw AAllocationException("New mode controller.");
    }
    if (alwaysChild)
        asChild = true;

    bool installed = true;
    if (topmost == nullptr)
    {
        controller->Activate();
    }
    else if (asChild)
    {
        installed = topmost->ActivateChildController(controller);
    }
    else
    {
        // A new main mode: the whole old chain leaves (perhaps behind its prompts) while the new
        // mode is already active; the wait screen ends with the KitDataLoadComplete posted here.
        AModeController* eldest = topmost->GetEldestParentController();
        AWaitScreen::Wait("Changing Mode...", KitDataLoadComplete);
        eldest->Deactivate(false);
        try
        {
            controller->Activate();
        }
        catch (...)
        {
            // The wait screen still ends.
            AddEvent(AFirmwareEvent(KitDataLoadComplete, nullptr, 0, nullptr, kNoModifiers));
            throw;
        }
        AddEvent(AFirmwareEvent(KitDataLoadComplete, nullptr, 0, nullptr, kNoModifiers));
    }

    if (installed)
    {
        ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
    }
    else
    {
        delete controller;
        AModeController::BlinkModeLed(mode, false);
        AModeController::LightModeLed(mode, wasLit);
    }
    return true;
}
