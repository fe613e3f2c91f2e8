#pragma once

#include "firmware/core/events/AFirmwareEvent.h"

// A one-shot action that waits in an AEventActionList for the next event of one type and then
// does its work once.
class AEventAction
{
public:
    virtual ~AEventAction();

    // When ShouldExecute allows it: runs ExecuteImpl, marks the action executed and answers
    // whether it took the event. Otherwise answers false and stays waiting. An exception from
    // ExecuteImpl leaves the action waiting.
    bool Execute(const AFirmwareEvent& event);
    bool HasExecuted() const { return fExecuted; }
    FirmwareEventType EventType() const { return fEventType; }

protected:
    explicit AEventAction(FirmwareEventType type);

    // The work itself; true when it took the event.
    virtual bool ExecuteImpl(const AFirmwareEvent& event) = 0;
    // A further condition on the event; true here.
    virtual bool ShouldExecute(const AFirmwareEvent& event);

private:
    bool fExecuted;
    FirmwareEventType fEventType;
};
