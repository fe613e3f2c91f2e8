// Pattern mode's child modes: Mixx, export, a quick song, the kit editor on the current
// track's kit and the browser for patterns or kits, and what the browser calls back.

#include "firmware/modes/pattern/APatternModeController.h"

#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/widgets/AScreenHeader.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/core/framework/AModeExporter.h"
#include "firmware/modes/model/kit/AKitEditor.h"
#include "firmware/modes/model/song/ASongSlotEditor.h"
#include "firmware/modes/pattern/APatternModeExportTarget.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/core/framework/ABrowseModeController.h"

namespace
{
    const char* const kExportInPlugIn =
        "Export is not available in Tandor Virazov plug-ins.\n\nUse the standalone Tandor Virazov application, or record "
        "the plug-in output in the plug-in host.";
    const char* const kNoKit =
        "The selected track does not have a kit.\n\nSelect another track or set the kit for this one, then try again.\n";
    const char* const kSongWhilePlaying = "\nCan't create a song while a pattern is playing.\n\nPress Stop and try again.";
    const char* const kSaveBeforeSong =
        "\nQuick creating a song...\n\n\n\nYou must save your changes before creating this song.";

    // A single OK button with no callback, so nothing runs after the notice closes.
    void Notice(const std::string& text)
    {
        AConfirmationScreen::Confirm(text, "", "OK", nullptr, nullptr, nullptr);
    }

    // With no system settings installed, this counts as standalone.
    bool PlugInMode()
    {
        const ASystemSettings* settings = ASystemSettings::Installed();
        return settings != nullptr && settings->IsPlugInMode();
    }

}

// Only a cast of the callback's context pointer; a null context stays null.
APatternModeController* APatternModeController::LiveController(void* controller)
{
    return static_cast<APatternModeController*>(controller);
}

// The child is unlinked only while it is still the current child. It is deleted in every case, so
// the caller must not touch it afterwards.
void APatternModeController::DropUnstartedChild(AModeController* child)
{
    if (child == nullptr)
        return;
    if (GetChildController() == child)
        RemoveFromAncestry();
    // The key of the mode that never came goes dark.
    BlinkModeLed(child->GetModeType(), false);
    LightModeLed(child->GetModeType(), false);
    delete child;
}

// Checks run in order. Export is refused in a plug-in, with a notice. Mixx, export, the browser
// and the framework's own modes are always accepted. A pattern mode that is itself a child accepts
// nothing more. A topmost one also takes a song, and takes the kit or instrument editor only when
// a current kit exists.
bool APatternModeController::WantsChildMode(MajorMode mode)
{
    if (mode == Export && PlugInMode())
    {
        Notice(kExportInPlugIn);
        return false;
    }
    if (mode == Mixx || mode == Export || mode == Browser || AModeController::WantsChildMode(mode))
        return true;
    if (IsChildController())
        return false;
    if (mode == Song)
        return true;
    if (mode == Kit || mode == Instrument)
    {
        bool hasKit;
        {
            // fCurrentKit is read and copied only under fPatternLock in this file.
            const juce::ScopedLock lock(fPatternLock);
            hasKit = fCurrentKit != nullptr;
        }
        if (!hasKit)
        {
            Notice(kNoKit);
            return false;
        }
        return true;
    }
    return false;
}

bool APatternModeController::ActivateMixxChild(AModeController* child)
{
    if (child == nullptr)
        return false;
    child->Activate();
    return true;
}

bool APatternModeController::ActivateExportChild(AModeController* child)
{
    if (child == nullptr)
        return false;
    // Export starts with the transport stopped and any recording ended through HandleRecord.
    fTransport.Stop(true);
    if (fTransport.Recording())
        HandleRecord();
    if (auto* exportMode = dynamic_cast<AModeExporter*>(child))
        exportMode->SetExportedMode(AModeController::Pattern, this);
    child->Activate();
    return true;
}

bool APatternModeController::ActivateKitChild(AModeController* child)
{
    auto* kitMode = dynamic_cast<AKitEditor*>(child);
    if (kitMode == nullptr)
        return false;
    LoadCurrentKit();
    ADrumkit* kit = nullptr;
    {
        const juce::ScopedLock lock(fPatternLock);
        // The reference taken under the lock keeps the kit alive until LockWithKit has run; it is
        // released right after.
        kit = fCurrentKit;
        if (kit != nullptr)
            kit->AddRef();
    }
    if (kit == nullptr)
        return false;
    // The transport stays stopped while the editor locks the kit. It restarts only if it was
    // running and the lock succeeded; a refused lock returns false with the transport left
    // stopped.
    const bool playing = fTransport.Started();
    fTransport.Stop(true);
    const bool locked = kitMode->LockWithKit(kit);
    kit->ReleaseRef();
    if (!locked)
        return false;
    child->Activate();
    if (playing)
        fTransport.Start(false);
    return true;
}

