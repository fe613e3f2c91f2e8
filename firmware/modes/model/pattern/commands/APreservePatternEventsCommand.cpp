/*
 * Saves one track's notes and control events on Execute and swaps them back through ATrackSnapshot
 * on Undo; each step first checks that the pattern is set and the track index lies in [0,
 * kNumTracks).
 */
#include "firmware/modes/model/pattern/commands/APreservePatternEventsCommand.h"

#include "firmware/modes/model/pattern/commands/ATrackSnapshot.h"
#include "firmware/modes/model/pattern/APattern.h"

APreservePatternEventsCommand::APreservePatternEventsCommand(APattern* pattern, int track)
    : fPattern(pattern), fTrack(track)
{
}

APreservePatternEventsCommand::~APreservePatternEventsCommand() = default;

bool APreservePatternEventsCommand::ValidPatternAndTrack() const
{
    return fPattern != nullptr && fTrack >= 0 && fTrack < APattern::kNumTracks;
}

void APreservePatternEventsCommand::PreserveNotes()
{
    ATrackSnapshot::Preserve(fSavedNotes, *fPattern, fTrack);
}

void APreservePatternEventsCommand::PreserveControlData()
{
    ATrackSnapshot::Preserve(fSavedControlEvents, *fPattern, fTrack);
}

void APreservePatternEventsCommand::RestoreNotes()
{
    ATrackSnapshot::SwapNotes(fSavedNotes, *fPattern, fTrack);
}

void APreservePatternEventsCommand::RestoreControlData()
{
    ATrackSnapshot::SwapControlData(fSavedControlEvents, *fPattern, fTrack);
}

void APreservePatternEventsCommand::Execute()
{
    if (!ValidPatternAndTrack())
        return;
    // A track with neither notes nor control events is not snapshotted, so the saved containers
    // keep whatever they held, empty for a fresh command, and Undo still passes them to the
    // restore steps.
    if (fPattern->TrackHasEvents(fTrack) || fPattern->TrackHasControlEvents(fTrack))
    {
        PreserveNotes();
        PreserveControlData();
    }
}

void APreservePatternEventsCommand::Undo()
{
    if (ValidPatternAndTrack())
    {
        // Notes go first, then control data, in the same order Execute preserved them.
        RestoreNotes();
        RestoreControlData();
    }
    // The base Undo runs even when the pattern or track index is invalid.
    ACommand::Undo();
}
