/*
 * Holds one owned undo command. A new command is stored before the old one is deleted, and undo
 * leaves the command held, so repeated undos keep acting on the same command.
 */
#include "firmware/core/framework/AUndoManager.h"

#include "firmware/core/framework/ACommand.h"

AUndoManager::~AUndoManager()
{
    delete fCommand;
}

void AUndoManager::AddCommand(ACommand* command)
{
    // Without this check, adding the held command again would delete the object just stored.
    if (command == fCommand)
        return;
    ACommand* previous = fCommand;
    fCommand = command;
    delete previous;
}

void AUndoManager::ExecuteAndAddCommand(ACommand* command)
{
    if (command == nullptr)
        return;
    command->Execute();
    AddCommand(command);
}

bool AUndoManager::UndoLastCommand()
{
    if (fCommand == nullptr)
        return false;
    fCommand->Undo();
    return true;
}

void AUndoManager::ClearCommand()
{
    AddCommand(nullptr);
}
