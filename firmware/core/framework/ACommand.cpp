/*
 * Out-of-line destructor and the undone-flag toggle shared by every command.
 */
#include "firmware/core/framework/ACommand.h"

ACommand::~ACommand() = default;

void ACommand::Undo()
{
    fUndone = !fUndone;
}
