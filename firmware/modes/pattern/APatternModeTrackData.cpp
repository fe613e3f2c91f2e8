// Pattern mode's track data: copying a track, pasting it over the current one, clearing its
// notes or control events, and the delete key (pattern file or track data).

#include "firmware/modes/pattern/APatternModeController.h"

#include "firmware/core/framework/AUndoManager.h"
#include "firmware/lcd/screens/AChoiceScreen.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/modes/model/pattern/commands/APasteTrackUndoCommand.h"

namespace
{
    // Kinds of track data a paste applies. The values are not the positions of the choice labels;
    // DoCopyTrackChoice maps between them.
    enum CopySelection
    {
        kCopyNotesAndControl = 0,
        kCopyKit = 1,
        kCopyAll = 2,
        kCopyNothing = 3
    };
}

// One button both copies and pastes. With a track held it asks before overwriting the current
// track; otherwise it asks what to copy.
bool APatternModeController::InsertCopyTrack()
{
    if (fHasCopiedTrack)
    {
        AConfirmationScreen::Confirm("Overwrite the current track?", "No", "Yes",
                                     [](bool ok, void* controller, void*) {
                                         if (ok && controller != nullptr)
                                             static_cast<APatternModeController*>(controller)->PasteCopiedTrack();
                                     },
                                     this, nullptr);
        return true;
    }
    if (Pattern() == nullptr)
    {
        AConfirmationScreen::Confirm("There is no track to copy.", "", "OK", nullptr, nullptr, nullptr);
        return true;
    }
    // External tracks skip the choice and always copy everything.
    if (fExternalTrackActive)
    {
        fCopyTrackSelection = kCopyAll;
        CopyCurrentTrack(kCopyAll);
        return true;
    }
    const std::string labels[4] = {"All", "Notes & Control", "Kit", "Cancel"};
    AChoiceScreen::Choose("Select which track data to copy.", labels, DoCopyTrackChoice, this, nullptr);
    return true;
}

void APatternModeController::DoCopyTrackChoice(int choice, void* controller, void*)
{
    auto* self = static_cast<APatternModeController*>(controller);
    if (self == nullptr)
        return;
    // Indexes follow the labels in InsertCopyTrack: 0 All, 1 Notes & Control, 2 Kit. Cancel or any
    // other index only records kCopyNothing, and no track is copied.
    switch (choice)
    {
        case 0:
            self->CopyCurrentTrack(kCopyAll);
            break;
        case 1:
            self->CopyCurrentTrack(kCopyNotesAndControl);
            break;
        case 2:
            self->CopyCurrentTrack(kCopyKit);
            break;
        default:
            self->fCopyTrackSelection = kCopyNothing;
            break;
    }
}

void APatternModeController::CopyCurrentTrack(int selection)
{
    fCopyTrackSelection = selection;
    // What was recorded on the track is committed before it is copied.
    if (fTransport.Recording())
        ExecuteRecordingCaches();
    ClearRecordingCaches();
    APattern* pattern = Pattern();
    if (pattern == nullptr)
        return;
    const juce::ScopedLock lock(fPatternLock);
    // The whole track is copied whatever the selection. The selection only decides what
    // PasteCopiedTrack applies.
    fCopiedTrack = pattern->Track(TrackIndex());
    fHasCopiedTrack = true;
}

void APatternModeController::PasteCopiedTrack()
{
    APattern* pattern = Pattern();
    if (!fHasCopiedTrack || pattern == nullptr)
        return;
    const int track = TrackIndex();
    // The undo command is executed before any change, so it sees the track as it was before the
    // paste.
    if (AUndoManager* undo = AUndoManager::Installed())
        undo->ExecuteAndAddCommand(new APasteTrackUndoCommand(pattern, track));
    {
        const juce::ScopedLock lock(fPatternLock);
        switch (fCopyTrackSelection)
        {
            case kCopyNotesAndControl:
            {
                // Notes and control events replace everything from tick 0 to the track's length.
                // The kit and other track settings stay.
                const long length = pattern->TrackLengthInTicks(track);
                ATrack::NoteEntries notes;
                ATrack::ControlEvents controls;
                fCopiedTrack.CopyNoteEntries(std::inserter(notes, notes.end()));
                fCopiedTrack.CopyControlEvents(std::inserter(controls, controls.end()));
                pattern->ReplaceNoteEventsOnTrack(track, 0, length, notes);
                pattern->ReplaceControlEventsOnTrack(track, 0, length, controls);
                break;
            }
            case kCopyKit:
                pattern->AssignKitToTrack(fCopiedTrack.KitPath(), track);
                break;
            case kCopyAll:
                pattern->PasteTrack(track, fCopiedTrack);
                break;
            default:
                break;
        }
    }
    // The held copy is dropped after pasting, so the next press of the copy button starts a new
    // copy.
    fCopiedTrack.Clear();
    fHasCopiedTrack = false;
    // SetTrack refreshes LEDs, the kit and the external state for the track that changed.
    SetTrack(track);
}

bool APatternModeController::HandleDelete()
{
    APattern* pattern = Pattern();
    // When browsing without a loaded pattern, the list's current file is loaded first so there is
    // something to act on. The guard's scope ends before UseMedia runs.
    if ((pattern == nullptr || !pattern->Loaded()) && !Editing() && fPatternIndex != -1 && fPatternList &&
        fPatternList->Size(true) > 0)
    {
        {
            const SwapGuard guard(*this);
            HandleLoad(fPatternList->CurrentFile());
        }
        UseMedia(Pattern());
        pattern = Pattern();
    }
    if (pattern == nullptr)
        return true;
    // On the pattern name field, the pattern file is deleted after stopping playback, except in a
    // child controller. On the track field, the user chooses what to clear.
    if (fSelectedPropertyIndex == kPatternNameField)
    {
        if (!IsChildController())
        {
            HandleStop(false);
            HandleDeleteObject();
        }
    }
    else if (fSelectedPropertyIndex == kTrackField)
    {
        const std::string labels[4] = {"All", "Control", "Notes", "Cancel"};
        AChoiceScreen::Choose("Are you sure you want to delete the track data?", labels, DoClearTrackChoice, this,
                              nullptr);
    }
    return true;
}

void APatternModeController::DoClearTrackChoice(int choice, void* controller, void*)
{
    auto* self = static_cast<APatternModeController*>(controller);
    // The labels All, Control and Notes give 0 to 2. Cancel (3) and out-of-range values do
    // nothing.
    if (self == nullptr || choice < 0 || choice > 2)
        return;
    self->ClearCurrentTrack(choice);
}

void APatternModeController::ClearCurrentTrack(int selection)
{
    APattern* pattern = Pattern();
    if (pattern == nullptr)
        return;
    {
        const juce::ScopedLock lock(fPatternLock);
        // Selection 0 clears the whole track, 1 only control data, 2 only notes.
        if (selection == 0)
            pattern->ClearTrack(TrackIndex());
        else if (selection == 1)
            pattern->ClearControlDataOnTrack(TrackIndex());
        else
            pattern->ClearNoteDataOnTrack(TrackIndex());
    }
    DisplayPatternInfo();
}
