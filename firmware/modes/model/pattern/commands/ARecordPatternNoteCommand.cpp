/*
 * Records one played note event into a pattern track as an undoable command. The event lives on
 * the heap behind a shared pointer, so copies of the command share one event.
 */
#include "firmware/modes/model/pattern/commands/ARecordPatternNoteCommand.h"

#include "firmware/modes/model/pattern/APattern.h"

ARecordPatternNoteCommand::ARecordPatternNoteCommand(APattern* pattern, int track, const ANoteEvent& event)
    : fPattern(pattern), fTrack(track), fEvent(new ANoteEvent(event))
{
}

ARecordPatternNoteCommand::ARecordPatternNoteCommand(APattern* pattern, int track, int note, float velocity, long tick,
                                                     long sequencerTick, long duration)
    : fPattern(pattern), fTrack(track),
      fEvent(new ANoteEvent(static_cast<uint32_t>(note), velocity, static_cast<int32_t>(tick),
                            static_cast<int32_t>(sequencerTick), 0, static_cast<int32_t>(duration)))
{
}

ARecordPatternNoteCommand::~ARecordPatternNoteCommand() = default;

void ARecordPatternNoteCommand::Execute()
{
    if (fExecuted || fPattern == nullptr)
        return;
    // The pattern is given the whole command and reads its track and event from it. The event it
    // later changes is the same one Undo deletes.
    fPattern->AddNoteEventToTrack(*this);
    fExecuted = true;
}

void ARecordPatternNoteCommand::Undo()
{
    if (!fUndone)
    {
        if (fPattern != nullptr)
            fPattern->DeleteNoteEventOnTrack(fTrack, *fEvent);
        fExecuted = false;
    }
    else
    {
        Execute();
    }
    ACommand::Undo();
}
