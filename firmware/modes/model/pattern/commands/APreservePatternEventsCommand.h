#pragma once

#include "firmware/core/framework/ACommand.h"
#include "firmware/modes/model/pattern/ATrack.h"

class APattern;

// Saves one track's notes and control events before recording or note entry changes it, so
// that one undo (of a sequence of these, one per track) gives every track back; the next undo
// swaps again. Without a pattern, or for a track outside 0 to 15, it does nothing.
class APreservePatternEventsCommand : public ACommand
{
public:
    APreservePatternEventsCommand() = default;
    APreservePatternEventsCommand(APattern* pattern, int track);
    ~APreservePatternEventsCommand() override;

    void Execute() override;
    void Undo() override;

    bool ValidPatternAndTrack() const;
    void PreserveNotes();
    void PreserveControlData();
    void RestoreNotes();
    void RestoreControlData();

private:
    APattern* fPattern = nullptr;
    int fTrack = -1;
    ATrack::NoteEntries fSavedNotes;
    ATrack::ControlEvents fSavedControlEvents;
};
