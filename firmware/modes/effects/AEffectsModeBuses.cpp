// The effects mode's buses: which effects make up each bus, switching a bus on and off, showing
// its state, the freak bus's choice of effect and adding or removing an effect of the preset.

#include "firmware/modes/effects/AEffectsModeController.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "firmware/core/framework/AModeSwitching.h"
#include "firmware/core/events/EffectBusNames.h"
#include "firmware/modes/effects/AEffectManagerAccess.h"
#include "firmware/modes/effects/AEffectPresetScreen.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    // The names between the commas, in order.
    std::vector<std::string> SplitNames(const std::string& names)
    {
        // The result always has at least one element: "" gives one empty name, "a," gives "a" and
        // "".
        std::vector<std::string> parts;
        std::string::size_type start = 0;
        for (;;)
        {
            const std::string::size_type comma = names.find(',', start);
            // At the last name the comma is npos, so substr takes everything from start to the
            // end; "x,y" yields "x", then "y".
            parts.push_back(names.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                return parts;
            start = comma + 1;
        }
    }
}

// Maps a bus name to the comma-joined names of its effects; only the comp/EQ bus lists two, and an
// unknown bus gives "", which splits into one empty name.
std::string AEffectsModeController::EffectBusToEffectNames(const std::string& busName)
{
    AEffectManagerAccess& manager = AEffectManagerAccess::Get();
    if (busName == EffectBusNames::kDelay)
        return manager.DelayEffectName();
    if (busName == EffectBusNames::kReverb)
        return manager.ReverbEffectName();
    if (busName == EffectBusNames::kFreak)
        return manager.SelectedFreakEffect();
    if (busName == EffectBusNames::kCompEq)
        return manager.CompressorEffectName() + "," + manager.EqEffectName();
    return "";
}

void AEffectsModeController::ToggleEffectBus(const std::string& busName)
{
    // The on/off state lives in the effect manager; each effect of the bus flips its own.
    AEffectManagerAccess& manager = AEffectManagerAccess::Get();
    // Ends up holding the state of the last effect switched, so for the comp/EQ bus the LED
    // follows the EQ; if no name is usable it stays false and the LED goes off.
    bool on = false;
    for (const std::string& name : SplitNames(EffectBusToEffectNames(busName)))
    {
        // A bus whose plug-in is missing has no effect of that name to switch.
        if (name.empty())
            continue;
        const int slot = manager.EffectSlot(name);
        // Each effect flips on its own, so a compressor and EQ that started out of step stay out
        // of step after the toggle.
        manager.EnableEffect(slot, !manager.EffectEnabled(slot));
        on = manager.EffectEnabled(slot);
    }
    LightModeLed(AModeSwitching::EffectModeForBusName(busName), on);
    // Other effects controllers listening for this message redisplay the bus state.
    ABroadcaster::BroadcastMessage(kMsgEffectBusToggled, AEnvelope());
}

bool AEffectsModeController::IsBusEnabled(const std::string& busName)
{
    // Only the first effect decides, which is the compressor on the comp/EQ bus; front() is valid
    // because SplitNames never returns an empty list.
    const std::string first = SplitNames(EffectBusToEffectNames(busName)).front();
    if (first.empty())
        return false;
    AEffectManagerAccess& manager = AEffectManagerAccess::Get();
    return manager.EffectEnabled(manager.EffectSlot(first));
}

void AEffectsModeController::DisplayBusState()
{
    AEffectPresetScreen* screen = CurrentScreen();
    if (screen == nullptr)
        return;
    // The comp/EQ bus is shown under the name "BANG" rather than its bus name.
    screen->SetEffectOn(fBusName == EffectBusNames::kCompEq ? "BANG" : fBusName, IsBusEnabled(fBusName));
}

void AEffectsModeController::RefreshEffectNameList()
{
    // The list is rebuilt from scratch each time; an unknown bus name leaves it empty.
    fEffectNameList.clear();
    AEffectManagerAccess& manager = AEffectManagerAccess::Get();
    if (fBusName == EffectBusNames::kDelay)
        fEffectNameList.push_back(manager.DelayEffectName());
    else if (fBusName == EffectBusNames::kReverb)
        fEffectNameList.push_back(manager.ReverbEffectName());
    else if (fBusName == EffectBusNames::kCompEq)
        fEffectNameList = {manager.CompressorEffectName(), manager.EqEffectName()};
    else if (fBusName == EffectBusNames::kFreak)
        RefreshEffectNameListForFreakBus();
}

