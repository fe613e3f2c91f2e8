#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
    bool WriteAll(int fd, const void* data, size_t size)
    {
        const char* bytes = static_cast<const char*>(data);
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
        std::vector<char> name(path.begin(), path.end());
        const char suffix[] = ".saving-XXXXXX";
        name.insert(name.end(), suffix, suffix + sizeof suffix);   // with the terminating NUL
        const int fd = ::mkstemp(name.data());
        if (fd < 0)
        {
            error = std::string("cannot create a file beside ") + path + ": " + std::strerror(errno);
            return false;
        }
        const std::string temporary(name.data());

        bool written = write(fd);
        int savedErrno = errno;
        if (written && (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0))
        {
            written = false;
            savedErrno = errno;
        }
        if (::close(fd) != 0 && written)
        {
            written = false;
            savedErrno = errno;
        }
        if (written && std::rename(temporary.c_str(), path.c_str()) == 0)
            return true;
        if (written)
            savedErrno = errno;
        ::unlink(temporary.c_str());
        error = std::string("cannot write ") + path + ": " + std::strerror(savedErrno);
        return false;
    }

    bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string& error)
    {
        return WriteFileAtomically(path, [data, size](int fd) { return WriteAll(fd, data, size); }, error);
    }
}
