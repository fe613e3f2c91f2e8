#pragma once

#include "firmware/core/framework/ACommand.h"
#include "firmware/modes/model/pattern/ANoteEvent.h"

#include <boost/shared_ptr.hpp>

class APattern;

// Records one played note-on or note-off into a pattern track. Copies share the event (the
// pattern sets a note-on's measured duration when its note-off arrives). Executing twice, or
// executing a copy of an executed command, records nothing more. Undo removes the event;
// the next Undo records it again.
class ARecordPatternNoteCommand : public ACommand
{
public:
    ARecordPatternNoteCommand(APattern* pattern, int track, const ANoteEvent& event);
    ARecordPatternNoteCommand(APattern* pattern, int track, int note, float velocity, long tick, long sequencerTick,
                              long duration);
    ~ARecordPatternNoteCommand() override;

    void Execute() override;
    void Undo() override;

    const boost::shared_ptr<ANoteEvent>& Event() { return fEvent; }
    boost::shared_ptr<const ANoteEvent> Event() const { return fEvent; }
    int Track() const { return fTrack; }
    bool Executed() const { return fExecuted; }

private:
    APattern* fPattern;
    int fTrack;
    boost::shared_ptr<ANoteEvent> fEvent;
    bool fExecuted = false;
};
