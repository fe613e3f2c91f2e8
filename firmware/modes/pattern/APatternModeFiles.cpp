// Pattern mode's files: the pattern list and the selected file, loading, adopting and
// swapping the current pattern (also while playing), saving, renaming, copying and deleting,
// and the pattern instance of the editable-object hooks.

#include "firmware/modes/pattern/APatternModeController.h"

#include "base/errors/AAllocationException.h"
#include "base/errors/AImplementationException.h"
#include "base/files/AFileMessage.h"
#include "base/messages/ABroadcaster.h"
#include "engine/core/facade/CoreNotes.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/core/framework/AStatusMessageTimer.h"
#include "firmware/core/framework/AUndoManager.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/screens/AWaitScreen.h"
#include "firmware/leds/UtilityLeds.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/file/APatternFile.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <new>

namespace
{
    // The save-screen label hook, the insert-copy path and the save path all show this prompt; the
    // rename prompt is used only by HandleRename.
    const char* const kNewPatternPrompt = "Enter a name for the new pattern.";
    const char* const kRenamePrompt = "Enter a new name for the pattern.";

    // Turns the template's this into pattern mode's controller; a hook called on any other
    // AEditableObjectController<APattern> throws AImplementationException with the caller's text.
    APatternModeController& Controller(AEditableObjectController<APattern>* base, const char* what)
    {
        auto* controller = dynamic_cast<APatternModeController*>(base);
        if (controller == nullptr)
            throw AImplementationException(what);
        return *controller;
    }

    // The beat clock takes the pattern's PPQ only when one is installed; without one this does
    // nothing.
    void ApplyPpq(const APattern& pattern)
    {
        if (ABeatClock::Installed() != nullptr)
            ABeatClock::SetPpq(pattern.Ppq());
    }
}

// ---- Hooks of the editable-object template ----

template <>
std::string AEditableObjectController<APattern>::ObjectSaveScreenLabel()
{
    return kNewPatternPrompt;
}

template <>
AHardwareFile AEditableObjectController<APattern>::ObjectName(APattern* pattern)
{
    // A pattern's name is its whole path, and ObjectPath returns the same; a null pattern gives a
    // default-constructed file.
    return pattern != nullptr ? pattern->Path() : AHardwareFile();
}

template <>
AHardwareFile AEditableObjectController<APattern>::ObjectPath(APattern* pattern)
{
    return ObjectName(pattern);
}

template <>
void AEditableObjectController<APattern>::SetObjectName(APattern* pattern, const AHardwareFile& file)
{
    // A null pattern is ignored; CopyObject also renames with the flag set to true.
    if (pattern != nullptr)
        pattern->SetName(file, true);
}

template <>
bool AEditableObjectController<APattern>::ObjectIsWritable(APattern* pattern)
{
    // A null pattern counts as neither writable nor dirty.
    return pattern != nullptr && pattern->Writable();
}

template <>
bool AEditableObjectController<APattern>::ObjectIsDirty(APattern* pattern)
{
    return pattern != nullptr && pattern->IsDirty();
}

template <>
APattern* AEditableObjectController<APattern>::LoadObject(const AHardwareFile& file, APattern* previous)
{
    // Allocation uses nothrow new, so failure becomes an AAllocationException rather than
    // std::bad_alloc.
    auto* pattern = new (std::nothrow) APattern(file);
    if (pattern == nullptr)
        throw AAllocationException("AEditableObjectController<APattern>::LoadObject() - Failed to allocate pattern object.");
    // Notes still sounding from the old pattern are cleared before the new file is read.
    Core::ClearPlayingNotes();
    pattern->SetLive(true);
    // On a good read, the PPQ follows the new pattern and missing kits are reported before it is
    // returned.
    if (pattern->Load())
    {
        ApplyPpq(*pattern);
        APatternModeController::ShowLostKits(*pattern);
        return pattern;
    }
    // A failed read still returns the new, unloaded object when there is no previous pattern or
    // the file does not exist, such as a path not yet saved; only an existing file that fails to
    // read, with a previous pattern present, falls through.
    if (previous == nullptr || !file.IsThere())
        return pattern;
    // A file that is there but cannot be read: said aloud, and the current pattern stays.
    delete pattern;
    APatternModeController::ShowUnreadable(file);
    return previous;
}

