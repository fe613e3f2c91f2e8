#pragma once

#include "firmware/core/framework/ACommand.h"
#include "firmware/modes/model/pattern/ATrack.h"

class APattern;

// Empties a track before a recording that replaces it; Undo puts the old notes back and takes
// the recorded ones aside, the next Undo swaps them again.
class AReplacePatternNotesCommand : public ACommand
{
public:
    AReplacePatternNotesCommand(APattern* pattern, int track);
    ~AReplacePatternNotesCommand() override;

    void Execute() override;
    void Undo() override;

    const ATrack::NoteEntries& SavedNotes() const { return fSaved; }

private:
    APattern* fPattern;
    int fTrack;
    ATrack::NoteEntries fSaved;
};
