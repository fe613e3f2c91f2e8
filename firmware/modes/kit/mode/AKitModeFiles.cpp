// Kit mode's kit files: the kit list, choosing and loading kits (asking first about unsaved
// changes), saving in place or as a named copy, renaming, deleting, the browse child, and the
// saves that run when the mode is left. Every step runs on the firmware thread; the dialogs
// never block it, the work goes on in their callbacks.

#include "firmware/modes/kit/mode/AKitModeController.h"

#include "engine/core/facade/Core.h"
#include "base/errors/AAllocationException.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "base/errors/AFileException.h"
#include "base/files/AFileMessage.h"
#include "firmware/storage/AEditableObjectNaming.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/core/framework/AStatusMessageTimer.h"
#include "base/errors/ATandorException.h"
#include "base/util/Utility.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/widgets/AScreenHeader.h"
#include "firmware/lcd/screens/AWaitScreen.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/kit/mode/AKitScreen.h"
#include "firmware/core/framework/ABrowseModeController.h"
#include "firmware/storage/ACategorizedSaveScreen.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "base/files/StorePaths.h"
#include "firmware/modes/model/kit/CoreKit.h"

#include <exception>
#include <iostream>
#include <new>

namespace
{
    // Shown by WriteKitAs and DoRenameKitFile when NamedKitFile turns the typed name or group
    // down.
    const char* const kInvalidNameMessage = "Please enter a valid name.";
    const char* const kDamagedKitMessage =
        "\nThis file is damaged: only the\npads before the damage were read.\n\nIt opens read-only. Save it\nunder a new name to keep them.";
}

// ---- Dialogs and messages ----

void AKitModeController::ShowStatus(const std::string& text)
{
    // The wait screen is tied to TimedWaitComplete rather than to a load event, and the shared
    // status timer starts right after it, so a status line is a timed message and not a progress
    // wait.
    AWaitScreen::Wait(text, TimedWaitComplete);
    AStatusMessageTimer::Instance().Start();
}

// One OK button with no callback and null pointers, so dismissing it runs nothing; used for
// messages that need no answer and hold no kit reference.
void AKitModeController::ShowNotice(const std::string& text)
{
    AConfirmationScreen::Confirm(text, "", "OK", nullptr, nullptr, nullptr);
}

// Returns an empty string for a null kit or one with every sample read, and LoadKitAndUpdatePage
// then shows no notice. Example: three unreadable samples in a kit whose file base name is Rock
// give "3 samples of Rock could not be read: " followed by the first sample's file name.
std::string AKitModeController::UnreadableSamplesText(const ADrumkit* kit)
{
    if (kit == nullptr || kit->UnreadableSamples().empty())
        return std::string();
    const size_t count = kit->UnreadableSamples().size();
    return std::to_string(count) + (count == 1 ? " sample of " : " samples of ") + kit->GetFile().GetFileBaseName() +
           " could not be read: " + kit->UnreadableSamples().front().GetFileName();
}

// A failure message gets the trimmed reason from fSaveError on its own line, with one full stop
// put back: "…could not be saved.\nNo space left on the device." fSaveError must therefore be set
// by SaveKitFile or cleared before this runs.
void AKitModeController::ShowSaveResult(bool saved) const
{
    std::string text = std::string(ModeName()) + (saved ? " saved successfully." : " could not be saved.");
    if (!saved && !fSaveError.empty())
        text += "\n" + fSaveError + ".";
    ShowStatus(text);
}

// A null kit counts as not saved, with an empty reason. Example: the error "write /x/Rock.kit: No
// space left on the device." is cut after its last ": " and its trailing dots are removed; an
// error with no ": " is kept whole, and success clears fSaveError.
bool AKitModeController::SaveKitFile(ADrumkit* kit)
{
    std::string error;
    const bool saved = kit != nullptr && kit->SaveKit(&error);
    // The reason alone, without the paths before it: "No space left on the device".
    const std::string::size_type colon = error.rfind(": ");
    fSaveError = saved ? std::string() : colon == std::string::npos ? error : error.substr(colon + 2);
    while (!fSaveError.empty() && fSaveError.back() == '.')
        fSaveError.pop_back();
    return saved;
}

