#pragma once

#include "firmware/core/framework/ACommand.h"
#include "firmware/modes/model/pattern/ATrack.h"

class APattern;

// Saves a track's notes before they are erased while the pattern plays (the erasing is the
// pattern mode's); Undo swaps the saved notes back in, the next Undo swaps again.
class ADeletePatternNotesCommand : public ACommand
{
public:
    ADeletePatternNotesCommand(APattern* pattern, int track);
    ~ADeletePatternNotesCommand() override;

    void Execute() override;
    void Undo() override;

    const ATrack::NoteEntries& SavedNotes() const { return fSaved; }

private:
    APattern* fPattern;
    int fTrack;
    ATrack::NoteEntries fSaved;
};