bool APatternModeController::ActivateSongChild(AModeController* child)
{
    APattern* pattern = Pattern();
    if (child == nullptr || pattern == nullptr)
        return false;
    // A pattern needs saving when it has changes, or always in a plug-in. The song starts at once
    // only when the pattern's file exists and either nothing needs saving or the file may be
    // written. For example, a changed read-only pattern gets the save question, and an unchanged
    // pattern with an existing file starts right away.
    const bool needsSaving = pattern->IsDirty() || PlugInMode();
    if ((!needsSaving || pattern->Writable()) && pattern->Path().Exists())
    {
        // Refused while playing: the framework unlinks and deletes the child.
        return StartChildSongMode(child, pattern);
    }
    // The callback takes ownership of this data and frees it.
    auto* data = new StartChildModeCallbackData{child, pattern};
    AConfirmationScreen::Confirm(kSaveBeforeSong, "", "OK", DoSaveChangesStartChildSongMode, this, data);
    return true;
}

void APatternModeController::DoSaveChangesStartChildSongMode(bool ok, void* controller, void* data)
{
    // The unique_ptr frees the data on every return path, including the early one.
    std::unique_ptr<StartChildModeCallbackData> question(static_cast<StartChildModeCallbackData*>(data));
    APatternModeController* self = LiveController(controller);
    if (self == nullptr || !question)
        return;
    AModeController* child = question->fChild;
    // The pattern may have been replaced while the question was open.
    APattern* pattern = question->fPattern == self->Pattern() ? question->fPattern : self->Pattern();
    // Saving runs only when no other unsaved object is pending, and it is passed the answer in ok.
    if (pattern != nullptr && self->UnsavedObject() == nullptr)
    {
        // A copy is saved (or named first); the song takes the pattern itself.
        auto* copy = new APattern(*pattern);
        copy->SetWritable(pattern->Writable());
        AEditableObjectController<APattern>* editor = self;
        DoSaveChangesConfirmed(ok, editor, copy);
    }
    // If the child was replaced or removed while the question was open, nothing more is done with
    // it.
    if (self->GetChildController() != child)
        return;
    // A song that cannot start, for instance because the transport is running, has its child
    // dropped and its mode key turned off.
    if (pattern == nullptr || !self->StartChildSongMode(child, pattern))
        self->DropUnstartedChild(child);
}

bool APatternModeController::StartChildSongMode(AModeController* child, APattern* pattern)
{
    if (fTransport.Started())
    {
        Notice(kSongWhilePlaying);
        return false;
    }
    // The child is activated before it gets the pattern; only a song slot editor is given one.
    child->Activate();
    if (auto* song = dynamic_cast<ASongSlotEditor*>(child))
    {
        if (pattern != nullptr)
            song->SetPatternForCurrentSlot(pattern);
    }
    return true;
}

std::unique_ptr<AExportTarget> APatternModeController::MakeExportTarget()
{
    return std::make_unique<APatternModeExportTarget>(this);
}

bool APatternModeController::ActivateBrowseChild(AModeController* child)
{
    auto* browser = dynamic_cast<ABrowseModeController*>(child);
    if (browser == nullptr)
        return false;
    browser->Activate();
    // Kits are browsed only while editing with the kit name field selected. Their filesystem comes
    // from the current kit's file, or from the kit list's current file when that filesystem is
    // still the default. In every other case patterns are browsed.
    if (Editing() && fSelectedPropertyIndex == kKitNameField)
    {
        LoadCurrentKit();
        AFilesystem filesystem;
        {
            const juce::ScopedLock lock(fPatternLock);
            if (fCurrentKit != nullptr)
                filesystem = fCurrentKit->GetFile().GetFilesystem();
        }
        if (filesystem == AFilesystem() && fKitList)
            filesystem = fKitList->CurrentFile().GetFilesystem();
        browser->Configure("BROWSE KITS", filesystem, AScreenHeader::kKitModeIconId, false);
        if (fKitList)
            browser->BrowseObjects(fKitList.get());
        return true;
    }
    browser->Configure("BROWSE PATTERNS", SelectedPatternPath().GetFilesystem(), AScreenHeader::kPatternModeIconId,
                       true);
    if (fPatternList)
        browser->BrowseObjects(fPatternList.get());
    return true;
}

void APatternModeController::LoadFileFromBrowse(const AHardwareFile& file)
{
    // The same condition as in ActivateBrowseChild decides between setting the kit and selecting
    // the pattern; ForceLoad runs after either one.
    if (Editing() && fSelectedPropertyIndex == kKitNameField)
        SetKitByFile(file);
    else
        SelectPatternPath(file);
    ForceLoad();
}

void APatternModeController::EditFileFromBrowse(const AHardwareFile& file)
{
    // The pattern is selected before editing starts, so HandleEdit works on the file that was
    // browsed.
    SelectPatternPath(file);
    HandleEdit();
}

void APatternModeController::RenameFileFromBrowse(const AHardwareFile& file)
{
    SelectPatternPath(file);
    HandleRename();
}