template <>
void AEditableObjectController<APattern>::RemoveObject(APattern* pattern)
{
    APatternFile::RemovePatternFile(pattern);
}

template <>
bool AEditableObjectController<APattern>::SaveObject(APattern* pattern)
{
    // Saving is tried only for a non-null pattern; on success the path joins the pattern list, but
    // only when this is a pattern-mode controller; a status message reports either outcome.
    const bool saved = pattern != nullptr && pattern->Save(true);
    auto* controller = dynamic_cast<APatternModeController*>(this);
    if (saved && controller != nullptr)
        controller->PatternAdded(pattern->Path());
    APatternModeController::ShowStatusText(saved ? "Pattern saved successfully." : "Pattern could not be saved.");
    return saved;
}

template <>
APattern* AEditableObjectController<APattern>::CopyObject(APattern* pattern)
{
    if (pattern == nullptr)
        return nullptr;
    // Without an installed file manager no copy is made, and null is returned.
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    if (manager == nullptr)
        return nullptr;
    // The copy's path is on the user filesystem, under the original's relative path;
    // CreateUniqueName turns it into a name that does not clash, using the _copy suffix.
    const AHardwareFile target(pattern->Path().GetRelativePath(), manager->GetUserFilesystem());
    const AHardwareFile unique = manager->CreateUniqueName(target, "_copy");
    // The copy is renamed, then made writable and live, so a copy of a read-only pattern can be
    // edited and saved.
    auto* copy = new (std::nothrow) APattern(*pattern);
    if (copy == nullptr)
        throw AAllocationException("Failed to create copy of current pattern.");
    copy->SetName(unique, true);
    copy->SetWritable(true);
    copy->SetLive(true);
    return copy;
}

template <>
void AEditableObjectController<APattern>::CurrentObjectChanged(APattern* pattern)
{
    APatternModeController& controller =
        Controller(this, "AEditableObjectController<APattern>::CurrentObjectChanged(APattern*) called on object which "
                         "isn't an APatternModeController.");
    if (pattern != nullptr)
    {
        pattern->SetLive(true);
        controller.UseMedia(pattern);
        const int track = controller.TrackIndex();
        // A kit is looked up only when the whole pattern or the current track's kit is loaded;
        // otherwise the current kit is cleared instead of forcing a read.
        const bool ready = pattern->Loaded() || pattern->Track(track).IsKitLoaded();
        controller.AssignKit(ready ? pattern->KitForTrack(track) : nullptr);
    }
    else
        controller.AssignKit(nullptr);
    // Name, tempo and display follow through CurrentPatternChanged once the kit is set.
    controller.CurrentPatternChanged();
}

template <>
void AEditableObjectController<APattern>::CurrentObjectRemoved(APattern*)
{
    // Removal of the current pattern is handled by the controller, which reselects from the list.
    Controller(this, "AEditableObjectController<APattern>::CurrentObjectRemoved(APattern*) called on an object which "
                     "isn't an APatternModeController.")
        .CurrentPatternRemoved();
}

template <>
void AEditableObjectController<APattern>::RefreshObjectPaths(APattern*)
{
    Controller(this, "AEditableObjectController<APattern>::RefreshObjectPaths(APattern*) called on object which isn't "
                     "an APatternModeController.")
        .RefreshPatternPathList();
}

// ---- Swaps ----

APatternModeController::SwapGuard::SwapGuard(APatternModeController& controller) : fController(controller)
{
    // fSwapping is true for exactly the guard's lifetime; both the set and the clear are made
    // under fPatternLock.
    const juce::ScopedLock lock(fController.fPatternLock);
    fController.fSwapping = true;
}

APatternModeController::SwapGuard::~SwapGuard()
{
    const juce::ScopedLock lock(fController.fPatternLock);
    fController.fSwapping = false;
}

// ---- Messages ----

void APatternModeController::ShowStatusText(const std::string& text)
{
    // The wait screen ends through TimedWaitComplete, and the status timer is started at once.
    AWaitScreen::Wait(text, TimedWaitComplete);
    AStatusMessageTimer::Instance().Start();
}

