// Sample mode's files: choosing and loading samples, new, edit, browse, rename, copy, delete,
// save, and the hooks of the editable-object controller for samples.
#include "firmware/modes/sample/ASampleModeController.h"

#include "engine/samples/Sample.h"
#include "base/messages/ABroadcaster.h"
#include "base/files/AFileMessage.h"
#include "firmware/core/framework/AStatusMessageTimer.h"
#include "base/errors/AImplementationException.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/screens/AWaitScreen.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <exception>

namespace
{
    // The new-sample placeholder file, or the invalid file when no file manager is installed.
    AHardwareFile NewSampleFile()
    {
        AHardwareFileManager* files = AHardwareFileManager::Installed();
        return files != nullptr ? AHardwareFile(files->GetNewSample()) : AHardwareFile::kInvalidFile;
    }

    // Answer to the save-before-load prompt raised by HandleSampleLoad. Yes saves. No restores the
    // backup taken in CurrentSampleChanged, ignoring errors. Either way, fPendingSampleFile is
    // loaded afterwards, and the sample argument is only checked for null.
    void SampleModeDoSaveChangesConfirmed(bool yes, void* controller, void* sample)
    {
        ASampleModeController* self = static_cast<ASampleModeController*>(controller);
        if (self == nullptr || sample == nullptr)
            return;
        if (yes)
        {
            self->HandleSave();
        }
        else if (self->Sample() != nullptr)
        {
            try
            {
                self->Sample()->Restore();
            }
            catch (const std::exception&)
            {
            }
        }
        self->FinishLoad();
    }

    // Throws when a generic editable-object hook runs on a controller that is not sample mode.
    ASampleModeController* AsSampleMode(AModeController* controller, const char* text)
    {
        ASampleModeController* mode = dynamic_cast<ASampleModeController*>(controller);
        if (mode == nullptr)
            throw AImplementationException(text);
        return mode;
    }
}

// ---------------------------------------------------------------------------------------------
// Choosing and loading

bool ASampleModeController::SelectSamplePath(const AHardwareFile& file)
{
    // On a miss, SetSampleByIndex(0) falls back to the list's current entry or the placeholder.
    // The requested file is broadcast as current even when it was not found.
    bool found = fSampleList && fSampleList->Select(file);
    if (!found)
        SetSampleByIndex(0);
    SampleChanged();
    ABroadcaster::BroadcastMessage(kMsgCurrentFileChanged, AEnvelope(new AFileMessage(file)));
    return found;
}

bool ASampleModeController::SetSampleByIndex(int index)
{
    // The index is only range-checked; a valid index takes the list's current entry, not entry
    // `index`. An empty list turns index 0 into -1, the placeholder. Only fPendingSampleFile is
    // set here; loading is done by SampleChanged or FinishLoad.
    const int count = fSampleList ? static_cast<int>(fSampleList->Size(true)) : 0;
    if (index < -1 || index >= count)
        index = -1;
    if (index >= 0)
    {
        // The list's current entry (callers move the list's selection first).
        const AHardwareFile current = fSampleList ? fSampleList->CurrentFile() : AHardwareFile::kInvalidFile;
        fPendingSampleFile = current == AHardwareFile::kInvalidFile ? NewSampleFile() : current;
    }
    else
    {
        fPendingSampleFile = NewSampleFile();
    }
    return true;
}

void ASampleModeController::SampleChanged()
{
    // A valid current list entry wins over fPendingSampleFile. If the load below stops at the save
    // prompt, the layer is rebuilt from the old sample, which is still current.
    if (fSampleList && fSampleList->CurrentFile() != AHardwareFile::kInvalidFile)
        fPendingSampleFile = fSampleList->CurrentFile();
    HandleSampleLoad(fPendingSampleFile);
    RefreshCurrentSample(false);
}

bool ASampleModeController::HandleSampleLoad(const AHardwareFile& file)
{
    // A dirty sample defers the load. The file is remembered, and the confirmation callback loads
    // it later through FinishLoad.
    if (Sample() != nullptr && ObjectIsDirty(Sample()))
    {
        fPendingSampleFile = file;
        AConfirmationScreen::Confirm("\nLoading new item...\n\n\n\nDo you want to save your changes before loading "
                                     "the new item?",
                                     "No", "Yes", SampleModeDoSaveChangesConfirmed, this, Sample());
        return true;
    }
    return LoadObjectAndUpdatePage(file);
}

bool ASampleModeController::FinishLoad()
{
    // Loads fPendingSampleFile directly, with no dirty check.
    return LoadObjectAndUpdatePage(fPendingSampleFile);
}

void ASampleModeController::CurrentSampleChanged()
{
    // Reread first, then back up, so that answering No to the save prompt restores exactly this
    // state.
    RefreshCurrentSample(true);
    if (Sample() != nullptr)
    {
        try
        {
            Sample()->Backup();
        }
        catch (const std::exception&)
        {
            // No backup: Restore then does nothing.
        }
    }
}