// Returns true only when it opened the clash dialog. The caller must then return at once without
// releasing the kit, because DoChooseAnotherName now owns that reference. A false return means the
// caller goes on to write: null kit, invalid store, unusable name, no file manager, a free name,
// or the kit's own file.
bool AKitModeController::AskIfNameTaken(ADrumkit* kit, const std::string& name, const std::string& group,
                                        const AFilesystem& store, NameCallback again)
{
    // Cleared first so a reason left over from an earlier save is not shown with this one.
    fSaveError.clear();
    if (kit == nullptr || store == AFilesystem::kInvalidFilesystem)
        return false;
    const AHardwareFile file = NamedKitFile(name, group, store);
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    if (file == AHardwareFile::kInvalidFile || manager == nullptr || manager->NameIsUnique(file))
        return false;
    // The kit's own file may be written again; any other kit is never replaced unasked.
    if (file.GetFilesystem() == kit->GetFile().GetFilesystem() &&
        file.GetRelativePath() == kit->GetFile().GetRelativePath())
        return false;
    // A single field, so only one clash can wait at a time; DoChooseAnotherName passes the answer
    // back to this same callback.
    fNameClashCallback = again;
    AConfirmationScreen::Confirm(AEditableObjectNaming::kNameExistsMessage, "", "OK", DoChooseAnotherName, this, kit);
    return true;
}

// On OK the name dialog opens again with the same callback and kit. On cancel the callback gets an
// empty name and the invalid filesystem, which each of the three callbacks treats as giving up.
void AKitModeController::DoChooseAnotherName(bool ok, void* controller, void* kitPointer)
{
    ADrumkit* kit = static_cast<ADrumkit*>(kitPointer);
    AKitModeController* self = LiveController(controller);
    // If the controller is gone or no callback is stored, only the dialog's kit reference is
    // dropped.
    if (self == nullptr || self->fNameClashCallback == nullptr)
    {
        Release(kit);
        return;
    }
    const NameCallback again = self->fNameClashCallback;
    // Cleared before the callback runs, so a new clash raised inside it can store its own
    // callback.
    self->fNameClashCallback = nullptr;
    if (ok)
        AskForName(kit->GetFile(), again, self, kit, AEditableObjectNaming::kChooseNewNamePrompt);
    else
        again(std::string(), std::string(), AFilesystem::kInvalidFilesystem, self, kit);
}

void AKitModeController::AskForName(const AHardwareFile& file, NameCallback callback, void* controller, void* kit,
                                    const std::string& title)
{
    ACategorizedSaveScreen::GetNewFileName(nullptr, file, callback, controller, kit, title);
}

const char* AKitModeController::KitFolder() const
{
    // Instrument mode and kit mode keep their files in separate folders, and every path built by
    // NamedKitFile starts here.
    return fInstrumentMode ? FileLocations::kInstrumentDirectory : FileLocations::kDrumkitDirectory;
}

// Example in kit mode: name "Rock" with an empty group gives the drumkit folder + "Rock." + the
// kit extension, and group "Jazz" adds "Jazz/" in between. A group matching the kind's own
// category, the no-category name or the user category stays in the plain folder. Anything that
// fails a check returns kInvalidFile.
AHardwareFile AKitModeController::NamedKitFile(const std::string& name, const std::string& group,
                                               const AFilesystem& store) const
{
    // A typed name never leaves the store: it names one file in the kit folder.
    if (!StorePaths::IsValidName(name))
        return AHardwareFile::kInvalidFile;
    std::string folder = KitFolder();
    const std::string kindCategory = Utility::UpperCase(fInstrumentMode ? "instruments" : "drumkits");
    const std::string upperGroup = Utility::UpperCase(group);
    if (!group.empty() && upperGroup != kindCategory && upperGroup != Utility::UpperCase(AHardwareFile::NoCategoryName()) &&
        upperGroup != AHardwareFile::UserCategoryName())
    {
        if (!StorePaths::IsValidName(group))
            return AHardwareFile::kInvalidFile;
        folder += group + "/";
    }
    const AHardwareFile file(folder + name + "." + ADrumkit::FileExtension(), store);
    // The built file must have a path, and its base name must read back as exactly the typed name;
    // otherwise the name is refused.
    if (file.GetRelativePath().empty() || file.GetFileBaseName() != name)
        return AHardwareFile::kInvalidFile;
    return file;
}

// ---- The kit list ----

