// The event thread never outlives the firmware object: destroying it ends and joins the
// thread, whether it waits for events or is busy with one.
#include "firmware/core/firmware/AFirmware.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace
{
    // The kernel's state letter of a thread of this process; none once the thread is gone.
    char ThreadState(pid_t thread)
    {
        std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return '\0';
        // "tid (name) S ...": the name may hold spaces and brackets, the state follows the last ')'.
        const size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '\0';
    }

    // A joined thread has ended: gone, or at most dying in the kernel.
    bool Ended(pid_t thread)
    {
        const char state = ThreadState(thread);
        return state == '\0' || state == 'Z' || state == 'X';
    }

    // Starts the event thread and runs `then` on it; returns the thread's id once it began.
    pid_t StartAndRun(std::function<void()> then)
    {
        AFirmware* firmware = AFirmware::getInstance();
        EXPECT_TRUE(firmware->StartEventThread());
        std::promise<pid_t> started;
        std::future<pid_t> id = started.get_future();
        firmware->RunOnEventThread([&started, then] {
            started.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
            then();
        });
        return id.get();
    }
}

namespace
{
    // In a process of its own (the firmware is a static that lives as long as its process):
    // starts the event thread, keeps it waiting or busy, destroys the firmware as the end of
    // the program does, and exits 0 when the thread had finished its event and ended.
    [[noreturn]] void DestroyWhile(std::chrono::milliseconds busyFor)
    {
        std::atomic<bool> finished{false};
        const pid_t thread = StartAndRun([&finished, busyFor] {
            std::this_thread::sleep_for(busyFor);
            finished = true;
        });
        AFirmware::getInstance()->~AFirmware();
        const char state = ThreadState(thread);
        std::fprintf(stderr, "event finished: %d, thread state: %c\n", finished.load() ? 1 : 0, state != '\0' ? state : '-');
        // No static destructor runs after this: the firmware is destroyed once.
        std::_Exit(finished && Ended(thread) ? 0 : 1);
    }
}

TEST(AFirmwareEventThreadDeathTest, DestroyingTheFirmwareJoinsItsEventThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DestroyWhile(std::chrono::milliseconds(0)), ::testing::ExitedWithCode(0), "") << "waiting for events";
    EXPECT_EXIT(DestroyWhile(std::chrono::milliseconds(300)), ::testing::ExitedWithCode(0), "") << "busy with an event";
}
