#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace TestSupport
{
    // Folders made to refuse new files, for root too (the immutable flag where the file system
    // has one), for tests of stores that cannot be written. UnlockAll, or the destructor, makes
    // them writable again.
    class LockedFolders
    {
    public:
        LockedFolders() = default;
        ~LockedFolders() { UnlockAll(); }
        LockedFolders(const LockedFolders&) = delete;
        LockedFolders& operator=(const LockedFolders&) = delete;

        // False when the folder cannot be made to refuse new files here.
        bool Lock(const std::string& folder)
        {
            ::chmod(folder.c_str(), 0555);
            fFolders.push_back(folder);
            if (!CanWriteInto(folder))
                return true;
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd < 0)
                return false;
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
            {
                flags |= FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd);
            return !CanWriteInto(folder);
        }

        void UnlockAll()
        {
            for (const std::string& folder : fFolders)
                Unlock(folder);
            fFolders.clear();
        }

        static bool CanWriteInto(const std::string& folder)
        {
            const std::string probe = folder + "/.probe";
            const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                return false;
            ::close(fd);
            ::unlink(probe.c_str());
            return true;
        }

    private:
        static void Unlock(const std::string& folder)
        {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd >= 0)
            {
                int flags = 0;
                if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0)
                {
                    flags &= ~FS_IMMUTABLE_FL;
                    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
                }
                ::close(fd);
            }
            ::chmod(folder.c_str(), 0755);
        }

        std::vector<std::string> fFolders;
    };
}