void APatternModeController::ShowUnreadable(const AHardwareFile& file)
{
    // This confirmation has only an OK button and no callbacks, so it only informs.
    AConfirmationScreen::Confirm("The pattern " + file.GetFileBaseName() + " could not be loaded.", "", "OK", nullptr,
                                 nullptr, nullptr);
}

bool APatternModeController::IsUnreadable(const AHardwareFile& file)
{
    // A missing file is not unreadable; only a file that exists yet fails APatternFile's check is.
    return file.IsThere() && !APatternFile::IsReadable(file);
}

void APatternModeController::ShowLostKits(const APattern& pattern)
{
    // A kit counts as lost when the pattern refused a kit reference, or when a non-external track
    // names a kit path that does not exist; an empty path means no kit, not a lost one, and the
    // loop stops at the first lost track.
    bool lost = pattern.KitReferenceRefused();
    for (int track = 0; track < APattern::kNumTracks && !lost; ++track)
    {
        const AHardwareFile kit = pattern.KitPathForTrack(track);
        lost = !pattern.TrackIsExternal(track) && !kit.GetRelativePath().empty() && !kit.IsThere();
    }
    if (lost)
        AConfirmationScreen::Confirm("The kit of " + pattern.Path().GetFileBaseName() + " could not be found in its store.",
                                     "", "OK", nullptr, nullptr, nullptr);
}

// ---- The selected file ----

AHardwareFile APatternModeController::SelectedPatternPath() const
{
    // Order of choice: a locked file in fPatternFile wins; index -1 means the file manager's
    // new-pattern template; an absent or empty list gives the invalid file; otherwise the list's
    // current file.
    if (fPatternFile != AHardwareFile::kInvalidFile)
        return fPatternFile;
    if (fPatternIndex == -1)
    {
        AHardwareFileManager* manager = AHardwareFileManager::Installed();
        return manager != nullptr ? manager->GetNewPattern() : AHardwareFile::kInvalidFile;
    }
    if (!fPatternList || fPatternList->Size(true) == 0)
        return AHardwareFile::kInvalidFile;
    return fPatternList->CurrentFile();
}

bool APatternModeController::SetPatternByIndex(int index)
{
    // Out-of-range indexes fall back to the template: with 3 patterns, 3 or -2 become -1.
    const int size = fPatternList ? static_cast<int>(fPatternList->Size(true)) : 0;
    if (index >= size || index < -1)
        index = -1;
    // The transport is stopped before anything changes; resume says whether it was playing and not
    // recording.
    const bool resume = PrepareToChangePatterns();
    fPatternIndex = index;
    fUnreadablePatternFile = AHardwareFile::kInvalidFile;
    bool loaded = true;
    // The file is read now when editing, when playback must resume, or for the template; otherwise
    // only an unread pattern object is made.
    if (Editing() || resume || index == -1)
    {
        const AHardwareFile file = SelectedPatternPath();
        // The file is read outside the lock; notes stay silent until the swap is over.
        const SwapGuard guard(*this);
        // Success needs HandleLoad to succeed and a pattern that ended up loaded.
        loaded = HandleLoad(file) && Pattern() != nullptr && Pattern()->Loaded();
        // When the load failed but a different pattern stayed current (LoadObject keeps the
        // previous one for an unreadable file), the list index is moved back to it.
        if (!loaded && Pattern() != nullptr && Pattern()->Path() != file)
            SelectCurrentPattern();
    }
    else if (Pattern() != nullptr && IsUnreadable(fPatternList->CurrentFile()))
    {
        // Read when it is played or edited, but a damaged file is refused now, while the
        // current pattern is still there to keep.
        ShowUnreadable(fPatternList->CurrentFile());
        SelectCurrentPattern();
        loaded = false;
    }
    else
    {
        // CreatePattern makes the object without calling Load, so the file is not read here.
        CreatePattern(fPatternList->CurrentFile());
        AFirmwareServices::Redraw(false);
    }
    // With resume set, kits are forced in and the transport restarts on the new pattern.
    FinishChangingPattern(resume);
    return loaded;
}

