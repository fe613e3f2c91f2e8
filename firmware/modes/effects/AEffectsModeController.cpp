#include "firmware/modes/effects/AEffectsModeController.h"

#include "engine/effects/AEffectManager.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "firmware/core/AFirmware.h"

#include <tinyxml.h>

#include <string>
#include <vector>

namespace
{
    std::string BusNameOf(AModeController::MajorMode busMode)
    {
        const AModeController::ModeEntry* entry = AModeController::ModeEntryFor(busMode);
        return entry != AModeController::ModeEntriesEnd() ? entry->name : "";
    }

    // The names between the commas, in order.
    std::vector<std::string> SplitNames(const std::string& names)
    {
        std::vector<std::string> parts;
        std::string::size_type start = 0;
        for (;;)
        {
            const std::string::size_type comma = names.find(',', start);
            parts.push_back(names.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                return parts;
            start = comma + 1;
        }
    }
}

std::string AEffectsModeController::EffectBusToEffectNames(const std::string& busName)
{
    const EffectsApi::AEffectManager* manager = EffectsApi::AEffectManager::GetInstance();
    if (busName == AFirmware::kDelayBusName)
        return manager->DelayEffectName();
    if (busName == AFirmware::kReverbBusName)
        return manager->ReverbEffectName();
    if (busName == AFirmware::kFreakBusName)
        return manager->SelectedFreakEffect();
    if (busName == AFirmware::kCompEqBusName)
        return manager->CompressorEffectName() + "," + manager->EqEffectName();
    return "";
}

void AEffectsModeController::ToggleEffectBus(const std::string& busName)
{
    // The on/off state lives in the effect manager; each effect of the bus flips its own.
    EffectsApi::AEffectManager* manager = EffectsApi::AEffectManager::GetInstance();
    bool on = false;
    for (const std::string& name : SplitNames(EffectBusToEffectNames(busName)))
    {
        // A bus whose plug-in is missing has no effect of that name to switch.
        if (name.empty())
            continue;
        const int slot = manager->EffectSlot(name);
        manager->EnableEffect(slot, !manager->EffectEnabled(slot));
        on = manager->EffectEnabled(slot);
    }
    LightModeLed(AFirmware::EffectModeForBusName(busName), on);
    ABroadcaster::BroadcastMessage(kMsgEffectBusToggled, AEnvelope());
}

bool AEffectsModeController::IsBusEnabled(const std::string& busName)
{
    const std::string first = SplitNames(EffectBusToEffectNames(busName)).front();
    if (first.empty())
        return false;
    EffectsApi::AEffectManager* manager = EffectsApi::AEffectManager::GetInstance();
    return manager->EffectEnabled(manager->EffectSlot(first));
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
