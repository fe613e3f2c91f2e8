/*
 * Command base: a default destructor, and an Undo that toggles the undone flag, so two calls
 * cancel out.
 */
#include "firmware/core/ACommand.h"

ACommand::~ACommand() = default;

void ACommand::Undo()
{
    fUndone = !fUndone;
}
