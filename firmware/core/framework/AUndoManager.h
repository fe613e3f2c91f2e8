#pragma once

#include "firmware/core/events/AInstalled.h"

class ACommand;

// Keeps the one command the undo key acts on, and owns it. Each new command replaces (and
// deletes) the previous one; undoing twice brings the change back. Used on the firmware event
// thread only; it has no lock.
class AUndoManager : public AInstalled<AUndoManager>
{
public:
    AUndoManager() = default;
    AUndoManager(const AUndoManager&) = delete;
    AUndoManager& operator=(const AUndoManager&) = delete;
    ~AUndoManager();

    // Holds command from now on (it may be null); the command held before is deleted unless it
    // is the same object.
    void AddCommand(ACommand* command);
    // Executes the command, then holds it. Nothing happens for null. When Execute throws, the
    // command is not taken over and the previous one stays held.
    void ExecuteAndAddCommand(ACommand* command);
    // Undoes (or redoes) the held command; false when none is held.
    bool UndoLastCommand();
    // Deletes the held command.
    void ClearCommand();

private:
    ACommand* fCommand = nullptr;
};