void ASampleModeController::CurrentSampleRemoved()
{
    // Drops the removed entry from the list and loads whatever entry the list then points at.
    if (fSampleList)
        fSampleList->Erase();
    SampleChanged();
}

void ASampleModeController::RefreshSamplePathList()
{
    if (!fSampleList)
        return;
    fSampleList->Refresh();
    if (Sample() == nullptr)
        return;
    // If the current sample is no longer listed after the refresh, the list's own current entry is
    // selected and loaded instead.
    if (!fSampleList->Select(Sample()->File()))
        SelectSamplePath(fSampleList->CurrentFile());
}

void ASampleModeController::FileAdded(const AHardwareFile& file)
{
    if (fSampleList)
        fSampleList->AddFile(file);
}

void ASampleModeController::LoadFileFromBrowse(const AHardwareFile& file)
{
    SelectSamplePath(file);
    RefreshCurrentSample(true);
}

void ASampleModeController::EditFileFromBrowse(const AHardwareFile& file)
{
    SelectSamplePath(file);
    HandleEdit();
}

void ASampleModeController::RenameFileFromBrowse(const AHardwareFile& file)
{
    SelectSamplePath(file);
    HandleRename();
}

AHardwareFile ASampleModeController::EditedSampleFile() const
{
    const ASample* sample = Sample();
    return sample != nullptr ? sample->File() : AHardwareFile();
}

