/*
 * Opens and reads regular files, optionally confined to a store folder, and turns error numbers
 * into text for users. OpenRegularFile checks the file type by name, opens without blocking and
 * checks the opened object again. When a root is given, it compares the real path of the open
 * descriptor with the root's real path. ReadRegularFile reads through that descriptor up to a size
 * limit. Both confinement checks compare whole path components through Inside, on paths
 * canonicalized by RealPath.
 */
#include "platform/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
namespace
{
    std::string RealPath(const std::string& path)
    {
        // With a null buffer, realpath allocates the result, which is freed here; an unresolvable
        // path gives the empty string, which Inside rejects.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr)
            return std::string();
        std::string result(resolved);
        std::free(resolved);
        return result;
    }

    // Whole components: "/a/card1" is not inside "/a/card".
    bool Inside(const std::string& path, const std::string& root)
    {
        if (path.empty() || root.empty())
            return false;
        // Any absolute path lies under "/".
        if (root == "/")
            return path[0] == '/';
        // Example: root "/a/card" accepts "/a/card" and "/a/card/x" but not "/a/card1", whose next
        // character is '1'.
        return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
    }

    // The path the open file really has, from the process's descriptor table; empty when the
    // system does not say.
    std::string PathOfDescriptor(int fd)
    {
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        char buffer[PATH_MAX + 1];
        // readlink does not terminate the text, so its length builds the string; a result that
        // does not start with '/' is no file path and gives empty.
        const ssize_t size = ::readlink(link.c_str(), buffer, PATH_MAX);
        if (size <= 0 || buffer[0] != '/')
            return std::string();
        return std::string(buffer, static_cast<size_t>(size));
    }

    std::string Refused(const std::string& path, const std::string& why)
    {
        return "cannot read " + path + ": " + why;
    }
}

std::string ErrorText(int error)
{
    // The common write failures get short messages; every other code uses strerror.
    switch (error)
    {
    case ENOSPC:
        return "No space left on the device";
    case EDQUOT:
        return "The disk quota is used up";
    case EROFS:
        return "The device is read-only";
    case EACCES:
    case EPERM:
        return "Permission denied";
    case EIO:
        return "The device could not be written (input/output error)";
    default:
        return std::strerror(error);
    }
}

bool ResolvesInside(const std::string& path, const std::string& root)
{
    // Both sides are resolved first, so links cannot lead a path out of the root; an unresolvable
    // side gives false.
    return Inside(RealPath(path), RealPath(root));
}

int OpenRegularFile(const std::string& path, const std::string& root, std::string& error)
{
    if (path.empty())
    {
        error = "no file name";
        return -1;
    }
    struct stat status {};
    // The name is checked before opening, so a FIFO or device is refused without being opened.
    if (::stat(path.c_str(), &status) != 0)
    {
        error = Refused(path, std::strerror(errno));
        return -1;
    }
    if (!S_ISREG(status.st_mode))
    {
        error = Refused(path, "not a regular file");
        return -1;
    }
    std::string realRoot;
    if (!root.empty())
    {
        // The root is resolved before the open; a store that cannot be resolved refuses the file.
        realRoot = RealPath(root);
        if (realRoot.empty())
        {
            error = Refused(path, "its store cannot be found");
            return -1;
        }
    }

    // Non-blocking: a file swapped for a FIFO after the check cannot make the open wait.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        error = Refused(path, std::strerror(errno));
        return -1;
    }
    // The opened object is checked again, since the name may have changed after the first stat.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(fd);
        error = Refused(path, "not a regular file");
        return -1;
    }
    if (!realRoot.empty())
    {
        std::string real = PathOfDescriptor(fd);
        if (real.empty())
        {
            // No descriptor table to ask: the name itself, without a final link.
            ::close(fd);
            // O_NOFOLLOW refuses a final symbolic link, so RealPath of the name afterwards
            // resolves only the folders leading to this regular file.
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
            if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
            {
                if (fd >= 0)
                    ::close(fd);
                error = Refused(path, "not a regular file");
                return -1;
            }
            real = RealPath(path);
        }
        if (!Inside(real, realRoot))
        {
            ::close(fd);
            error = Refused(path, "it lies outside its store");
            return -1;
        }
    }
    // Blocking is restored so callers read the file in the usual way; if F_GETFL fails, the flag
    // stays set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool ReadRegularFile(const std::string& path, const std::string& root, size_t maxSize, std::string& data,
                     std::string& error)
{
    data.clear();
    const int fd = OpenRegularFile(path, root, error);
    if (fd < 0)
        return false;
    bool ok = true;
    char block[16384];
    for (;;)
    {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            error = Refused(path, std::strerror(errno));
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // The limit is tested before appending. Example: with maxSize 16384 and a 20000-byte file,
        // the second read of 3616 bytes makes 20000 > 16384 and fails.
        if (data.size() + static_cast<size_t>(got) > maxSize)
        {
            error = path + " is too large to be read";
            ok = false;
            break;
        }
        data.append(block, static_cast<size_t>(got));
    }
    ::close(fd);
    // On any failure data is left empty, never partial.
    if (!ok)
        data.clear();
    return ok;
}
}