// The freak bus may choose any effect plug-in except the delay, reverb, compressor and EQ that the
// other buses use.
void AEffectsModeController::RefreshEffectNameListForFreakBus()
{
    AEffectManagerAccess& manager = AEffectManagerAccess::Get();
    std::vector<std::string> extras = manager.EffectPlugins();
    // std::set_difference needs both ranges sorted; e.g. plug-ins {A, B, D} where D is the delay
    // effect's name give the choices {A, B}.
    std::sort(extras.begin(), extras.end());
    std::vector<std::string> fixed = {manager.DelayEffectName(), manager.ReverbEffectName(),
                                      manager.CompressorEffectName(), manager.EqEffectName()};
    std::sort(fixed.begin(), fixed.end());
    std::vector<std::string> choices;
    std::set_difference(extras.begin(), extras.end(), fixed.begin(), fixed.end(), std::back_inserter(choices));
    // RefreshEffectNameList has just cleared the list, so the choices become the whole list, in
    // sorted order.
    fEffectNameList.insert(fEffectNameList.begin(), choices.begin(), choices.end());
    // Falls back to the first choice only when the manager's selected freak effect is not among
    // them.
    if (!SelectFreakEffectName(manager.SelectedFreakEffect()))
        SelectEffectNameAtIndex(0);
}

bool AEffectsModeController::SelectFreakEffectName(const std::string& name)
{
    const auto found = std::find(fEffectNameList.begin(), fEffectNameList.end(), name);
    if (found == fEffectNameList.end())
        return false;
    return SelectEffectNameAtIndex(static_cast<int>(std::distance(fEffectNameList.begin(), found)));
}

bool AEffectsModeController::SelectEffectNameAtIndex(int index)
{
    // An out-of-range index or the index already shown counts as success and changes nothing, so
    // reselecting the current effect never reloads its ports.
    if (index < 0 || index >= static_cast<int>(fEffectNameList.size()) || index == fEffectNameIndex)
        return true;
    // The effect being left is dropped from the preset, but only if the preset actually holds it.
    const std::string previous = ShownEffectName();
    AEffectPreset* preset = EffectPreset();
    if (preset != nullptr && std::find(preset->EffectNamesBegin(), preset->EffectNamesEnd(), previous) !=
                                 preset->EffectNamesEnd())
        RemoveEffectFromPreset(previous);
    fEffectNameIndex = index;
    if (IsFreakBus())
    {
        const std::string name = fEffectNameList[static_cast<size_t>(index)];
        // A freak preset holds the one effect the bus runs. The handlers of the one it ran
        // point into the list the change rebuilds: they go first (with any effect no bus
        // runs), and the preset gets the new effect's ports.
        if (preset != nullptr)
        {
            // Names are gathered before any removal so the loop over the preset's names is not
            // changed while it runs.
            std::vector<std::string> onFreak;
            for (auto effect = preset->EffectNamesBegin(); effect != preset->EffectNamesEnd(); ++effect)
            {
                const int slot = AEffectManagerAccess::Get().RunningEffectSlot(*effect);
                // A negative slot means the effect runs on no bus.
                if (slot == AEffectManagerAccess::kFreakSlot || slot < 0)
                    onFreak.push_back(*effect);
            }
            for (const std::string& effect : onFreak)
                RemoveEffectFromPreset(effect);
        }
        // The manager switches first, then the preset takes the new effect's ports, so the page
        // count and page 0 reflect the new effect's properties.
        AEffectManagerAccess::Get().SelectFreakEffect(name);
        AddEffectToPreset(name);
        UpdatePropertyPageCount();
        ShowPage(0);
        DisplayEffectPresetInfo();
    }
    return true;
}

void AEffectsModeController::AddEffectToPreset(const std::string& name)
{
    AEffectPreset* preset = EffectPreset();
    // An empty name, as from a bus whose plug-in is missing, adds nothing.
    if (preset != nullptr && !name.empty())
        preset->AddEffect(name);
}

void AEffectsModeController::RemoveEffectFromPreset(const std::string& name)
{
    if (AEffectPreset* preset = EffectPreset())
        preset->RemoveEffect(name);
}
