#pragma once

// FIFOs in the place of files, and a guard so that a test reading one never hangs: a reader
// stuck opening the FIFO is freed by a writer opening and closing it.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport
{
    inline bool MakeFifo(const std::string& path)
    {
        return ::mkfifo(path.c_str(), 0644) == 0;
    }

    // Runs `work` on a thread of its own; true when it ended within `seconds`. When it did not,
    // whatever waits on the FIFO at `fifo` is freed so that the thread ends and the test goes on.
    inline bool EndsWithoutWaitingOn(const std::string& fifo, const std::function<void()>& work, int seconds = 10)
    {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        std::thread worker([work, done] {
            try
            {
                work();
            }
            catch (...)
            {
            }
            done->set_value();
        });
        const bool ended = finished.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
        while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        worker.join();
        return ended;
    }
}
