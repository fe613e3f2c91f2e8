/*
 * Watches a mount table, the process's mountinfo by default, on a worker thread and reports mount
 * points below a media root as they appear or disappear. Start checks that the table opens, makes
 * a wake pipe and launches Run. Run scans once, then waits in poll for a table change, a wake byte
 * or the rescan interval, and scans again. Scan diffs the parsed set against the previous one and
 * hands each change to Deliver, which posts a broadcast onto the message thread. Stop clears the
 * shared alive flag, wakes the thread and joins it.
 */
#include "desktop/shell/library/AMountWatcher.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AStringMessage.h"
#include "platform/PlatformPaths.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <vector>

namespace
{
    // A regular file (a test's table) gives no POLLPRI: it is read again at this interval.
    const int kRescanMs = 200;

    // The kernel's own table (on procfs) marks every change; nothing else does.
    bool KernelMarksChanges(int fd)
    {
        struct statfs fs{};
        return fd >= 0 && fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
    }

    std::string Unescape(const std::string& field)
    {
        std::string out;
        for (size_t i = 0; i < field.size(); ++i)
        {
            // A backslash followed by three octal digits becomes one byte, so "\040" turns into a
            // space. Any other backslash is kept as it stands.
            if (field[i] == '\\' && i + 3 < field.size())
            {
                const std::string digits = field.substr(i + 1, 3);
                if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos)
                {
                    out += static_cast<char>(std::stoi(digits, nullptr, 8));
                    i += 3;
                    continue;
                }
            }
            out += field[i];
        }
        return out;
    }

    std::string ReadAll(int fd)
    {
        std::string text;
        char buffer[4096];
        for (;;)
        {
            // Reading stops at end of file or on an error, and keeps what was read so far.
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    void BroadcastString(BroadcastMessageId id, const std::string& text)
    {
        ABroadcaster::BroadcastMessage(id, AEnvelope(new AStringMessage(text)));
    }
}

void BroadcastThatMountAppeared(const std::string& path)
{
    BroadcastString(kMsgMountAppeared, path);
}

void BroadcastThatMountDisappeared(const std::string& path)
{
    BroadcastString(kMsgMountDisappeared, path);
}

AMountWatcher::AMountWatcher() : AMountWatcher("/proc/self/mountinfo", Platform::MountNoticeRoot())
{
}

AMountWatcher::AMountWatcher(const std::string& mountInfoPath, const std::string& mediaRoot)
    : fMountInfoPath(mountInfoPath), fMediaRoot(mediaRoot)
{
}

AMountWatcher::~AMountWatcher()
{
    Stop();
}

std::set<std::string> AMountWatcher::MountsBelow(const std::string& mountInfoText, const std::string& mediaRoot)
{
    std::set<std::string> mounts;
    std::string root = mediaRoot;
    // Trailing slashes are trimmed so that "/media/" and "/media" match alike; a lone "/" is kept.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::istringstream lines(mountInfoText);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string id, parent, device, fsRoot, mountPoint;
        // Each line begins with the mount id, parent id, device, root within the filesystem and
        // mount point. Shorter lines are skipped.
        if (!(fields >> id >> parent >> device >> fsRoot >> mountPoint))
            continue;
        const std::string path = Unescape(mountPoint);
        // The root itself never counts, and with an empty root nothing does. With root "/media",
        // the path "/media/usb" passes, while "/media/" and "/mediax/usb" fail here or below.
        if (path == "/" || root.empty() || path.size() <= root.size() + 1)
            continue;
        if (path.compare(0, root.size(), root) != 0 || path[root.size()] != '/')
            continue;
        mounts.insert(path);
    }
    return mounts;
}

bool AMountWatcher::Start()
{
    // A second Start while the watcher runs reports success without a second thread.
    if (fThread.joinable())
        return true;
    const int fd = open(fMountInfoPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The table is opened only to prove it exists now; Run opens its own descriptor.
    close(fd);
    if (pipe2(fWakePipe, O_CLOEXEC) != 0)
        return false;
    fStopping = false;
    // A fresh flag on each start keeps callbacks from an earlier run, whose flag Stop cleared,
    // silent.
    fAlive = std::make_shared<std::atomic<bool>>(true);
    // Starting from an empty set makes the first scan report every current mount as appeared.
    fMountedVolumes.clear();
    fThread = std::thread(&AMountWatcher::Run, this);
    return true;
}

void AMountWatcher::Stop()
{
    if (!fThread.joinable())
        return;
    fStopping = true;
    // Clearing the flag before joining drops every broadcast already posted but not yet run.
    if (fAlive)
        fAlive->store(false);
    const char wake = 1;
    (void)write(fWakePipe[1], &wake, 1);
    fThread.join();
    close(fWakePipe[0]);
    close(fWakePipe[1]);
    fWakePipe[0] = fWakePipe[1] = -1;
}

void AMountWatcher::Run()
{
    // The kernel flags this descriptor with POLLPRI whenever the mount table changes; the table
    // itself is read afresh each time, so a table replaced as a whole is read whole.
    const int watched = open(fMountInfoPath.c_str(), O_RDONLY | O_CLOEXEC);
    // Between changes of the kernel's table the thread sleeps; another table is read again
    // at an interval.
    const int timeout = KernelMarksChanges(watched) ? -1 : kRescanMs;
    try
    {
        Scan();
        while (!fStopping.load())
        {
            pollfd fds[2] = {{fWakePipe[0], POLLIN, 0}, {watched, POLLPRI, 0}};
            // Without a descriptor only the pipe is polled, so rescans come from the timeout
            // alone.
            poll(fds, watched >= 0 ? 2 : 1, timeout);
            // Checking again after waking spares a needless scan once a stop has been asked for.
            if (fStopping.load())
                break;
            Scan();
        }
    }
    catch (const std::exception& e)
    {
        // A standard exception is logged and ends the thread, which Stop still joins.
        std::cerr << "AMountWatcher: " << e.what() << std::endl;
    }
    if (watched >= 0)
        close(watched);
}

void AMountWatcher::Scan()
{
    // Every attempt is counted, including ones where the table cannot be opened.
    ++fScans;
    const int fd = open(fMountInfoPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return; // no table just now: nothing is known to have changed
    const std::set<std::string> now = MountsBelow(ReadAll(fd), fMediaRoot);
    close(fd);
    // Disappearances are delivered before appearances, each in sorted path order.
    for (const std::string& path : fMountedVolumes)
        if (now.count(path) == 0)
            Deliver(false, path);
    for (const std::string& path : now)
        if (fMountedVolumes.count(path) == 0)
            Deliver(true, path);
    // The new set becomes the baseline only after every change has been delivered.
    fMountedVolumes = now;
}

void AMountWatcher::Deliver(bool appeared, const std::string& path)
{
    // The flag travels by shared pointer, so the posted call can still test it after Stop or after
    // the watcher is destroyed.
    std::shared_ptr<std::atomic<bool>> alive = fAlive;
    juce::MessageManager::callAsync([alive, appeared, path] {
        if (!alive->load())
            return;
        if (appeared)
            BroadcastThatMountAppeared(path);
        else
            BroadcastThatMountDisappeared(path);
    });
}
