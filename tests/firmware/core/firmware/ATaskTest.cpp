/*
 * Tests ATask<CountingJob>. Start hands the task a copy of a job and runs it on the task's own
 * thread. When the run ends, the task broadcasts an ATaskMessage that carries the task, under the
 * id given at construction or later through SetNotificationId. CountingJob records how far it
 * counted and whether ShouldExit stopped it. TaskListener subscribes to one id and collects each
 * notified task and that job's cancelled flag under a mutex, and WaitFor blocks on a condition
 * variable for up to kPatience. The tests cover cancelling while idle, restarting, a job that
 * throws, destroying a running task and changing the id.
 */
#include "firmware/core/events/ATask.h"

#include "base/messages/AListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace
{
    // Generous: a wait that runs out means the notification never came.
    constexpr auto kPatience = std::chrono::seconds(10);

    // Counts to `fTarget`, testing ShouldExit at every step; `fSleepMs` slows each step.
    struct CountingJob
    {
        int fTarget = 0;
        int fSleepMs = 0;
        bool fThrow = false;
        int fReached = 0;
        bool fCancelled = false;
        bool fSawExitAtStart = false;

        // Clears its results at every call, so after a run the fields describe only that run.
        void operator()(ACancelableTask* task)
        {
            fReached = 0;
            fCancelled = false;
            // Sampled before any work, so a test can see whether Start cleared an earlier Cancel.
            fSawExitAtStart = task->ShouldExit();
            // Throws before counting, so a failed run never gets to the loop.
            if (fThrow)
                throw std::runtime_error("job failed");
            for (int i = 0; i < fTarget; ++i)
            {
                // Tested before each step, so a cancel stops the job within one step, at most
                // about fSleepMs late.
                if (task->ShouldExit())
                {
                    fCancelled = true;
                    return;
                }
                if (fSleepMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(fSleepMs));
                ++fReached;
            }
        }
    };

    // Records the task of every notification of one id, with the job's state at that moment.
    class TaskListener : public AListener
    {
    public:
        explicit TaskListener(BroadcastMessageId id) : fId(id) { ABroadcaster::AddListenerForMessage(id, this); }
        ~TaskListener() override { ABroadcaster::RemoveListener(this); }

        // Runs on the broadcasting thread. The job's cancelled flag is copied now, because a later
        // run of the same task resets it.
        void ListenerMessage(const MessageInfo& info) override
        {
            ATaskMessage message;
            ASSERT_EQ(fId, info.fId);
            ASSERT_TRUE(info.fEnvelope.GetMessage(message));
            // The cast holds because every task broadcast in these tests is an ATask<CountingJob>.
            auto* task = static_cast<ATask<CountingJob>*>(message.Task());
            const std::lock_guard<std::mutex> lock(fMutex);
            fTasks.push_back(message.Task());
            fCancelled.push_back(task->Operation()->fCancelled);
            fChanged.notify_all();
        }

        bool WaitFor(size_t count)
        {
            std::unique_lock<std::mutex> lock(fMutex);
            // The predicate also counts notifications that came before the wait began. The result
            // is false only if kPatience runs out first.
            return fChanged.wait_for(lock, kPatience, [&] { return fTasks.size() >= count; });
        }
        size_t Count()
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            return fTasks.size();
        }

        const BroadcastMessageId fId;
        std::mutex fMutex;
        std::condition_variable fChanged;
        std::vector<ACancelableTask*> fTasks;
        // Parallel to fTasks: entry i is the flag seen at notification i.
        std::vector<bool> fCancelled;
    };
}

TEST(ATaskTest, ARunBroadcastsItsTask)
{
    TaskListener listener(kMsgBeatDetectionDone);
    ATask<CountingJob> task(kMsgBeatDetectionDone);
    EXPECT_EQ(juce::String("ATask"), task.getThreadName());
    CountingJob job;
    job.fTarget = 100;
    task.Start(job);
    ASSERT_TRUE(listener.WaitFor(1));
    EXPECT_EQ(&task, listener.fTasks[0]);
    // Read only after the notification, so the run has finished counting.
    EXPECT_EQ(100, task.Operation()->fReached);
    EXPECT_FALSE(listener.fCancelled[0]);
    EXPECT_EQ(0, job.fReached); // the task works on its own copy
}

TEST(ATaskTest, CancelWhenIdleSetsTheFlagAndTheNextStartClearsIt)
{
    TaskListener listener(kMsgExportFinished);
    ATask<CountingJob> task(kMsgExportFinished);
    EXPECT_FALSE(task.ShouldExit());
    // A cancel with nothing running still sets the flag.
    task.Cancel();
    EXPECT_TRUE(task.ShouldExit());
    CountingJob job;
    job.fTarget = 3;
    task.Start(job);
    ASSERT_TRUE(listener.WaitFor(1));
    // Start cleared the flag before the job ran, so the job counted all 3 steps.
    EXPECT_FALSE(task.Operation()->fSawExitAtStart);
    EXPECT_EQ(3, task.Operation()->fReached);
}

TEST(ATaskTest, RestartCancelsTheRunningJobAndBothRunsReport)
{
    TaskListener listener(kMsgBeatDetectionDone);
    ATask<CountingJob> task(kMsgBeatDetectionDone);
    CountingJob slow;
    // A target this large cannot finish in time: 1,000,000 steps at 1 ms each is over 16 minutes,
    // so the run ends only by cancellation.
    slow.fTarget = 1000000;
    slow.fSleepMs = 1;
    task.Start(slow);
    CountingJob quick;
    quick.fTarget = 10;
    // Restart cancels the slow run, which still reports (cancelled true), and then the quick run
    // reports (cancelled false).
    task.Restart(quick);
    ASSERT_TRUE(listener.WaitFor(2));
    EXPECT_TRUE(listener.fCancelled[0]);
    EXPECT_FALSE(listener.fCancelled[1]);
    EXPECT_EQ(10, task.Operation()->fReached);
}

TEST(ATaskTest, AJobThatThrowsBroadcastsNothingAndTheTaskStaysUsable)
{
    TaskListener listener(kMsgExportFinished);
    ATask<CountingJob> task(kMsgExportFinished);
    CountingJob failing;
    failing.fThrow = true;
    task.Start(failing);
    CountingJob good;
    good.fTarget = 5;
    task.Start(good); // waits for the failed run to end first
    ASSERT_TRUE(listener.WaitFor(1));
    task.Cancel();
    // Cancel waits out the good run, so a count of 1 means the failed run broadcast nothing.
    EXPECT_EQ(1u, listener.Count());
    EXPECT_EQ(5, task.Operation()->fReached);
}

TEST(ATaskTest, DestroyingARunningTaskWaitsForItsJob)
{
    TaskListener listener(kMsgBeatDetectionDone);
    {
        ATask<CountingJob> task(kMsgBeatDetectionDone);
        CountingJob slow;
        slow.fTarget = 1000000;
        slow.fSleepMs = 1;
        task.Start(slow);
    }
    // The cancelled run still reported, before the task was gone.
    EXPECT_EQ(1u, listener.Count());
}

TEST(ATaskTest, TheNotificationIdCanBeChanged)
{
    TaskListener listener(kMsgExportFinished);
    ATask<CountingJob> task(kMsgBeatDetectionDone);
    task.SetNotificationId(kMsgExportFinished);
    CountingJob job;
    // A default job has fTarget 0, so its loop never runs, yet the run still reports.
    task.Start(job);
    ASSERT_TRUE(listener.WaitFor(1));
    EXPECT_EQ(&task, listener.fTasks[0]);
}
