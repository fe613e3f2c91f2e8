/*
 * Clears one track's notes as an undoable command, keeping them in fSaved so that Undo can swap
 * them with whatever the track holds then.
 */
#include "firmware/modes/model/pattern/commands/AReplacePatternNotesCommand.h"

#include "firmware/modes/model/pattern/commands/ATrackSnapshot.h"
#include "firmware/modes/model/pattern/APattern.h"

AReplacePatternNotesCommand::AReplacePatternNotesCommand(APattern* pattern, int track) : fPattern(pattern), fTrack(track)
{
}

AReplacePatternNotesCommand::~AReplacePatternNotesCommand() = default;

void AReplacePatternNotesCommand::Execute()
{
    if (fPattern == nullptr)
        return;
    APattern* pattern = fPattern;
    // The notes are copied before the track is cleared; in the other order there would be nothing
    // left to save.
    pattern->CopyEventsOnTrack(fTrack, std::inserter(fSaved, fSaved.end()));
    fPattern->ClearNoteDataOnTrack(fTrack);
}

void AReplacePatternNotesCommand::Undo()
{
    if (fPattern != nullptr)
        ATrackSnapshot::SwapNotes(fSaved, *fPattern, fTrack);
    ACommand::Undo();
}