void AKitModeController::RefreshSamplePathsList()
{
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    // With no file manager installed the list is emptied rather than left stale.
    fSamplePaths.reset(manager != nullptr ? manager->SampleNameList() : nullptr);
}

// Rescans, then points the list back at the kit on screen. The default kit and default instrument
// are left alone. A locked kit reselects fLockedKitFile and never loads. An unlocked kit that is
// no longer listed makes the list's current file load, and that load may ask about unsaved
// changes.
void AKitModeController::RefreshKitPathsList()
{
    if (!fKitPaths)
        return;
    fKitPaths->Refresh();
    ADrumkit* kit = Kit();
    if (kit == nullptr || kit->GetFile() == DefaultKit() || kit->GetFile() == DefaultInstrument())
        return;
    const AHardwareFile wanted = KitIsLocked() ? fLockedKitFile : kit->GetFile();
    if (fKitPaths->Select(wanted))
        fKitPathIndex = static_cast<int>(fKitPaths->CurrentIndex());
    else if (!KitIsLocked())
        SelectKitPath(fKitPaths->CurrentFile());
}

void AKitModeController::FileAdded(const AHardwareFile& file)
{
    if (fKitPaths)
        fKitPaths->AddFile(file);
    // CurrentKitChanged runs even when there is no list.
    CurrentKitChanged();
}

void AKitModeController::FileRemoved(const AHardwareFile& file)
{
    if (fKitPaths)
        fKitPaths->Erase(file);
    // Index 0 loads whatever the list now has selected after the erase, through HandleLoadKit and
    // its unsaved-changes prompt.
    SelectKitPathIndex(0);
    CurrentKitChanged();
}

// ---- Choosing and loading ----

bool AKitModeController::SelectKitPath(const AHardwareFile& file)
{
    // Select only moves the list's cursor; index 0 then loads that file without moving the cursor
    // again. False means nothing was loaded.
    if (!fKitPaths || file == AHardwareFile::kInvalidFile || !fKitPaths->Select(file))
        return false;
    SelectKitPathIndex(0);
    return true;
}

// Index 0 loads the list's current file as it is; any other index moves the cursor first. No list
// or an out-of-range index falls back to the blank kit. It always returns true; the outcome is in
// fKitPathIndex, 0 when loaded and -1 when blank.
bool AKitModeController::SelectKitPathIndex(int index)
{
    const bool valid = fKitPaths && index >= 0 && static_cast<size_t>(index) < fKitPaths->Size(true);
    bool loaded = false;
    AHardwareFile unreadable = AHardwareFile::kInvalidFile;
    if (valid)
    {
        if (index != 0)
            fKitPaths->SelectIndex(static_cast<unsigned>(index));
        const AHardwareFile file = fKitPaths->CurrentFile();
        loaded = HandleLoadKit(file);
        if (loaded)
            fKitPathIndex = 0;
        else if (file.IsThere())
            unreadable = file;
    }
    if (!loaded)
    {
        // Any failure leaves the mode on the blank kit rather than on the kit that was there
        // before.
        HandleLoadKit(BlankFile());
        fKitPathIndex = -1;
    }
    if (unreadable != AHardwareFile::kInvalidFile)
    {
        // A file that is there but cannot be read is said aloud, and stays the one the
        // settings name.
        fUnreadableKitFile = unreadable;
        ShowNotice(std::string("The ") + (fInstrumentMode ? "instrument " : "kit ") + unreadable.GetFileBaseName() +
                   " could not be loaded.");
    }
    return true;
}

// The save question does not hold up the load. The dialog opens and loading goes on at once, so
// the answer comes after the new kit is in place. The extra reference keeps the old kit alive for
// DoSaveCurrentBeforeLoadingNew.
bool AKitModeController::HandleLoadKit(const AHardwareFile& file)
{
    ADrumkit* current = Kit();
    if (current != nullptr && IsDirty())
    {
        current->AddRef();
        AConfirmationScreen::Confirm(
            "\nLoading new item...\n\n\n\nDo you want to save your changes before loading the new item?", "No", "Yes",
            DoSaveCurrentBeforeLoadingNew, this, current);
    }
    return LoadKitAndUpdatePage(file);
}

