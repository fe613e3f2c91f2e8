#pragma once

#include "firmware/core/framework/ACommand.h"

#include <juce_core/juce_core.h>

#include <vector>

// Commands of one kind run as one: one undo undoes them all, last first; the next undo redoes
// them, first first. The sequence's lock is held while it calls its commands, so it is always
// taken before a track's lock.
template <typename T>
class ACommandSequence : public ACommand
{
public:
    ACommandSequence() = default;
    ~ACommandSequence() override = default;

    void AddCommand(T& command)
    {
        const juce::ScopedLock lock(fLock);
        fCommands.push_back(command);
    }

    void Execute() override
    {
        const juce::ScopedLock lock(fLock);
        for (T& command : fCommands)
            command.Execute();
    }

    void Undo() override
    {
        const juce::ScopedLock lock(fLock);
        if (!fUndone)
        {
            for (auto command = fCommands.rbegin(); command != fCommands.rend(); ++command)
                command->Undo();
        }
        else
        {
            for (T& command : fCommands)
                command.Undo();
        }
        ACommand::Undo();
    }

    void ClearCommands()
    {
        const juce::ScopedLock lock(fLock);
        fCommands.clear();
    }

    size_t Size() const { return fCommands.size(); }

private:
    std::vector<T> fCommands;
    juce::CriticalSection fLock;
};
