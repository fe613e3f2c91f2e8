#pragma once

// A change the user may take back. A concrete command's Undo does its work and then calls the
// base Undo: while the command is done it reverses it, while it stands undone it performs it
// again, so repeated calls alternate between before and after.
class ACommand
{
public:
    ACommand() = default;
    ACommand(const ACommand&) = default;
    ACommand& operator=(const ACommand&) = default;
    virtual ~ACommand();

    // Performs the command.
    virtual void Execute() = 0;
    // Flips the undone flag.
    virtual void Undo();

protected:
    bool fUndone = false;
};