// On Yes another reference is taken, because HandleSave releases any kit it is given. The final
// Release gives back the reference held for the dialog on every path. The old kit is no longer
// current, so HandleSave leaves fDirty alone.
void AKitModeController::DoSaveCurrentBeforeLoadingNew(bool ok, void* controller, void* kitPointer)
{
    ADrumkit* kit = static_cast<ADrumkit*>(kitPointer);
    AKitModeController* self = LiveController(controller);
    if (self != nullptr && kit != nullptr && ok)
    {
        kit->AddRef();
        self->HandleSave(kit);
    }
    Release(kit);
}

bool AKitModeController::LoadKitAndUpdatePage(const AHardwareFile& file)
{
    // Order matters: the marker is cleared, held notes are flushed and the core's playing notes
    // stopped before the new kit replaces the old one. Otherwise notes of the old kit would keep
    // sounding.
    fUnreadableKitFile = AHardwareFile::kInvalidFile;
    fNoteHolder.FlushNotes(&fNotePlayer);
    Core::ClearPlayingNotes();
    // The wait screen ends on KitDataLoadComplete, which is posted below once the kit is assigned,
    // whether or not the load worked.
    AWaitScreen::Wait("Loading samples...", KitDataLoadComplete);
    ADrumkit* kit = nullptr;
    std::string error;
    try
    {
        // A failed load either returns null with error text or throws; both end with kit null and
        // a line on std::cerr.
        kit = ADrumkit::load(file, kMsgKitLoadProgress, nullptr, nullptr, nullptr, &error);
    }
    catch (const std::exception& e)
    {
        kit = nullptr;
        error = e.what();
    }
    if (kit == nullptr)
        std::cerr << "Kit mode: " << (error.empty() ? file.GetRelativePath() + " could not be loaded." : error) << "\n";
    // Both are read from the loaded kit before AssignCurrentKit runs, and are shown only after the
    // completion event.
    const bool damaged = kit != nullptr && kit->IsDamaged();
    const std::string unreadable = UnreadableSamplesText(kit);
    // A null kit is passed too, and the result of this assignment is the function's result.
    const bool loaded = AssignCurrentKit(kit);
    AFirmwareServices::Post(AFirmwareEvent(KitDataLoadComplete, nullptr, 0, nullptr, kNoModifiers));
    // The requested file is broadcast even when it failed to load.
    ABroadcaster::BroadcastMessage(kMsgCurrentFileChanged, AEnvelope(new AFileMessage(file)));
    if (damaged)
        ShowNotice(kDamagedKitMessage);
    if (!unreadable.empty())
        ShowNotice(unreadable);
    return loaded;
}

// ---- The browse child ----

bool AKitModeController::ActivateBrowseChild(AModeController* child)
{
    // Returns false when the child is not a browse controller, when there is no kit, or when the
    // kit is locked; in those cases the browser is never activated.
    ABrowseModeController* browser = dynamic_cast<ABrowseModeController*>(child);
    ADrumkit* kit = Kit();
    if (browser == nullptr || kit == nullptr)
        return false;
    // Properties -3 and -2 browse samples for a pad, and -2 also opens the category choice. Every
    // other property browses kits.
    if (fSelectedProperty == -3 || fSelectedProperty == -2)
    {
        browser->Activate();
        const AHardwareFile current = fSamplePaths ? fSamplePaths->CurrentFile() : AHardwareFile::kInvalidFile;
        browser->Configure("BROWSE SAMPLES", current.GetFilesystem(), AScreenHeader::kSampleModeIconId, false);
        if (fSamplePaths)
            browser->BrowseObjects(fSamplePaths.get());
        if (fSelectedProperty == -2)
            browser->SelectCategory();
        return true;
    }
    if (KitIsLocked())
        return false; // the kit of a pattern is not changed here
    browser->Activate();
    browser->Configure(fInstrumentMode ? "BROWSE INSTRUMENTS" : "BROWSE KITS", kit->GetFile().GetFilesystem(),
                       fInstrumentMode ? AScreenHeader::kInstrumentModeIconId : AScreenHeader::kKitModeIconId, true);
    if (fKitPaths)
        browser->BrowseObjects(fKitPaths.get());
    return true;
}

void AKitModeController::LoadFileFromBrowse(const AHardwareFile& file)
{
    // While editing with a sample property selected, the chosen file becomes fCurrentPad's sample;
    // otherwise it is loaded as the kit.
    if (Editing() && (fSelectedProperty == -3 || fSelectedProperty == -2))
        SetPadSample(fCurrentPad, file);
    else
        SelectKitPath(file);
}

