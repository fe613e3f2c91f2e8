// Mode switching: mode keys become mode requests, and each request builds the mode's
// controller and installs it as the first mode, as a child of the topmost mode, or as the new
// main mode.

#include "firmware/core/firmware/AFirmware.h"

#include "base/errors/AAllocationException.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "firmware/lcd/screens/AWaitScreen.h"
#include "firmware/modes/effects/AEffectsModeController.h"
#include "firmware/modes/kit/mode/AKitModeController.h"
#include "firmware/modes/pattern/AMixxModeController.h"
#include "firmware/modes/pattern/APatternModeController.h"
#include "firmware/modes/sample/ASampleModeController.h"
#include "firmware/modes/song/ASongModeController.h"
#include "firmware/modes/system/AExportModeController.h"
#include "firmware/modes/system/ASystemModeController.h"
#include "firmware/modes/system/AVolumeModeController.h"
#include "firmware/storage/ABrowseModeController.h"
#include "firmware/storage/ACategorizedSaveScreen.h"

bool AFirmware::HandleModeEvents(const AFirmwareEvent& event)
{
    const AModeController::MajorMode mode = AModeController::ConvertEventToMajorMode(event);
    if (mode == AModeController::NoMode)
        return false;
    // While a prompt or another dialog waits for its answer no mode changes: its callback may
    // still use the mode that a change would delete. The dialog gets the key.
    if (DialogOnTop())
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
    AEffectsModeController* controller = new AEffectsModeController(mode, nullptr);
    controller->SetEffectPreset(busName, GetEffectPresetFile(busName));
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
            alwaysChild = false;
            return new ASongModeController(nullptr);
        case AModeController::Pattern:
            alwaysChild = false;
            return new APatternModeController(nullptr, nullptr);
        case AModeController::Mixx:
            return new AMixxModeController(dynamic_cast<APatternModeController*>(topmost));
        case AModeController::Kit:
        case AModeController::Instrument:
            alwaysChild = false;
            return new AKitModeController(mode == AModeController::Instrument, nullptr, nullptr);
        case AModeController::Sample:
            alwaysChild = false;
            return new ASampleModeController(nullptr, nullptr);
        case AModeController::Export:
            return topmost != nullptr ? new AExportModeController(topmost->GetModeType(), topmost) : nullptr;
        case AModeController::System:
            return new ASystemModeController(AModeController::System, nullptr);
        case AModeController::Browser:
        case AModeController::SampleBrowser:
            return new ABrowseModeController(topmost, mode);
        case AModeController::Volume:
            return new AVolumeModeController(topmost);
        case AModeController::DelayBus:
        case AModeController::ReverbBus:
        case AModeController::FreakBus:
        case AModeController::CompEqBus:
            alwaysChild = false; // as requested, and only as a child
            return asChild ? CreateEffectModeController(mode, AModeController::ModeEntryFor(mode)->name) : nullptr;
        default:
            return nullptr;
    }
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
