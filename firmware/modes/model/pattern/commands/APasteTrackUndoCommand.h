#pragma once

#include "firmware/core/framework/ACommand.h"
#include "firmware/modes/model/pattern/AMixx.h"
#include "firmware/modes/model/pattern/commands/ACommandSequence.h"
#include "firmware/modes/model/pattern/commands/APreservePatternEventsCommand.h"
#include "base/files/AHardwareFile.h"

class APattern;

// The undo step of a track paste: the events of all sixteen tracks, and the kit file and Mixx
// strip of the track pasted over. Undo swaps both back (and again for a redo).
class APasteTrackUndoCommand : public ACommand
{
public:
    APasteTrackUndoCommand(APattern* pattern, int track);
    ~APasteTrackUndoCommand() override;

    void Execute() override;
    void Undo() override;

private:
    void SwapSetup();

    APattern* fPattern;
    int fTrack;
    ACommandSequence<APreservePatternEventsCommand> fEvents;
    AHardwareFile fKitFile;
    AMixx fMixx;
};
