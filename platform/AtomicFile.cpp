/*
 * Replaces files atomically and removes the temporary files that interrupted saves leave behind.
 * WriteFileAtomically gets a uniquely named temporary beside the target from CreateTemporary and
 * lets the caller's writer fill it. It then copies the old file's mode, flushes and closes the
 * file, renames it over the target and flushes the folder. The set sInUse, guarded by sInUseLock,
 * is shared between saves and cleaners. A temporary is registered before it is created and
 * unregistered only once it is renamed or unlinked, so RemoveStaleTemporaries and
 * RemoveStaleTemporary skip every file this process is writing.
 */
#include "platform/AtomicFile.h"

#include "platform/RegularFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
    // The name builder and both name parsers use this one suffix, so writers and cleaners agree on
    // the pattern; IsSavingTemporary measures it with strlen.
    const char* const kSavingSuffix = ".saving-";

    namespace
    {
        // The length of the varying tail; IsOurTemporaryName and IsSavingTemporary require exactly
        // this many characters after the suffix.
        const int kNameCharacters = 6;

        // Six characters from the letters and digits, different on every call.
        std::string UniqueTail()
        {
            // The clock, the process id shifted into the high half and a per-call counter times a
            // fixed multiplier are mixed by XOR, so two calls in the same clock tick still differ;
            // any collision that remains is caught by the exclusive create in CreateTemporary.
            static std::atomic<unsigned long long> counter{0};
            static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
            unsigned long long value = static_cast<unsigned long long>(
                                           std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                       (static_cast<unsigned long long>(::getpid()) << 32) ^
                                       (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
            std::string tail;
            // Each step takes one base-62 digit from the low end of the mixed value, so only its
            // low bits reach the name; six characters give 62^6 possible tails.
            for (int i = 0; i < kNameCharacters; ++i)
            {
                tail += kAlphabet[value % 62];
                value /= 62;
            }
            return tail;
        }

        // The temporary files this process is writing now: the cleaners leave them alone. A name
        // is entered before its file is created and taken out once the file is gone or renamed.
        std::mutex sInUseLock;
        std::set<std::string> sInUse;

        void MarkInUse(const std::string& temporary, bool inUse)
        {
            const std::lock_guard<std::mutex> lock(sInUseLock);
            if (inUse)
                sInUse.insert(temporary);
            else
                sInUse.erase(temporary);
        }

        // Creates "<path>.saving-XXXXXX" exclusively with mode 0666, which the umask narrows.
        int CreateTemporary(const std::string& path, std::string& temporary)
        {
            for (int attempt = 0; attempt < 100; ++attempt)
            {
                temporary = path + kSavingSuffix + UniqueTail();
                // The name is registered before the open, so a cleaner on another thread cannot
                // unlink the file between its creation and the writer's first use.
                MarkInUse(temporary, true);
                const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd >= 0)
                    return fd;
                // errno is kept across MarkInUse because the set update and the mutex may change
                // it, and the caller reports errno.
                const int saved = errno;
                MarkInUse(temporary, false);
                errno = saved;
                // Only a name collision is retried with a new tail; any other failure, such as a
                // missing folder or no permission, ends the loop at once with -1 and errno kept.
                if (errno != EEXIST)
                    return fd;
            }
            // All 100 names were taken, which is reported as EEXIST.
            errno = EEXIST;
            return -1;
        }

        // Unlinks a left-over temporary file unless a save of this process is writing it, it is
        // no regular file or it changed less than `minimumAge` seconds ago.
        bool RemoveIfStale(const std::string& file, long minimumAge)
        {
            // The lock is held through the unlink, so a save of this process cannot register and
            // create the same name between the check and the removal.
            const std::lock_guard<std::mutex> lock(sInUseLock);
            if (sInUse.count(file) != 0)
                return false;
            struct stat status {};
            // lstat does not follow links, so a symbolic link named like a temporary is left
            // alone.
            if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
                return false;
            // A minimumAge of zero or less skips the age test; a modification time in the future
            // gives a negative age and keeps the file.
            if (minimumAge > 0 && std::time(nullptr) - status.st_mtime < minimumAge)
                return false;
            return ::unlink(file.c_str()) == 0;
        }

        bool IsOurTemporaryName(const std::string& name, const std::string& prefix)
        {
            // Example: the prefix "b.tnpt.saving-" accepts "b.tnpt.saving-Q3x9Zk" (20 characters,
            // a tail of letters and digits) but rejects a tail of five or seven characters or one
            // holding '-'.
            if (name.size() != prefix.size() + kNameCharacters || name.compare(0, prefix.size(), prefix) != 0)
                return false;
            for (size_t i = prefix.size(); i < name.size(); ++i)
            {
                const char c = name[i];
                if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
                    return false;
            }
            return true;
        }
    }

    // Examples: "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
    std::string FolderOf(const std::string& path)
    {
        const std::string::size_type slash = path.rfind('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? std::string("/") : path.substr(0, slash);
    }

    unsigned NewFileMode()
    {
        // Reading the Umask line leaves the process's umask as it is; when the file or the line is
        // missing, the mask stays 022.
        FILE* status = std::fopen("/proc/self/status", "re");
        unsigned mask = 022;
        if (status != nullptr)
        {
            char line[256];
            while (std::fgets(line, sizeof line, status) != nullptr)
            {
                unsigned value = 0;
                // %o parses the octal field, and only the permission bits are kept.
                if (std::sscanf(line, "Umask: %o", &value) == 1)
                {
                    mask = value & 0777;
                    break;
                }
            }
            std::fclose(status);
        }
        // Example: a mask of 027 gives 0640, and the default 022 gives 0644.
        return 0666u & ~mask;
    }

    bool SyncFolder(const std::string& folder)
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The folder is opened only to get a descriptor for fsync; a folder that cannot be opened
        // gives false.
        if (fd < 0)
            return false;
        // Some file systems cannot flush a folder (EINVAL): the rename is all they offer.
        const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
        ::close(fd);
        return synced;
    }

    bool WriteAll(int fd, const void* data, size_t size)
    {
        const char* bytes = static_cast<const char*>(data);
        // The loop is needed because write may take fewer bytes than asked; an interruption is
        // retried, and any other error returns false with errno set for the caller.
        while (size > 0)
        {
            const ssize_t written = ::write(fd, bytes, size);
            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            bytes += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }

    bool WriteFileAtomically(const std::string& path, const std::function<bool(int fd)>& write,
                             std::string& error)
    {
        if (path.empty())
        {
            error = "no file name";
            return false;
        }
        std::string temporary;
        const int fd = CreateTemporary(path, temporary);
        if (fd < 0)
        {
            error = "cannot create a file beside " + path + ": " + ErrorText(errno);
            return false;
        }

        // errno is cleared so a writer that fails without setting it can be told apart; such a
        // failure is reported as EIO.
        errno = 0;
        bool written = write(fd);
        int savedErrno = errno != 0 ? errno : EIO;
        // The replaced file's permissions carry over; a new file keeps what the umask gave it.
        struct stat replaced {};
        // Only a regular file being replaced lends its mode; without one the temporary keeps what
        // open gave it under the umask. A failing fchmod fails the whole save.
        if (written && ::stat(path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) &&
            ::fchmod(fd, replaced.st_mode & 0777) != 0)
        {
            written = false;
            savedErrno = errno;
        }
        // The data must reach the disk before the rename publishes it; otherwise a crash could
        // leave the target name on an empty or partial file.
        if (written && ::fsync(fd) != 0)
        {
            written = false;
            savedErrno = errno;
        }
        // The descriptor is closed in every case; a close error counts only when nothing failed
        // before, so the first cause is the one reported.
        if (::close(fd) != 0 && written)
        {
            written = false;
            savedErrno = errno;
        }
        // The in-use mark is dropped only after the rename, when no file carries the temporary
        // name any more; the folder flush makes the new name last, and its result is not checked.
        if (written && std::rename(temporary.c_str(), path.c_str()) == 0)
        {
            MarkInUse(temporary, false);
            SyncFolder(FolderOf(path));
            return true;
        }
        // Here the rename itself failed, so errno holds its cause; otherwise the cause saved
        // earlier is kept.
        if (written)
            savedErrno = errno;
        ::unlink(temporary.c_str());
        // The mark is dropped after the unlink, so no cleaner can see the file while it still
        // exists.
        MarkInUse(temporary, false);
        error = "cannot write " + path + ": " + ErrorText(savedErrno);
        return false;
    }

    bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string& error)
    {
        // The bytes reach WriteAll through a capturing writer, so data must stay valid until the
        // call returns.
        return WriteFileAtomically(path, [data, size](int fd) { return WriteAll(fd, data, size); }, error);
    }

    int RemoveStaleTemporaries(const std::string& path, long minimumAge)
    {
        const std::string folder = FolderOf(path);
        const std::string::size_type slash = path.rfind('/');
        // The prefix is the bare file name plus the suffix, because directory entries are bare
        // names; "/x/b.tnpt" gives "b.tnpt.saving-", searched for in "/x".
        const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + kSavingSuffix;
        DIR* directory = ::opendir(folder.c_str());
        if (directory == nullptr)
            return 0;
        // All matching names are gathered and the folder is closed before anything is unlinked;
        // each name is then checked and removed under the in-use lock.
        std::vector<std::string> stale;
        while (const dirent* entry = ::readdir(directory))
            if (IsOurTemporaryName(entry->d_name, prefix))
                stale.push_back(folder + "/" + entry->d_name);
        ::closedir(directory);
        int removed = 0;
        for (const std::string& file : stale)
            if (RemoveIfStale(file, minimumAge))
                ++removed;
        return removed;
    }

    bool IsSavingTemporary(const std::string& path, std::string& target)
    {
        const std::string::size_type slash = path.rfind('/');
        const std::string::size_type nameStart = slash == std::string::npos ? 0 : slash + 1;
        const size_t suffixLength = std::strlen(kSavingSuffix);
        // At least one character must come before the suffix, so the target is never an empty file
        // name.
        if (path.size() < nameStart + 1 + suffixLength + kNameCharacters)
            return false;
        // Worked example: "a/b.tnpt.saving-Q3x9Zk" has 22 characters; the suffix starts at 22 - 6
        // - 8 = 8, the prefix checked is "b.tnpt.saving-", and target becomes "a/b.tnpt".
        const std::string::size_type suffixStart = path.size() - kNameCharacters - suffixLength;
        if (!IsOurTemporaryName(path.substr(nameStart), path.substr(nameStart, suffixStart - nameStart) + kSavingSuffix))
            return false;
        target = path.substr(0, suffixStart);
        return true;
    }

    bool RemoveStaleTemporary(const std::string& path, long minimumAge)
    {
        std::string target;
        // The name test runs first, so a file that does not match the pattern is never examined or
        // removed.
        return IsSavingTemporary(path, target) && RemoveIfStale(path, minimumAge);
    }
}