void APatternModeController::SelectCurrentPattern()
{
    APattern* pattern = Pattern();
    // Brings fPatternIndex in line with the current pattern: the template path gives -1, a path in
    // the list gives its index, and a path not in the list leaves the index as it was.
    if (pattern == nullptr || !fPatternList)
        return;
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    if (manager != nullptr && pattern->Path() == manager->GetNewPattern())
        fPatternIndex = -1;
    else if (fPatternList->Select(pattern->Path()))
        fPatternIndex = static_cast<int>(fPatternList->CurrentIndex());
}

bool APatternModeController::SelectPatternPath(const AHardwareFile& file)
{
    if (!fPatternList || !fPatternList->Select(file))
        return false;
    // SetPatternByIndex then loads through SelectedPatternPath, which reads the list's current
    // file, the one just selected, unless a locked file is set.
    SetPatternByIndex(0);
    return true;
}

bool APatternModeController::PrepareToChangePatterns()
{
    bool resume = fTransport.Started();
    // A pattern change ends recording: cached recording goes into the outgoing pattern first, and
    // playback is not resumed.
    if (fTransport.Recording())
    {
        // What was recorded stays in the pattern being left.
        ExecuteRecordingCaches();
        ClearRecordingCaches();
        resume = false;
    }
    fTransport.Stop(true);
    fTransport.SetMedia(nullptr);
    Core::ResetControlValues();
    // The pending undo command is cleared so it cannot apply to the next pattern.
    if (AUndoManager* undo = AUndoManager::Installed())
        undo->ClearCommand();
    return resume;
}

void APatternModeController::FinishChangingPattern(bool resume)
{
    APattern* pattern = Pattern();
    // With no current pattern there is nothing to use or restart.
    if (pattern == nullptr)
        return;
    UseMedia(pattern);
    if (resume)
    {
        pattern->ForceKitsToLoad();
        fTransport.Start(false);
    }
}

void APatternModeController::CreatePattern(const AHardwareFile& file)
{
    {
        const SwapGuard guard(*this);
        // The check for unsaved changes runs under SwapGuard and finishes before the current
        // object is replaced.
        CheckToSaveChanges();
    }
    auto* pattern = new (std::nothrow) APattern(file);
    if (pattern == nullptr)
        throw AAllocationException("AEditableObjectController<APattern>::LoadObject() - Failed to allocate pattern object.");
    pattern->SetLive(true);
    AssignPattern(pattern);
}

void APatternModeController::AssignPattern(APattern* pattern)
{
    Core::ClearPlayingNotes();
    // A null pattern clears the kit at once; a non-null one gets its kit set inside the lock,
    // after the pointer swap.
    if (pattern == nullptr)
        AssignKit(nullptr);
    // The new kit is looked up before the lock: a kit not yet loaded is read here.
    ADrumkit* kit = nullptr;
    if (pattern != nullptr && (pattern->Loaded() || pattern->Track(TrackIndex()).IsKitLoaded()))
        kit = pattern->KitForTrack(TrackIndex());
    APattern* previous = nullptr;
    {
        const juce::ScopedLock lock(fPatternLock);
        previous = Object();
        // Assigning the current pattern again must not delete it.
        if (previous == pattern)
            previous = nullptr;
        // The pattern pointer, the transport media, the PPQ and the kit change together under
        // fPatternLock.
        fObject = pattern;
        UseMedia(pattern);
        if (pattern != nullptr)
        {
            ApplyPpq(*pattern);
            AssignKit(kit);
            kit = nullptr;
        }
    }
    if (kit != nullptr)
        kit->ReleaseRef();
    // The old pattern is deleted only after the lock is released.
    delete previous;
    CurrentPatternChanged();
}

