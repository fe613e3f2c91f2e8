/*
 * Snapshots one track's notes through ATrackSnapshot on Execute and swaps them with the track's
 * current notes on Undo; a null pattern leaves the pattern untouched in both.
 */
#include "firmware/modes/model/pattern/commands/ADeletePatternNotesCommand.h"

#include "firmware/modes/model/pattern/commands/ATrackSnapshot.h"
#include "firmware/modes/model/pattern/APattern.h"

ADeletePatternNotesCommand::ADeletePatternNotesCommand(APattern* pattern, int track) : fPattern(pattern), fTrack(track)
{
}

ADeletePatternNotesCommand::~ADeletePatternNotesCommand() = default;

void ADeletePatternNotesCommand::Execute()
{
    if (fPattern == nullptr)
        return;
    ATrackSnapshot::Preserve(fSaved, *fPattern, fTrack);
}

void ADeletePatternNotesCommand::Undo()
{
    if (fPattern != nullptr)
        ATrackSnapshot::SwapNotes(fSaved, *fPattern, fTrack);
    // The base Undo runs with or without a pattern.
    ACommand::Undo();
}
