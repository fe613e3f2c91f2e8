/*
 * Records one controller value into a pattern track as an undoable command, keeping the event so
 * that the same event can later be deleted and added back.
 */
#include "firmware/modes/model/pattern/commands/ARecordControlDataCommand.h"

#include "firmware/modes/model/pattern/APattern.h"

ARecordControlDataCommand::ARecordControlDataCommand(APattern* pattern, int track, int controllerId, float value,
                                                     long tick)
    : fPattern(pattern), fTrack(track),
      fEvent(static_cast<uint32_t>(controllerId), value, static_cast<int32_t>(tick))
{
}

ARecordControlDataCommand::~ARecordControlDataCommand() = default;

void ARecordControlDataCommand::Execute()
{
    if (fExecuted || fPattern == nullptr)
        return;
    // The pattern folds the tick into the track; the command keeps what was stored.
    fPattern->AddControlEventToTrack(fTrack, fEvent);
    fExecuted = true;
}

void ARecordControlDataCommand::Undo()
{
    // The base class's fUndone picks the branch before ACommand::Undo runs: first removal, then
    // re-adding. Re-adding works because the removal branch cleared fExecuted, and Execute would
    // otherwise return at once.
    if (!fUndone)
    {
        if (fPattern != nullptr)
            fPattern->DeleteControlEventOnTrack(fTrack, fEvent);
        fExecuted = false;
    }
    else
    {
        Execute();
    }
    ACommand::Undo();
}