void APatternModeController::ForceLoad()
{
    APattern* current = Pattern();
    std::unique_ptr<APattern> created;
    APattern* pattern = current;
    // A missing or unloaded current pattern is not read in place; a fresh object for the selected
    // path is made and owned by created until assigned.
    if (pattern == nullptr || !pattern->Loaded())
    {
        created.reset(new (std::nothrow) APattern(SelectedPatternPath()));
        if (!created)
            throw AAllocationException("APatternModeController::ForceLoad() - Failed to allocate pattern object.");
        pattern = created.get();
    }
    pattern->SetLive(true);
    // read is true only when this call did the reading.
    const bool read = !pattern->Loaded() && pattern->Load();
    if (read)
        ShowLostKits(*pattern);
    else if (!pattern->Loaded() && pattern->Path().IsThere())
    {
        ShowUnreadable(pattern->Path());
        // Nothing readable to stand in: the template does, and the settings keep naming the
        // file.
        if (created)
        {
            AHardwareFileManager* manager = AHardwareFileManager::Installed();
            // Recovery for a created object: fPatternFile is cleared so SelectedPatternPath yields
            // the template, index -1 selects it, and the recursive ForceLoad loads it. The
            // template path fails this check, so the recursion ends. The bad file is stored after
            // SetPatternByIndex, which clears fUnreadablePatternFile.
            if (manager != nullptr && pattern->Path() != manager->GetNewPattern())
            {
                const AHardwareFile unreadable = pattern->Path();
                fPatternFile = AHardwareFile::kInvalidFile;
                SetPatternByIndex(-1);
                ForceLoad();
                fUnreadablePatternFile = unreadable;
            }
            // Returning frees the unreadable object held in created.
            return;
        }
    }
    if (pattern->Loaded())
    {
        pattern->ForceKitsToLoad();
        // Only a newly read object is assigned; a pattern that was already current gets its kit
        // loaded only when none is current and no external track is active.
        if (created)
            AssignPattern(created.release());
        else if (fCurrentKit == nullptr && !fExternalTrackActive)
            LoadCurrentKit();
    }
    LoadSamplesForBank();
}

void APatternModeController::LockPattern(const AHardwareFile* file)
{
    if (file == nullptr)
        return;
    APattern* previous = nullptr;
    {
        const juce::ScopedLock lock(fPatternLock);
        // Locking to a file pins fPatternFile for SelectedPatternPath and drops the current
        // pattern and the transport media under the lock; nothing is read here.
        fPatternFile = *file;
        previous = Object();
        fObject = nullptr;
        fTransport.SetMedia(nullptr);
    }
    AssignKit(nullptr);
    delete previous;
    CurrentPatternChanged();
}

void APatternModeController::LockPattern(APattern* pattern)
{
    // Null and the current pattern are ignored, so fPatternFile is not changed for them; otherwise
    // ownership passes to AssignPattern, which deletes the previous pattern.
    if (pattern == nullptr || pattern == Pattern())
        return;
    fPatternFile = pattern->Path();
    pattern->SetLive(true);
    AssignPattern(pattern);
}

void APatternModeController::CurrentPatternChanged()
{
    APattern* pattern = Pattern();
    // A child controller's fPatternFile follows whichever pattern it holds.
    if (IsChildController() && pattern != nullptr && !(pattern->Path() == fPatternFile))
        fPatternFile = pattern->Path();
    // Tap tempo starts from the tempo of the pattern just loaded.
    if (pattern != nullptr && pattern->Loaded())
        fTempoCalculator.Initialize(pattern->Tempo());
    APatternScreen* screen = CurrentScreen();
    // Without a screen, neither the name nor the broadcast nor the buttons are updated.
    if (screen == nullptr)
        return;
    // With no pattern, the selected path is shown, for example the template when the index is -1.
    const AHardwareFile file = pattern != nullptr ? pattern->Path() : SelectedPatternPath();
    screen->SetPatternName(file.GetFileBaseName());
    screen->SetHeaderLocation(file.GetFilesystem());
    ABroadcaster::BroadcastMessage(kMsgCurrentFileChanged, AEnvelope(new AFileMessage(file)));
    // While editing or playing, the track view is refreshed and the pattern is made the media
    // again if it is not; otherwise the pattern info is shown.
    if ((Editing() || fTransport.Started()) && pattern != nullptr)
    {
        if (fTransport.GetMedia() != pattern)
            UseMedia(pattern);
        SetTrack(TrackIndex());
    }
    else
        DisplayPatternInfo();
    // Track buttons 1 to 9 are all switched off.
    for (int button = 1; button <= 9; ++button)
        Utility::LightTrackButton(button, false, -1);
}

