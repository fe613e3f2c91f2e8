#pragma once

#include <atomic>

// What a background job sees of its task: whether it should stop early.
class ACancelableTask
{
public:
    ACancelableTask() : fShouldExit(false) {}
    ACancelableTask(const ACancelableTask&) = delete;
    ACancelableTask& operator=(const ACancelableTask&) = delete;
    virtual ~ACancelableTask();

    // True once the task has been cancelled, until it is started again. Jobs test it often and
    // return early when it is set.
    bool ShouldExit() const { return fShouldExit.load(std::memory_order_acquire); }

protected:
    void SetShouldExit(bool exit) { fShouldExit.store(exit, std::memory_order_release); }

private:
    std::atomic<bool> fShouldExit;
};