bool ASampleModeController::LockSample(const AHardwareFile& file)
{
    // A locked file makes HandleDelete refuse. The placeholder, or a file missing from the list,
    // is loaded directly past the list and the dirty prompt. Without a list, nothing else is
    // loaded. The result is true only when the mode is active and the record screen has been
    // entered.
    fLockedSampleFile = file;
    if (file == NewSampleFile())
    {
        SetSampleByIndex(-1);
        FinishLoad();
    }
    else if (fSampleList)
    {
        if (fSampleList->Select(file))
        {
            SampleChanged();
        }
        else
        {
            fPendingSampleFile = file;
            FinishLoad();
        }
    }
    if (Active())
    {
        HandleEnterRecord();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Commands

bool ASampleModeController::HandleNew()
{
    // New means the placeholder, taken straight to the record screen.
    SelectSamplePath(NewSampleFile());
    HandleEnterRecord();
    return true;
}

void ASampleModeController::HandleEdit()
{
    // Editing starts on the edit screen's first page with the sample name selected, and other
    // listeners are told the mode state changed.
    fEditing = true;
    SetScreenByIndex(kEditScreen);
    SelectPagePropertyAtIndex(kSampleNameIndex);
    ShowPage(0);
    DisplaySampleInfo();
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
}

void ASampleModeController::HandleBrowse()
{
    BrowseSamples();
}

void ASampleModeController::HandleRename()
{
    ASample* sample = Sample();
    if (sample == nullptr)
        return;
    // The new sample's placeholder is a factory file: it is only ever saved as a named copy.
    if (SampleMayBeEdited() && sample->Name() != "NewSample")
        AEditableObjectController<ASample>::HandleRename(sample, DoRenameFile, ObjectSaveScreenLabel());
    else
        HandleInsertCopy();
}

bool ASampleModeController::HandleInsertCopy()
{
    if (Sample() == nullptr)
        return false;
    return HandleInsertCopyObject(Sample(), DeleteOnCancelSaveOnConfirm, ObjectSaveScreenLabel());
}

bool ASampleModeController::HandleDelete()
{
    // Refused while locked to a file or with no sample, and ignored on the trim screen; the event
    // is always reported handled.
    if (Sample() == nullptr || fLockedSampleFile != AHardwareFile::kInvalidFile)
        return true;
    if (fScreenIndex != kTrimScreen)
        HandleDeleteObject();
    return true;
}

bool ASampleModeController::HandleSave()
{
    // A writable sample is saved in place; anything else goes through the save-as-copy flow.
    if (ObjectIsWritable(Sample()))
        return AEditableObjectController<ASample>::HandleSave(Sample(), DeleteOnCancelSaveOnConfirm,
                                                               "Enter a name for the new sample.", nullptr);
    return HandleInsertCopy();
}

std::string ASampleModeController::GetSaveMessage() const
{
    return "Do you want to save your sample?";
}

// ---------------------------------------------------------------------------------------------
// Hooks

template <>
std::string AEditableObjectController<ASample>::ObjectSaveScreenLabel()
{
    return "Name your sample";
}

// A Writable() that throws counts as read-only.
template <>
bool AEditableObjectController<ASample>::ObjectIsWritable(ASample* sample)
{
    if (sample == nullptr)
        return false;
    try
    {
        return sample->Writable();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

template <>
bool AEditableObjectController<ASample>::ObjectIsDirty(ASample* sample)
{
    return sample != nullptr && sample->IsDirty();
}

template <>
AHardwareFile AEditableObjectController<ASample>::ObjectPath(ASample* sample)
{
    // Path and name are both the sample's file.
    return sample != nullptr ? AHardwareFile(sample->File()) : AHardwareFile();
}

template <>
AHardwareFile AEditableObjectController<ASample>::ObjectName(ASample* sample)
{
    return sample != nullptr ? AHardwareFile(sample->File()) : AHardwareFile();
}

template <>
void AEditableObjectController<ASample>::SetObjectName(ASample* sample, const AHardwareFile& file)
{
    if (sample != nullptr)
        sample->SetName(file);
}

template <>
ASample* AEditableObjectController<ASample>::LoadObject(const AHardwareFile& file, ASample*)
{
    // Each load builds a fresh sample from the file; the current sample argument is ignored.
    return new ASample(file);
}

template <>
void AEditableObjectController<ASample>::RemoveObject(ASample* sample)
{
    if (sample == nullptr)
        return;
    // Files on the factory filesystem are never deleted. Busy-end is broadcast on both paths, and
    // the error is rethrown so the caller still sees it.
    ABroadcaster::BroadcastMessage(kMsgBusyBegin, AEnvelope());
    try
    {
        if (!AHardwareFileManager::IsFactoryFilesystem(sample->File().GetFilesystem()))
            sample->File().DeleteOnDisk();
    }
    catch (...)
    {
        ABroadcaster::BroadcastMessage(kMsgBusyEnd, AEnvelope());
        throw;
    }
    ABroadcaster::BroadcastMessage(kMsgBusyEnd, AEnvelope());
}

template <>
ASample* AEditableObjectController<ASample>::CopyObject(ASample* source)
{
    AHardwareFileManager* files = AHardwareFileManager::Installed();
    if (source == nullptr || files == nullptr)
        return nullptr;
    // The copy targets the user filesystem with the source's relative path and category, made
    // unique with "_copy". An existing source is copied on disk and opened, then that on-disk copy
    // is deleted. The copy is renamed to .wav and carries over the recorded take and the trim
    // points.
    const ASampleFile from = source->File();
    ASampleFile target(AHardwareFile(from.GetRelativePath(), files->GetUserFilesystem()));
    target.SetCategory(from.GetCategory());
    target = ASampleFile(files->CreateUniqueName(target, "_copy"));
    ASample* copy = nullptr;
    if (from.Exists())
    {
        from.CopyOnDisk(target);
        copy = new ASample(target);
        target.DeleteOnDisk();
    }
    else
    {
        copy = new ASample(target);
    }
    ASampleFile named = copy->File();
    named.SetFileExtension("wav");
    copy->SetName(named);
    if (source->HasRecordingSample() && source->RecordingSample()->Sample())
        copy->LoadRecordingSample(source->RecordingSample()->Sample()->GetFile());
    copy->SetTrimStart(source->TrimStart());
    copy->SetTrimEnd(source->TrimEnd());
    return copy;
}

template <>
bool AEditableObjectController<ASample>::SaveObject(ASample* sample)
{
    // On success, the saved file is added to the list and the sample is refreshed and backed up,
    // or the list's entry is loaded when none is current. The cast is null when the hook runs on
    // another controller, and then the list step is skipped.
    const bool saved = sample != nullptr && sample->Save(1.0f);
    if (saved)
    {
        if (ASampleModeController* mode = dynamic_cast<ASampleModeController*>(this))
        {
            mode->FileAdded(sample->File());
            if (mode->Sample() != nullptr)
                mode->CurrentSampleChanged();
            else
                mode->SampleChanged();
        }
        AWaitScreen::Wait("Sample saved successfully.", TimedWaitComplete);
        AStatusMessageTimer::Instance().Start();
    }
    return saved;
}

template <>
void AEditableObjectController<ASample>::RefreshObjectPaths(ASample*)
{
    // Forwards to sample mode, throwing when this is not sample mode; the next two hooks do the
    // same.
    AsSampleMode(this, "AEditableObjectController<ASample>::RefreshObjectPaths(ASample*) called on object which "
                     "isn't an ASampleModeController.")
        ->RefreshSamplePathList();
}

template <>
void AEditableObjectController<ASample>::CurrentObjectChanged(ASample*)
{
    AsSampleMode(this, "AEditableObjectController<ASample>::CurrentObjectChanged(ASample*) called on object which "
                     "isn't an ASampleModeController.")
        ->CurrentSampleChanged();
}

template <>
void AEditableObjectController<ASample>::CurrentObjectRemoved(ASample*)
{
    AsSampleMode(this, "AEditableObjectController<ASample>::CurrentObjectRemoved(ASample*) called on an object "
                     "which isn't an ASampleModeController.")
        ->CurrentSampleRemoved();
}