void AKitModeController::EditFileFromBrowse(const AHardwareFile& file)
{
    // Selecting first makes the edit act on the chosen kit. If the file is not in the list,
    // nothing loads and the edit acts on the current kit.
    SelectKitPath(file);
    HandleEdit();
}

void AKitModeController::RenameFileFromBrowse(const AHardwareFile& file)
{
    // As with editing, the rename acts on the kit that ends up current, which is the chosen one
    // only if SelectKitPath loaded it.
    SelectKitPath(file);
    HandleRenameKit();
}

// ---- Saving ----

bool AKitModeController::HandleSave(ADrumkit* given)
{
    // A given kit carries a reference taken by the caller, and it is released on every path below.
    ADrumkit* kit = given != nullptr ? given : Kit();
    if (kit == nullptr)
        return false;
    bool saved = false;
    // A read-only kit or one with no file on disk goes to the copy-and-name dialog. This returns
    // false because nothing is written yet, and SaveDialogDone reports the result later.
    if (!kit->getWritable() || !kit->GetFile().IsPresent())
    {
        HandleInsertCopyKit(kit, SaveDialogDone);
    }
    else
    {
        saved = SaveKitFile(kit);
        // fDirty belongs to the current kit, so saving an older kit from the load prompt leaves it
        // alone.
        if (saved && kit == Kit())
            fDirty = false;
        ShowSaveResult(saved);
    }
    if (given != nullptr)
        Release(given);
    return saved;
}

// Does not look for name clashes; every caller runs AskIfNameTaken first. When the name is
// refused, fSaveError stays empty, so a later failure message shows no reason.
bool AKitModeController::WriteKitAs(ADrumkit* kit, const std::string& name, const std::string& group,
                                    const AFilesystem& store)
{
    fSaveError.clear();
    if (kit == nullptr || store == AFilesystem::kInvalidFilesystem)
        return false;
    const AHardwareFile file = NamedKitFile(name, group, store);
    if (file == AHardwareFile::kInvalidFile)
    {
        ShowNotice(kInvalidNameMessage);
        return false;
    }
    const AHardwareFile previous = kit->GetFile();
    // The kit takes the target name before SaveKitFile, because the save writes to the kit's own
    // file.
    kit->setName(file);
    if (!SaveKitFile(kit))
    {
        kit->setName(previous);
        return false; // the kit keeps its unsaved changes
    }
    if (kit == Kit())
        fDirty = false;
    return true;
}

bool AKitModeController::SaveKitToLocation(ADrumkit* kit, const std::string& name, const std::string& group,
                                           const AFilesystem& store)
{
    ADrumkit* current = Kit();
    // Worked out before writing, because WriteKitAs renames the kit, which may be the current one,
    // and would change the file being compared.
    const bool lockedToCurrent = current != nullptr && KitIsLocked() && fLockedKitFile == current->GetFile();
    if (!WriteKitAs(kit, name, group, store))
        return false;
    const AHardwareFile savedFile = kit->GetFile();
    // The pattern keeps playing the same kit object. Only its file name, its writable flag when a
    // copy was saved, and the list change; the current kit is not replaced.
    if (lockedToCurrent)
    {
        // The kit object the locking pattern plays now names the saved file.
        fLockedKitFile = savedFile;
        current->setName(savedFile);
        if (current != kit)
            current->setWritable(true);
        if (fKitPaths)
            fKitPaths->AddFile(savedFile);
        CurrentKitChanged();
        return true;
    }
    // The saved kit joins the list and becomes the current kit as it is: its samples are
    // loaded already, nothing is read back from disk.
    if (fKitPaths)
    {
        fKitPaths->AddFile(savedFile);
        if (fKitPaths->Select(savedFile))
            fKitPathIndex = 0;
    }
    // The extra reference is the one AssignCurrentKit keeps, since SaveDialogDone releases its own
    // afterwards.
    kit->AddRef();
    AssignCurrentKit(kit);
    ABroadcaster::BroadcastMessage(kMsgCurrentFileChanged, AEnvelope(new AFileMessage(savedFile)));
    return true;
}

