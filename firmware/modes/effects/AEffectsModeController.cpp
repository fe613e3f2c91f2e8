#include "firmware/modes/effects/AEffectsModeController.h"

#include "firmware/core/AFirmware.h"

#include <tinyxml.h>

#include <map>
#include <mutex>

namespace
{
    // The on/off state of each bus, until the effect manager keeps it.
    std::mutex gBusMutex;
    std::map<std::string, bool>& BusStates()
    {
        static std::map<std::string, bool> states;
        return states;
    }

    std::string BusNameOf(AModeController::MajorMode busMode)
    {
        const AModeController::ModeEntry* entry = AModeController::ModeEntryFor(busMode);
        return entry != AModeController::ModeEntriesEnd() ? entry->name : "";
    }
}

void AEffectsModeController::ToggleEffectBus(const std::string& busName)
{
    const std::lock_guard<std::mutex> lock(gBusMutex);
    bool& on = BusStates()[busName];
    on = !on;
}

bool AEffectsModeController::IsBusEnabled(const std::string& busName)
{
    const std::lock_guard<std::mutex> lock(gBusMutex);
    const auto found = BusStates().find(busName);
    return found != BusStates().end() && found->second;
}

AEffectsModeController::AEffectsModeController(MajorMode busMode, AModeController* parent)
    : AModeController(busMode, parent), fBusName(BusNameOf(busMode)), fScreen("Effects: " + fBusName)
{
}

AEffectsModeController::~AEffectsModeController()
{
    AFirmware::getInstance()->PopScreen(&fScreen);
}

void AEffectsModeController::SetEffectPreset(const std::string& busName, const AHardwareFile& presetFile)
{
    fBusName = busName;
    fPresetFile = presetFile;
    fScreen.SetTitle("Effects: " + busName);
}

void AEffectsModeController::Activate()
{
    AModeController::Activate();
    AFirmware::getInstance()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

bool AEffectsModeController::HandleDeactivate(bool)
{
    AFirmware::getInstance()->PopScreen(&fScreen);
    // The bus LED goes back to showing whether the bus is on.
    LightModeLed(GetModeType(), IsBusEnabled(fBusName));
    FinishDeactivate();
    return true;
}

bool AEffectsModeController::HandleEventImpl(const AFirmwareEvent& event)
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

void AEffectsModeController::UpdateImpl(ADisplay& display)
{
    fScreen.Display(display);
}

bool AEffectsModeController::SelectPagePropertyAtIndex(int)
{
    return false;
}

int AEffectsModeController::MinPropertyIndex() const
{
    return 0;
}

int AEffectsModeController::SelectedPropertyIndex() const
{
    return 0;
}

bool AEffectsModeController::SetSelectedProperty(const DataInfo*, bool, bool)
{
    return false;
}

bool AEffectsModeController::ActivateEffectChild(AModeController* child)
{
    if (child == nullptr || child->GetModeType() == GetModeType())
        return false;
    // Closing this mode may delete it at once: only the copied parent is used from there on.
    AModeController* parent = GetParentController();
    if (parent == nullptr)
        return false;
    RemoveFromAncestry();
    parent->DeleteChildController();
    return parent->ActivateChildController(child);
}

void AEffectsModeController::WriteState(TiXmlElement& element)
{
    TiXmlElement mode("Mode");
    mode.SetAttribute("name", "Effects");
    mode.SetAttribute("bus", fBusName);
    element.InsertEndChild(mode);
    AModeController::WriteState(element);
}

void AEffectsModeController::FinishDeactivate()
{
    AFirmware::getInstance()->PopScreen(&fScreen);
    AModeController::FinishDeactivate();
}
