#pragma once

#include "firmware/core/framework/ACommand.h"
#include "firmware/modes/model/pattern/AControlEvent.h"

class APattern;

// Records one controller value into a pattern track; executing again records nothing more.
// Undo removes it, the next Undo records it again.
class ARecordControlDataCommand : public ACommand
{
public:
    ARecordControlDataCommand(APattern* pattern, int track, int controllerId, float value, long tick);
    ~ARecordControlDataCommand() override;

    void Execute() override;
    void Undo() override;

    const AControlEvent& Event() const { return fEvent; }

private:
    APattern* fPattern;
    int fTrack;
    AControlEvent fEvent;
    bool fExecuted = false;
};