// On a clash it returns without releasing, because the clash dialog holds the copy. Otherwise it
// writes, releases the dialog's copy and reports. If the controller is gone, the copy is only
// released.
void AKitModeController::SaveDialogDone(const std::string& name, const std::string& group, const AFilesystem& store,
                                        void* controller, void* copyPointer)
{
    ADrumkit* copy = static_cast<ADrumkit*>(copyPointer);
    AKitModeController* self = LiveController(controller);
    if (self != nullptr && self->AskIfNameTaken(copy, name, group, store, SaveDialogDone))
        return;
    bool saved = false;
    if (self != nullptr && copy != nullptr)
        saved = self->SaveKitToLocation(copy, name, group, store);
    Release(copy);
    if (self != nullptr)
        self->ShowSaveResult(saved);
}

// Always works on a copy, even of the current kit, and does not release a given kit; HandleSave
// does that. The copy's only reference goes to the name dialog, whose callback releases it.
bool AKitModeController::HandleInsertCopyKit(ADrumkit* given, NameCallback callback)
{
    ADrumkit* kit = given != nullptr ? given : Kit();
    if (kit == nullptr)
        return false;
    // Returns only a non-null copy, since a failed allocation throws.
    ADrumkit* copy = CopyKit(kit);
    AskForName(copy->GetFile(), callback, this, copy, fInstrumentMode ? "Name your instrument" : "Name your drum kit");
    return true;
}

ADrumkit* AKitModeController::CopyKit(ADrumkit* kit)
{
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    AHardwareFile file = kit->GetFile();
    // The copy is aimed at the user filesystem under a unique name made with the "_copy" suffix.
    // Without a file manager it keeps the original's file.
    if (manager != nullptr)
        file = manager->CreateUniqueName(AHardwareFile(file.GetRelativePath(), manager->GetUserFilesystem()), "_copy");
    ADrumkit* copy = nullptr;
    try
    {
        copy = new ADrumkit(*kit);
    }
    catch (const std::bad_alloc&)
    {
        // A failed allocation leaves as AAllocationException, and nothing has been changed by
        // then.
        throw AAllocationException("Failed to create copy of current kit.");
    }
    copy->setName(file);
    copy->setInfo("Created with the Tandor!");
    // Marked writable so the copy can be saved even when the original is read-only.
    copy->setWritable(true);
    return copy;
}

void AKitModeController::SaveAndSelect(const std::string& name, const std::string& group, const AFilesystem& store,
                                       void* controller, void* copyPointer)
{
    ADrumkit* copy = static_cast<ADrumkit*>(copyPointer);
    // No copy means no reference to drop.
    if (copy == nullptr)
        return;
    // Cancelling here is silent. SaveDialogDone, by contrast, would report an invalid store as a
    // failed save.
    if (store == AFilesystem::kInvalidFilesystem)
    {
        // Nothing was written: the copy is dropped and the kit that was current stays.
        Release(copy);
        return;
    }
    AKitModeController* self = LiveController(controller);
    // The clash check registers SaveAndSelect, so choosing another name comes back here. The same
    // check in SaveDialogDone then finds no clash for a name that already passed.
    if (self != nullptr && self->AskIfNameTaken(copy, name, group, store, SaveAndSelect))
        return;
    SaveDialogDone(name, group, store, controller, copy);
}

// ---- Saving when the mode is left ----

bool AKitModeController::HandleSaveDeactivate(ADrumkit* given)
{
    // With no kit the mode is left at once. Otherwise FinishDeactivate runs only after a
    // successful in-place write or from SaveDialogDoneDeactivate.
    ADrumkit* kit = given != nullptr ? given : Kit();
    if (kit == nullptr)
    {
        FinishDeactivate();
        return false;
    }
    bool saved = false;
    if (kit->getWritable())
    {
        saved = SaveKitFile(kit);
        if (saved)
        {
            if (kit == Kit())
                fDirty = false;
            // FileAdded also runs CurrentKitChanged before the mode finishes.
            FileAdded(kit->GetFile());
            Release(given);
            FinishDeactivate();
            return true;
        }
        // The changes are not lost: the user names another place, or leaves without saving
        // by cancelling.
        ShowSaveResult(false);
    }
    // The dialog gets its own reference, and Release(given) then gives back the caller's. While
    // the dialog is open this returns false.
    kit->AddRef();
    AskForName(kit->GetFile(), SaveDialogDoneDeactivate, this, kit,
               fInstrumentMode ? "Name your instrument" : "Name your drumkit");
    Release(given);
    return saved;
}