void APatternModeController::PatternAdded(const AHardwareFile& file)
{
    // A saved file is readable, so the unreadable mark is cleared.
    fUnreadablePatternFile = AHardwareFile::kInvalidFile;
    if (fPatternList)
        fPatternList->AddFile(file);
    CurrentPatternChanged();
}

void APatternModeController::PatternRemoved(const AHardwareFile& file)
{
    // The transport is stopped while the list changes and restarted afterwards; if the list
    // becomes empty, no other pattern is selected.
    const bool resume = PrepareToChangePatterns();
    if (fPatternList)
    {
        fPatternList->Erase(file);
        if (fPatternList->Size(true) > 0)
            SelectPatternPath(fPatternList->CurrentFile());
    }
    FinishChangingPattern(resume);
    CurrentPatternChanged();
}

void APatternModeController::CurrentPatternRemoved()
{
    AHardwareFile file = fPatternList ? fPatternList->CurrentFile() : AHardwareFile::kInvalidFile;
    PatternRemoved(file);
}

void APatternModeController::RefreshPatternPathList()
{
    if (!fPatternList)
        return;
    fPatternList->Refresh();
    APattern* pattern = Pattern();
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    // For no pattern or the template, nothing is reselected after the refresh.
    if (pattern == nullptr || (manager != nullptr && pattern->Path() == manager->GetNewPattern()))
        return;
    // A locked file comes before the pattern's own path; if the wanted file left the list, the
    // list's current entry is loaded instead.
    const AHardwareFile wanted = fPatternFile != AHardwareFile::kInvalidFile ? fPatternFile : pattern->Path();
    if (fPatternList->Select(wanted))
        fPatternIndex = static_cast<int>(fPatternList->CurrentIndex());
    else if (fPatternList->Size(true) > 0)
        SetPatternByIndex(static_cast<int>(fPatternList->CurrentIndex()));
}

bool APatternModeController::HandleRename()
{
    APattern* pattern = Pattern();
    // An unread pattern picked from the list is loaded first, under SwapGuard, so it can be
    // renamed; when editing, or for the template, it is not reloaded.
    if ((pattern == nullptr || !pattern->Loaded()) && !Editing() && fPatternIndex != -1 && fPatternList &&
        fPatternList->Size(true) > 0)
    {
        {
            const SwapGuard guard(*this);
            HandleLoad(fPatternList->CurrentFile());
        }
        pattern = Pattern();
        if (pattern != nullptr)
            UseMedia(pattern);
    }
    if (pattern == nullptr)
        return false;
    // A read-only pattern is not renamed; insert-copy is offered in its place.
    if (!pattern->Writable())
        return HandleInsertCopyPattern();
    return AEditableObjectController<APattern>::HandleRename(pattern, DoRenameFile, kRenamePrompt);
}

bool APatternModeController::HandleInsertCopyPattern()
{
    // A child controller reports success without copying.
    if (IsChildController())
        return true;
    APattern* pattern = Pattern();
    if ((pattern == nullptr || !pattern->Loaded()) && !Editing() && fPatternIndex != -1 && fPatternList &&
        fPatternList->Size(true) > 0)
    {
        {
            const SwapGuard guard(*this);
            HandleLoad(fPatternList->CurrentFile());
        }
        if (Pattern() != nullptr)
            UseMedia(Pattern());
    }
    if (Pattern() == nullptr)
        return false;
    return HandleInsertCopyObject(Pattern(), DeleteOnCancelSaveOnConfirm, kNewPatternPrompt);
}

bool APatternModeController::HandleSavePattern()
{
    // ForceLoad first, so an unread or unreadable selection is dealt with before saving.
    ForceLoad();
    return AEditableObjectController<APattern>::HandleSave(Pattern(), DeleteOnCancelSaveOnConfirm, kNewPatternPrompt,
                                                          nullptr);
}

std::string APatternModeController::PatternName() const
{
    APattern* pattern = Pattern();
    return pattern != nullptr ? pattern->Path().GetFileBaseName() : std::string();
}

AHardwareFile APatternModeController::GetObjectFile()
{
    APattern* pattern = Pattern();
    return pattern != nullptr ? pattern->Path() : AHardwareFile::kInvalidFile;
}
