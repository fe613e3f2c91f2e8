// The effects mode's presets as files: the editable-object hooks, the bus's preset list,
// loading by position or file, the new-preset file and the file keys.

#include "firmware/modes/effects/AEffectsModeController.h"

#include "base/errors/AAllocationException.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "base/errors/AImplementationException.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "engine/effects/AEffectProperty.h"
#include "firmware/modes/effects/AEffectPresetFile.h"
#include "firmware/modes/effects/AEffectPresetPropertyHandler.h"
#include "firmware/modes/effects/AEffectPresetScreen.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <new>
#include <set>
#include <vector>

namespace
{
    // Shown when a new preset is named, both from "New" saving and from copying; renaming uses the
    // next prompt.
    const char* const kNewPresetPrompt = "Enter a name for the new effect preset.";
    const char* const kRenamePrompt = "Enter a new name for the preset.";

    // Splits at every comma and keeps empty pieces, so "a,,b" gives "a", "", "b", and an empty
    // string gives one empty piece. AddMissingEffects drops such empty pieces.
    std::vector<std::string> SplitNames(const std::string& names)
    {
        std::vector<std::string> parts;
        std::string::size_type start = 0;
        for (;;)
        {
            const std::string::size_type comma = names.find(',', start);
            // Without a comma, npos as the length takes the rest of the string. With one, comma -
            // start is the piece's length.
            parts.push_back(names.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                return parts;
            // A trailing comma leads to one more pass that pushes an empty last piece.
            start = comma + 1;
        }
    }
}

// ---- Hooks ----

template <>
std::string AEditableObjectController<AEffectPreset>::ObjectSaveScreenLabel()
{
    return "Name your effect preset";
}

// A null preset is ignored. The name is the whole file, so setting it moves the preset to that
// path.
template <>
void AEditableObjectController<AEffectPreset>::SetObjectName(AEffectPreset* preset, const AHardwareFile& file)
{
    if (preset != nullptr)
        preset->SetPath(file);
}

// A null preset has the invalid file as its path.
template <>
AHardwareFile AEditableObjectController<AEffectPreset>::ObjectPath(AEffectPreset* preset)
{
    return preset != nullptr ? preset->Path() : AHardwareFile::kInvalidFile;
}

// The name is the full path, not a bare file name.
template <>
AHardwareFile AEditableObjectController<AEffectPreset>::ObjectName(AEffectPreset* preset)
{
    return ObjectPath(preset);
}

// A null preset counts as not writable.
template <>
bool AEditableObjectController<AEffectPreset>::ObjectIsWritable(AEffectPreset* preset)
{
    return preset != nullptr && preset->Writable();
}

// A null preset counts as not dirty.
template <>
bool AEditableObjectController<AEffectPreset>::ObjectIsDirty(AEffectPreset* preset)
{
    return preset != nullptr && preset->IsDirty();
}

template <>
AEffectPreset* AEditableObjectController<AEffectPreset>::LoadObject(const AHardwareFile& file, AEffectPreset* previous)
{
    // With nothrow new, a failed allocation becomes an AAllocationException carrying this message
    // rather than std::bad_alloc.
    auto* preset = new (std::nothrow) AEffectPreset(file);
    if (preset == nullptr)
        throw AAllocationException(
            "AEditableObjectController<AEffectPreset>::LoadObject() - Failed to allocate AEffectPreset object.");
    std::string error;
    // A file that is not there gives nullptr. The caller then learns that nothing was loaded.
    if (!preset->Load(&error))
    {
        delete preset;
        // A file that is there but cannot be read is refused aloud, and the current preset
        // stays (its values are what the bus plays: the failed read changed none of them).
        if (!file.IsThere())
            return nullptr;
        std::cerr << "Effect preset: " << error << std::endl;
        AConfirmationScreen::Confirm(AEffectPresetFile::UnreadableMessage(file), "", "OK", nullptr, nullptr, nullptr);
        return previous;
    }
    // A preset naming what cannot run here is loaded all the same, and says so once.
    const auto* controller = dynamic_cast<AEffectsModeController*>(this);
    // The effects controller checks the preset against its own bus. Any other controller checks it
    // against the bus named in the preset.
    const std::string unavailable =
        AEffectPresetFile::UnavailableMessage(*preset, controller != nullptr ? controller->BusName() : preset->EffectBusName());
    if (!unavailable.empty())
    {
        std::cerr << "Effect preset: " << unavailable << std::endl;
        AConfirmationScreen::Confirm(unavailable, "", "OK", nullptr, nullptr, nullptr);
    }
    return preset;
}

template <>
void AEditableObjectController<AEffectPreset>::RemoveObject(AEffectPreset* preset)
{
    // The preset's path is still read after its file is removed, so the preset object must outlive
    // this call.
    AEffectPresetFile::RemoveEffectPresetFile(preset);
    // A removed file leaves the list too (a rename removes the old name this way).
    if (preset != nullptr)
        if (auto* controller = dynamic_cast<AEffectsModeController*>(this))
            controller->FileRemoved(preset->Path());
}

// A null preset or a failed save returns false and leaves the list untouched. Only a saved file is
// added to the list.
template <>
bool AEditableObjectController<AEffectPreset>::SaveObject(AEffectPreset* preset)
{
    if (preset == nullptr || !preset->Save())
        return false;
    if (auto* controller = dynamic_cast<AEffectsModeController*>(this))
        controller->FileAdded(preset->Path());
    return true;
}

template <>
AEffectPreset* AEditableObjectController<AEffectPreset>::CopyObject(AEffectPreset* preset)
{
    if (preset == nullptr)
        return nullptr;
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    if (manager == nullptr)
        return nullptr;
    // The copy goes to the user filesystem at the original's relative path. CreateUniqueName then
    // adds "_copy" so that no existing file is overwritten.
    const AHardwareFile target(preset->Path().GetRelativePath(), manager->GetUserFilesystem());
    const AHardwareFile unique = manager->CreateUniqueName(target, "_copy");
    auto* copy = new (std::nothrow) AEffectPreset(*preset);
    if (copy == nullptr)
        throw AAllocationException("Failed to create copy of current EffectPreset.");
    copy->SetPath(unique);
    // The copy is writable even when the original was not; HandleRename relies on this for
    // read-only presets.
    copy->SetWritable(true);
    return copy;
}

// This hook and the two below work only on an AEffectsModeController. On any other controller they
// throw AImplementationException.
template <>
void AEditableObjectController<AEffectPreset>::CurrentObjectChanged(AEffectPreset*)
{
    auto* controller = dynamic_cast<AEffectsModeController*>(this);
    if (controller == nullptr)
        throw AImplementationException("AEditableObjectController<AEffectPreset>::CurrentObjectChanged(AEffectPreset*) "
                                       "called on object which isn't an AEffectsModeController.");
    controller->CurrentEffectPresetChanged();
}

template <>
void AEditableObjectController<AEffectPreset>::CurrentObjectRemoved(AEffectPreset* preset)
{
    auto* controller = dynamic_cast<AEffectsModeController*>(this);
    if (controller == nullptr)
        throw AImplementationException("AEditableObjectController<AEffectPreset>::CurrentObjectRemoved(AEffectPreset*) "
                                       "called on an object which isn't an AEffectsModeController.");
    controller->CurrentEffectPresetRemoved(preset);
}

template <>
void AEditableObjectController<AEffectPreset>::RefreshObjectPaths(AEffectPreset*)
{
    auto* controller = dynamic_cast<AEffectsModeController*>(this);
    if (controller == nullptr)
        throw AImplementationException("AEditableObjectController<AEffectPreset>::RefreshObjectPaths(AEffectPreset*) "
                                       "called on object which isn't an AEffectsModeController.");
    controller->RefreshEffectPresetPathList();
}

// ---- The controller's presets ----

std::string AEffectsModeController::GetSaveMessage() const
{
    return "Do you want to save your effect preset?";
}

// The path list is built for the first bus name only, and only while no list is held. If the file
// is not in the list, position 0 is used. With an empty list, SetEffectPresetByIndex turns 0 into
// -1 and opens the new-preset file.
void AEffectsModeController::SetEffectPreset(const std::string& busName, const AHardwareFile& presetFile)
{
    AllocateScreens();
    SetEffectBusName(busName);
    if (fEffectPresetPathList == nullptr)
    {
        if (AHardwareFileManager* manager = AHardwareFileManager::Installed())
            fEffectPresetPathList.reset(manager->EffectPresetNameList(busName));
    }
    int position = 0;
    if (fEffectPresetPathList != nullptr && fEffectPresetPathList->Select(presetFile))
        position = static_cast<int>(fEffectPresetPathList->CurrentIndex());
    SetEffectPresetByIndex(position);
}

// A position at or past the end means "New". With 3 presets, 3 becomes -1 and loads the bus's
// new-preset file, 1 loads the second file, and -2 returns false.
bool AEffectsModeController::SetEffectPresetByIndex(int position)
{
    const int size = fEffectPresetPathList != nullptr ? static_cast<int>(fEffectPresetPathList->Size(true)) : 0;
    if (position >= size)
        position = -1;
    if (position < -1)
        return false;
    AHardwareFile file;
    if (position == -1)
    {
        AHardwareFileManager* manager = AHardwareFileManager::Installed();
        if (manager == nullptr)
            return false;
        file = manager->GetNewEffectPreset(fBusName);
    }
    else
    {
        // The list's selection moves before the load, so a failed load must select the current
        // preset again.
        fEffectPresetPathList->SelectIndex(static_cast<unsigned>(position));
        file = fEffectPresetPathList->CurrentFile();
    }
    // The outgoing preset may be saved from the question that follows: it keeps what was heard.
    AEffectPreset* outgoing = EffectPreset();
    if (outgoing != nullptr)
        outgoing->CacheProperties();
    // CacheProperties has already run on the outgoing preset, so the save question that HandleLoad
    // may ask stores what was playing.
    if (!HandleLoad(file))
    {
        // A file that could not be read leaves the current preset, chosen in the list again.
        if (AEffectPreset* current = EffectPreset(); current != nullptr && fEffectPresetPathList != nullptr)
            fEffectPresetPathList->Select(current->Path());
        return false;
    }
    AEffectPreset* preset = EffectPreset();
    // The same pointer means LoadObject handed back the previous preset, as it does for an
    // unreadable file. Nothing more is done and false is returned.
    if (preset == nullptr || preset == outgoing)
        return false;
    AFirmwareServices::RememberEffectPreset(fBusName, preset->Path());
    preset->SetEffectBusName(fBusName);
    // On the freak bus the preset's first effect is chosen. If it has none, the first name in the
    // effect list is chosen. With an empty list, nothing is chosen.
    if (IsFreakBus())
    {
        std::string name;
        if (preset->EffectNamesSize() > 0)
            name = *preset->EffectNamesBegin();
        else if (!fEffectNameList.empty())
            name = fEffectNameList.front();
        if (!name.empty())
            SelectFreakEffectName(name);
    }
    else
    {
        // Other buses first gain any bus effect the preset lacks, so the pages cover every effect
        // of the bus.
        AddMissingEffects();
        CurrentEffectPresetChanged();
    }
    return true;
}

// True once the file is found in the list, whatever the load by index then returns.
bool AEffectsModeController::SelectEffectPresetPath(const AHardwareFile& file)
{
    if (fEffectPresetPathList == nullptr || !fEffectPresetPathList->Select(file))
        return false;
    SetEffectPresetByIndex(static_cast<int>(fEffectPresetPathList->CurrentIndex()));
    return true;
}

void AEffectsModeController::RefreshEffectPresetPathList()
{
    if (fEffectPresetPathList == nullptr)
        return;
    fEffectPresetPathList->Refresh();
    AEffectPreset* preset = EffectPreset();
    if (preset == nullptr)
        return;
    // If the current preset's file is gone from the re-read list, the first entry is loaded, or
    // "New" when the list is empty.
    if (!fEffectPresetPathList->Select(preset->Path()))
        SetEffectPresetByIndex(0);
}

void AEffectsModeController::AssignEffectPreset(AEffectPreset* preset)
{
    if (preset == nullptr)
        return;
    // The current object goes before the new one is stored. A null preset is ignored and the
    // current one stays.
    DeleteObject();
    fObject = preset;
    CurrentObjectChanged(preset);
}

void AEffectsModeController::CurrentEffectPresetChanged()
{
    AEffectPreset* preset = EffectPreset();
    if (preset == nullptr)
        return;
    // Handlers are rebuilt only for a preset not shown before. The page reset, path memory and
    // screen refresh below run every time.
    if (preset != fShownPreset)
    {
        // A preset that becomes current (a saved copy of the one a load replaced, say) gets
        // its handlers again from the effects running now, so that none points into a property
        // list the effect manager has rebuilt since, and the values it holds are heard.
        fShownPreset = preset;
        preset->ClearAndDeletePropertyHandlers();
        preset->PropertiesSize();
        for (auto handler = preset->PropertiesBegin(); handler != preset->PropertiesEnd(); ++handler)
        {
            // A cached value is applied only when a live property exists for that handler's name.
            if (preset->HasCachedValue((*handler)->fName) && (*handler)->Property() != nullptr)
                (*handler)->Property()->SetValue(preset->GetCachedValue((*handler)->fName));
        }
    }
    UpdatePropertyPageCount();
    fCurrentPage = 0;
    AFirmwareServices::RememberEffectPreset(fBusName, preset->Path());
    if (AEffectPresetScreen* screen = CurrentScreen())
    {
        screen->SetEffectPresetName(preset->Name());
        screen->SetHeaderLocation(preset->Path().GetFilesystem());
    }
    if (IsFreakBus())
    {
        if (preset->EffectNamesSize() > 0)
        {
            // An effect name missing from the list shows the last entry. With the list {a, b, c},
            // "b" gives 1 and "z" gives 2. An empty list gives -1.
            const auto found = std::find(fEffectNameList.begin(), fEffectNameList.end(), *preset->EffectNamesBegin());
            fEffectNameIndex = found != fEffectNameList.end()
                                   ? static_cast<int>(std::distance(fEffectNameList.begin(), found))
                                   : static_cast<int>(fEffectNameList.size()) - 1;
        }
        else
        {
            // A freak preset without effects shows the first entry.
            fEffectNameIndex = 0;
        }
    }
    DisplayEffectPresetInfo();
}

void AEffectsModeController::CurrentEffectPresetRemoved(const AEffectPreset* preset)
{
    // The removed preset's own file: the list's current entry may be another one by now.
    if (fEffectPresetPathList != nullptr)
        FileRemoved(preset != nullptr ? preset->Path() : fEffectPresetPathList->CurrentFile());
}

void AEffectsModeController::FileAdded(const AHardwareFile& file)
{
    if (fEffectPresetPathList != nullptr)
        fEffectPresetPathList->AddFile(file);
}

void AEffectsModeController::FileRemoved(const AHardwareFile& file)
{
    if (fEffectPresetPathList != nullptr)
        fEffectPresetPathList->Erase(file);
}

void AEffectsModeController::AddMissingEffects()
{
    // The freak bus holds one chosen effect, so filling in all of the bus's effects is refused
    // there.
    if (IsFreakBus())
        throw AImplementationException(
            "AEffectsModeController::AddMissingEffects() - called when freak bus being edited.");
    AEffectPreset* preset = EffectPreset();
    if (preset == nullptr)
        return;
    std::set<std::string> busEffects;
    for (const std::string& name : SplitNames(EffectBusToEffectNames(fBusName)))
    {
        if (!name.empty())
            busEffects.insert(name);
    }
    std::vector<std::string> missing;
    // set_difference needs the preset's names in ascending order, as the set's are. With bus
    // effects {x, y} and preset {y}, missing is {x}.
    std::set_difference(busEffects.begin(), busEffects.end(), preset->EffectNamesBegin(), preset->EffectNamesEnd(),
                        std::back_inserter(missing));
    for (const std::string& name : missing)
        AddEffectToPreset(name);
}

bool AEffectsModeController::HandleSave()
{
    AEffectPreset* preset = EffectPreset();
    // Cached values go into the saved file, so it holds what the bus is playing.
    if (preset != nullptr)
        preset->CacheProperties();
    return AEditableObjectController<AEffectPreset>::HandleSave(preset, DeleteOnCancelSaveOnConfirm, kNewPresetPrompt,
                                                                nullptr);
}

bool AEffectsModeController::HandleInsertCopy()
{
    AEffectPreset* preset = EffectPreset();
    if (preset != nullptr)
        preset->CacheProperties();
    return HandleInsertCopyObject(preset, DeleteOnCancelSaveOnConfirm, kNewPresetPrompt);
}

bool AEffectsModeController::HandleRename()
{
    AEffectPreset* preset = EffectPreset();
    if (preset == nullptr)
        return true;
    // A preset that is not writable is copied to a writable file under a new name instead of being
    // renamed.
    if (!preset->Writable())
        return HandleInsertCopy();
    preset->CacheProperties();
    return AEditableObjectController<AEffectPreset>::HandleRename(preset, DoRenameFile, kRenamePrompt);
}

bool AEffectsModeController::HandleDelete()
{
    if (EffectPreset() == nullptr)
        return true;
    // The preset is deleted unless a property is selected on the edit screen. In that case a
    // message refuses the deletion. Every path returns true.
    if (!Editing() || fSelectedPropertyIndex == -1)
    {
        HandleDeleteObject();
        return true;
    }
    AConfirmationScreen::Confirm("You can't delete or clear the selected property.", "", "OK", nullptr, nullptr,
                                 nullptr);
    return true;
}