// On a clash it returns and keeps the kit for the clash dialog. A cancel (invalid store) or a lost
// controller releases the kit and leaves the mode without saving. A failed write keeps the kit and
// asks again, so FinishDeactivate waits.
void AKitModeController::SaveDialogDoneDeactivate(const std::string& name, const std::string& group,
                                                  const AFilesystem& store, void* controller, void* kitPointer)
{
    ADrumkit* kit = static_cast<ADrumkit*>(kitPointer);
    AKitModeController* self = LiveController(controller);
    if (self != nullptr && self->AskIfNameTaken(kit, name, group, store, SaveDialogDoneDeactivate))
        return;
    if (self != nullptr && kit != nullptr && store != AFilesystem::kInvalidFilesystem)
    {
        // The mode ends: the kit is written under the name, not loaded again.
        if (self->WriteKitAs(kit, name, group, store))
        {
            if (self->fKitPaths)
                self->fKitPaths->AddFile(kit->GetFile());
        }
        else
        {
            // Not written: the name dialog comes back, holding the kit on.
            self->ShowSaveResult(false);
            // The same reference passes to the new dialog, so no Release or AddRef happens here.
            AskForName(kit->GetFile(), SaveDialogDoneDeactivate, self, kit,
                       self->fInstrumentMode ? "Name your instrument" : "Name your drumkit");
            return;
        }
    }
    Release(kit);
    if (self != nullptr)
        self->FinishDeactivate();
}

// ---- Renaming ----

bool AKitModeController::HandleRenameKit()
{
    // A writable kit is renamed in place. A read-only kit gets a named copy through SaveAndSelect
    // instead, and the original stays as it is.
    ADrumkit* kit = Kit();
    if (kit == nullptr)
        return false;
    if (kit->getWritable())
    {
        // The reference goes to the name dialog. The captureless lambda only adapts
        // DoRenameKitFile, which returns bool, to the callback type.
        kit->AddRef();
        AskForName(kit->GetFile(), [](const std::string& name, const std::string& group, const AFilesystem& store,
                                      void* controller, void* k) { DoRenameKitFile(name, group, store, controller, k); },
                   this, kit, fInstrumentMode ? "Name your instrument" : "Name your drum kit");
        return true;
    }
    HandleInsertCopyKit(kit, SaveAndSelect);
    return true;
}

bool AKitModeController::DoRenameKitFile(const std::string& name, const std::string& group, const AFilesystem& store,
                                         void* controller, void* kitPointer)
{
    ADrumkit* kit = static_cast<ADrumkit*>(kitPointer);
    AKitModeController* self = LiveController(controller);
    // A cancel or a lost controller ends the rename with nothing changed.
    if (self == nullptr || kit == nullptr || store == AFilesystem::kInvalidFilesystem)
    {
        Release(kit);
        return false;
    }
    const AHardwareFile oldFile = kit->GetFile();
    const AHardwareFile newFile = self->NamedKitFile(name, group, store);
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    // Taken names are not offered the clash dialog here: the kit is released and HandleRenameKit
    // opens the name dialog again. That dialog acts on the current kit, not necessarily on this
    // one.
    if (newFile == AHardwareFile::kInvalidFile || manager == nullptr || !manager->NameIsUnique(newFile))
    {
        // A name that cannot be used, or that is taken: the dialog comes back.
        if (newFile == AHardwareFile::kInvalidFile)
            ShowNotice(kInvalidNameMessage);
        Release(kit);
        self->HandleRenameKit();
        return true;
    }
    // Kept so a failed write can put the flag back as it was.
    const bool writable = kit->getWritable();
    kit->setName(newFile);
    // Made writable so SaveKitFile can write the new file.
    kit->setWritable(true);
    if (!self->SaveKitFile(kit))
    {
        // The new file could not be written: the kit keeps its old name and file, and its
        // unsaved changes.
        kit->setName(oldFile);
        kit->setWritable(writable);
        self->ShowSaveResult(false);
        Release(kit);
        return true;
    }
    // Written under the new name: only now does the old file go.
    try
    {
        // A failed delete is ignored: the old file stays on disk, and the kit goes on under its
        // new name.
        oldFile.DeleteOnDisk();
    }
    catch (const AFileException&)
    {
    }
    const bool current = kit == self->Kit();
    // A pattern locked to the old file now points at the new one.
    if (self->fLockedKitFile == oldFile)
        self->fLockedKitFile = newFile;
    self->FileAdded(newFile);
    self->RefreshKitPathsList();
    if (current)
    {
        // fDirty is cleared before SelectKitPath, which loads newFile through HandleLoadKit and
        // its unsaved-changes check. An unlocked kit is then reloaded from the new file.
        self->fDirty = false;
        if (!self->KitIsLocked())
            self->SelectKitPath(newFile);
        self->CurrentKitChanged();
    }
    // A kit that is not current goes through FileRemoved, which loads the list's selection. The
    // current kit only leaves the list, so the selection just made stays.
    if (!current)
        self->FileRemoved(oldFile);
    else if (self->fKitPaths)
        self->fKitPaths->Erase(oldFile);
    Release(kit);
    return true;
}

