/*
 * Builds the undo step for pasting into one track: Execute preserves every track's events through
 * a sequence of per-track commands, then records the target track's kit file and Mixx strip for
 * SwapSetup.
 */
#include "firmware/modes/model/pattern/commands/APasteTrackUndoCommand.h"

#include "firmware/modes/model/pattern/APattern.h"

APasteTrackUndoCommand::APasteTrackUndoCommand(APattern* pattern, int track) : fPattern(pattern), fTrack(track)
{
    // There is one preserve command per track index, each copied into the sequence by AddCommand.
    for (int index = 0; index < APattern::kNumTracks; ++index)
    {
        APreservePatternEventsCommand command(pattern, index);
        fEvents.AddCommand(command);
    }
}

APasteTrackUndoCommand::~APasteTrackUndoCommand() = default;

void APasteTrackUndoCommand::Execute()
{
    fEvents.Execute();
    // An out-of-range track still gets its events preserved; only the setup record is skipped.
    if (fPattern == nullptr || fTrack < 0 || fTrack >= APattern::kNumTracks)
        return;
    fKitFile = fPattern->KitPathForTrack(fTrack);
    fMixx = fPattern->MixxForTrack(fTrack);
}

void APasteTrackUndoCommand::Undo()
{
    fEvents.Undo();
    SwapSetup();
    ACommand::Undo();
}

void APasteTrackUndoCommand::SwapSetup()
{
    if (fPattern == nullptr || fTrack < 0 || fTrack >= APattern::kNumTracks)
        return;
    const AHardwareFile kitFile = fPattern->KitPathForTrack(fTrack);
    const AMixx mixx = fPattern->MixxForTrack(fTrack);
    // AssignKitToTrack is called only when the saved file differs from the current one.
    if (!(kitFile == fKitFile))
        fPattern->AssignKitToTrack(fKitFile, fTrack);
    fPattern->Track(fTrack).SetMixx(fMixx);
    fPattern->Dirty(true);
    // Keeping the setup read before the swap lets the next Undo, a redo, swap it back again.
    fKitFile = kitFile;
    fMixx = mixx;
}
