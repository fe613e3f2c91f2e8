#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>

// Tells the program when a volume is mounted under the removable-media folder (/media/$USER)
// or goes away, by its mount path: broadcasts kMsgMountAppeared and kMsgMountDisappeared with an
// AStringMessage, on the GUI thread. A thread watches /proc/self/mountinfo (the kernel marks it
// with POLLPRI on every change); the volumes already mounted when watching starts are reported
// as appeared.
class AMountWatcher
{
public:
    // The system's mount table and media folder.
    AMountWatcher();
    // Another mount table and media folder (tests).
    AMountWatcher(const std::string& mountInfoPath, const std::string& mediaRoot);
    ~AMountWatcher();
    AMountWatcher(const AMountWatcher&) = delete;
    AMountWatcher& operator=(const AMountWatcher&) = delete;

    // Starts watching; false when the mount table cannot be read (no notices then).
    bool Start();
    void Stop();
    bool IsRunning() const { return fThread.joinable(); }
    // How many times the table has been read.
    unsigned long Scans() const { return fScans.load(); }

    // The mount points of a mount table's text that lie below the media folder (escapes such as
    // "\040" decoded). "/" and the media folder itself never count.
    static std::set<std::string> MountsBelow(const std::string& mountInfoText, const std::string& mediaRoot);

private:
    void Run();
    // Reads the table and reports what changed since the last reading.
    void Scan();
    void Deliver(bool appeared, const std::string& path);

    const std::string fMountInfoPath;
    const std::string fMediaRoot;
    std::set<std::string> fMountedVolumes;
    std::thread fThread;
    int fWakePipe[2] = {-1, -1};
    std::atomic<bool> fStopping{false};
    std::atomic<unsigned long> fScans{0};
    // Shared with the notices in flight: false once the watcher has stopped.
    std::shared_ptr<std::atomic<bool>> fAlive;
};

// Broadcast kMsgMountAppeared / kMsgMountDisappeared with the mount path, on the calling thread.
void BroadcastThatMountAppeared(const std::string& path);
void BroadcastThatMountDisappeared(const std::string& path);
