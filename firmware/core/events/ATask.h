#pragma once

#include "base/messages/ABroadcaster.h"
#include "firmware/core/events/ACancelableTask.h"
#include "base/messages/AEnvelope.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/ATaskMessage.h"
#include "base/messages/BroadcastMessageId.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <exception>
#include <iostream>

// Runs one job of type F on a thread of its own and broadcasts the notification id, with an
// ATaskMessage naming the task, each time a run of the job ends (completed or cancelled).
// The task is a plain member of its owner and can be started, cancelled and started again.
//
// F needs a default constructor, copy assignment and `void operator()(ACancelableTask*)`, which
// should test ShouldExit() often. The job and the completion listeners run on the task's
// thread. Never start or destroy a task from its own thread (inside its job or a listener).
template <class F>
class ATask : public ACancelableTask, public juce::Thread
{
public:
    explicit ATask(BroadcastMessageId notificationId) : juce::Thread("ATask"), fOperation(), fNotificationId(notificationId)
    {
    }

    // Stops the thread as Cancel does, then waits until it has really ended: the job is never
    // destroyed while it runs.
    ~ATask() override
    {
        SetShouldExit(true);
        signalThreadShouldExit();
        if (OnTaskThread())
        {
            std::cerr << "ATask: destroyed on its own thread." << std::endl;
            return;
        }
        waitForThreadToExit(-1);
    }

    // Copies the job and starts a run at the lowest priority. A run that is still ending (one
    // cancelled but slow to notice) is waited for first, so the job is never replaced under
    // it. Throws AImplementationException when called on the task's own thread.
    void Start(F& job)
    {
        if (OnTaskThread())
            throw AImplementationException("A task cannot be started from its own thread.");
        waitForThreadToExit(-1);
        fOperation = job;
        // Cleared here rather than in the run, so that a Cancel right after Start is not lost.
        SetShouldExit(false);
        startThread(juce::Thread::Priority::background);
    }

    // Cancel, then Start.
    void Restart(F& job)
    {
        Cancel();
        Start(job);
    }

    // Sets the exit flag, tells the thread to stop and waits up to 10 ms for it to end. A job
    // slow to notice keeps running until it does; it is never killed.
    void Cancel()
    {
        SetShouldExit(true);
        signalThreadShouldExit();
        if (!OnTaskThread())
            waitForThreadToExit(10);
    }

    // The job, for reading its results (normally in the completion listener).
    F* Operation() { return &fOperation; }
    const F* Operation() const { return &fOperation; }

    void SetNotificationId(BroadcastMessageId id) { fNotificationId.store(id); }
    BroadcastMessageId NotificationId() const { return fNotificationId.load(); }

private:
    bool OnTaskThread() const { return juce::Thread::getCurrentThreadId() == getThreadId(); }

    void run() override
    {
        try
        {
            fOperation(this);
        }
        catch (const std::exception& e)
        {
            std::cerr << "ATask: the job failed: " << e.what() << std::endl;
            return;
        }
        catch (...)
        {
            std::cerr << "ATask: the job failed." << std::endl;
            return;
        }
        try
        {
            ABroadcaster::BroadcastMessage(NotificationId(), AEnvelope(new ATaskMessage(this)));
        }
        catch (const std::exception& e)
        {
            std::cerr << "ATask: a completion listener failed: " << e.what() << std::endl;
        }
        catch (...)
        {
            std::cerr << "ATask: a completion listener failed." << std::endl;
        }
    }

    F fOperation;
    std::atomic<BroadcastMessageId> fNotificationId;
};
