#pragma once

#include <list>
#include <mutex>

class AEventAction;
class AFirmwareEvent;

// An owning list of waiting event actions, in the order they were added.
//
// Actions run on the firmware thread. AddAction may be called from any thread (the quit
// sequence adds one from the GUI thread); the list's lock is never held while an action runs,
// so an action may add further actions to its own list. Flushing or destroying a list from
// inside one of its own actions is not allowed.
class AEventActionList
{
public:
    AEventActionList() = default;
    AEventActionList(const AEventActionList&) = delete;
    AEventActionList& operator=(const AEventActionList&) = delete;
    // Destroys the actions still waiting.
    virtual ~AEventActionList();

    // Takes ownership; a null action is ignored.
    void AddAction(AEventAction* action);
    // Offers the event to the waiting actions of its type, first added first. Once one has
    // taken it, later ones of the same type are not run for this event. Every action that ran
    // (taken or not) is removed and destroyed. True when an action took the event.
    bool HandleEvent(const AFirmwareEvent& event);
    // Destroys every waiting action; the list can be used again.
    void FlushActions();
    // The number of waiting actions.
    size_t Count() const;

private:
    mutable std::mutex fLock;
    std::list<AEventAction*> fActions;
};
