/*
 * Checks AUndoManager, which holds one command at a time, and the undone state of ACommand.
 * AAddCommand adds to a shared int and logs its name when destroyed, so the tests can see when the
 * manager deletes a command. The manager deletes the command it holds when that command is
 * replaced or cleared, and when the manager itself is destroyed.
 */
#include "firmware/core/framework/ACommand.h"
#include "firmware/core/framework/AUndoManager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    // Adds an amount to a shared value; notes its own deletion.
    class AAddCommand : public ACommand
    {
    public:
        // The value and log are kept as pointers, not references, so the implicit copy assignment
        // used in the copy test can be generated.
        AAddCommand(int& value, int amount, std::vector<std::string>& deleted, std::string name, bool failing = false)
            : fValue(&value), fAmount(amount), fDeleted(&deleted), fName(std::move(name)), fFailing(failing)
        {
        }
        ~AAddCommand() override { fDeleted->push_back(fName); }

        void Execute() override
        {
            if (fFailing)
                throw std::runtime_error("cannot execute");
            *fValue += fAmount;
        }

        // The value is adjusted before ACommand::Undo flips fUndone, so the first undo subtracts
        // and the next one adds back.
        void Undo() override
        {
            *fValue += fUndone ? fAmount : -fAmount;
            ACommand::Undo();
        }

        bool IsUndone() const { return fUndone; }

    private:
        int* fValue;
        int fAmount;
        std::vector<std::string>* fDeleted;
        std::string fName;
        bool fFailing;
    };
}

TEST(AUndoManager, SingleStepUndoToggles)
{
    int value = 0;
    std::vector<std::string> deleted;
    {
        AUndoManager manager;
        EXPECT_FALSE(manager.UndoLastCommand());
        // A null command is accepted without failing.
        manager.ExecuteAndAddCommand(nullptr);

        manager.ExecuteAndAddCommand(new AAddCommand(value, 1, deleted, "a"));
        manager.ExecuteAndAddCommand(new AAddCommand(value, 10, deleted, "b"));
        EXPECT_EQ(value, 11);
        EXPECT_EQ(deleted, (std::vector<std::string>{"a"}));

        // Executing "b" deleted "a", so each undo toggles only "b": 11 becomes 1, then 11, and so
        // on.
        const std::vector<int> expected = {1, 11, 1, 11};
        for (int after : expected)
        {
            EXPECT_TRUE(manager.UndoLastCommand());
            EXPECT_EQ(value, after);
        }

        manager.ClearCommand();
        EXPECT_EQ(deleted, (std::vector<std::string>{"a", "b"}));
        EXPECT_FALSE(manager.UndoLastCommand());

        // AddCommand takes ownership without calling Execute.
        manager.AddCommand(new AAddCommand(value, 100, deleted, "c"));  // held, not executed
        EXPECT_EQ(value, 11);
    }
    EXPECT_EQ(deleted, (std::vector<std::string>{"a", "b", "c"}));  // the manager deletes what it holds
}

TEST(AUndoManager, AddingTheHeldCommandAgainKeepsIt)
{
    int value = 0;
    std::vector<std::string> deleted;
    AUndoManager manager;
    auto* command = new AAddCommand(value, 2, deleted, "a");
    manager.AddCommand(command);
    // Adding the pointer the manager already holds must not delete it.
    manager.AddCommand(command);
    EXPECT_TRUE(deleted.empty());
    EXPECT_TRUE(manager.UndoLastCommand());
    EXPECT_TRUE(command->IsUndone());
}

TEST(AUndoManager, FailedExecuteKeepsThePreviousCommand)
{
    int value = 0;
    std::vector<std::string> deleted;
    AUndoManager manager;
    manager.ExecuteAndAddCommand(new AAddCommand(value, 5, deleted, "good"));
    // The failing command lives on the stack. The manager must neither take it nor drop "good"
    // when Execute throws.
    AAddCommand failing(value, 1, deleted, "failing", true);
    EXPECT_THROW(manager.ExecuteAndAddCommand(&failing), std::runtime_error);
    EXPECT_TRUE(deleted.empty());
    EXPECT_TRUE(manager.UndoLastCommand());
    EXPECT_EQ(value, 0);  // undid "good"
}

TEST(ACommand, CopyKeepsTheUndoneState)
{
    int value = 0;
    std::vector<std::string> deleted;
    AAddCommand command(value, 3, deleted, "a");
    command.Execute();
    command.Undo();
    // Both copy construction and assignment keep the undone flag.
    AAddCommand copy(command);
    EXPECT_TRUE(copy.IsUndone());
    AAddCommand assigned(value, 3, deleted, "b");
    assigned = command;
    EXPECT_TRUE(assigned.IsUndone());
}
