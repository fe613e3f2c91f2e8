/*
 * Keeps an owned list of pending event actions behind one mutex. HandleEvent offers an event to
 * the matching actions in the order they were added, dropping the lock while each one runs, and
 * removes those that report HasExecuted. FlushActions and the destructor delete whatever is left.
 */
#include "firmware/core/events/AEventActionList.h"

#include "firmware/core/events/AEventAction.h"

#include <memory>
#include <vector>

AEventActionList::~AEventActionList()
{
    FlushActions();
}

void AEventActionList::AddAction(AEventAction* action)
{
    if (action == nullptr)
        return;
    // Held in a unique_ptr until it is stored, so the action is deleted if push_back throws.
    std::unique_ptr<AEventAction> owned(action);
    const std::lock_guard<std::mutex> guard(fLock);
    fActions.push_back(owned.get());
    owned.release();
}

bool AEventActionList::HandleEvent(const AFirmwareEvent& event)
{
    bool taken = false;
    std::vector<std::unique_ptr<AEventAction>> done;
    std::unique_lock<std::mutex> guard(fLock);
    for (auto it = fActions.begin(); it != fActions.end();)
    {
        AEventAction* action = *it;
        if (action->EventType() != event.Type())
        {
            ++it;
            continue;
        }
        if (!taken)
        {
            // Run without the lock: the action may add actions (appending keeps `it` valid).
            guard.unlock();
            const bool result = action->Execute(event);
            guard.lock();
            taken = result;
        }
        // Checked even when this action was skipped because an earlier one took the event.
        if (action->HasExecuted())
        {
            done.emplace_back(action);
            it = fActions.erase(it);
        }
        else
        {
            ++it;
        }
    }
    guard.unlock();
    // Removed actions are destroyed here, after the lock is released, so their destructors never
    // run under it.
    done.clear();
    return taken;
}

void AEventActionList::FlushActions()
{
    std::list<AEventAction*> actions;
    {
        const std::lock_guard<std::mutex> guard(fLock);
        actions.swap(fActions);
    }
    for (AEventAction* action : actions)
        delete action;
}

size_t AEventActionList::Count() const
{
    const std::lock_guard<std::mutex> guard(fLock);
    return fActions.size();
}