// ---- Deleting ----

bool AKitModeController::HandleDelete()
{
    // Always returns true; the work happens in the confirmation callbacks.
    ADrumkit* kit = Kit();
    if (kit == nullptr)
        return true;
    switch (fSelectedProperty)
    {
        // -5 deletes the kit file, -4 clears the current pad and -1 clears one layer of it; other
        // properties do nothing. Only a writable kit can be deleted, and the dialog holds a
        // reference for DoDeleteKitConfirmed.
        case -5:
            if (kit->getWritable())
            {
                kit->AddRef();
                AConfirmationScreen::Confirm("\nDeleting...\n\n\n\nAre you sure you want to delete " +
                                                 kit->GetFile().GetFileBaseName() + "?",
                                             "No", "Yes", DoDeleteKitConfirmed, this, kit);
            }
            else
            {
                ShowNotice("This kit cannot be deleted.");
            }
            return true;
        case -4:
            // The question is asked only when the current note has an instrument.
            if (kit->InstrumentForNote(static_cast<int>(fCurrentNote), false))
                AConfirmationScreen::Confirm("Are you sure you want to clear " + CurrentPadName() + "?", "No", "Yes",
                                             DoDeleteCurrentPadConfirmed, this, nullptr);
            return true;
        case -1:
        {
            const boost::shared_ptr<D2Urod::Instrument> instrument =
                kit->InstrumentForNote(static_cast<int>(fCurrentNote), false);
            boost::shared_ptr<D2Urod::InstrumentLayer> layer;
            // The layer number is shown from 1: fCurrentLayer 0 reads "layer 1".
            if (instrument && CurrentLayer(layer))
                AConfirmationScreen::Confirm("Are you sure you want to clear layer " + std::to_string(fCurrentLayer + 1) +
                                                 " of " + CurrentPadName() + "?",
                                             "No", "Yes", DoDeleteLayerConfirmed, this, instrument.get());
            return true;
        }
        default:
            return true;
    }
}

void AKitModeController::DoDeleteKitConfirmed(bool ok, void* controller, void* kitPointer)
{
    ADrumkit* kit = static_cast<ADrumkit*>(kitPointer);
    AKitModeController* self = LiveController(controller);
    if (self != nullptr && kit != nullptr && ok)
    {
        const AHardwareFile file = kit->GetFile();
        bool deleted = false;
        try
        {
            // An exception from removal counts as a failed delete and gets the same notice.
            deleted = Core::RemoveKit(kit);
            if (deleted)
            {
                // The deleted kit's unsaved changes are dropped with it: loading the next kit must
                // not offer to write it back.
                if (kit == self->Kit())
                    self->fDirty = false;
                // fDirty is cleared before FileRemoved, because FileRemoved loads the next kit
                // through HandleLoadKit.
                self->FileRemoved(file);
            }
        }
        catch (const std::exception&)
        {
            deleted = false;
        }
        if (!deleted)
            ShowNotice("An unknown error occured when deleting " + file.GetFileBaseName() + ". Please restart.");
    }
    // Gives back the reference taken in HandleDelete, whatever the answer was.
    Release(kit);
}

// ---- Copying ----

bool AKitModeController::HandleInsertCopy()
{
    // With the kit property (-5) selected, the kit is copied and the named copy becomes current
    // through SaveAndSelect; any other property copies the pad.
    if (fSelectedProperty == -5)
        return HandleInsertCopyKit(nullptr, SaveAndSelect);
    return HandleInsertCopyPad();
}
