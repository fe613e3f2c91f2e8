/*
 * Moves and copies files without overwriting an existing target, and moves damaged files aside
 * under numbered names. RenameNoReplace is the one step that publishes a name without replacing.
 * CopyFileNoReplace uses it to give a finished, verified copy its final name, and KeepAsBad uses
 * it to try each backup name in turn. MoveFileNoReplace falls back to CopyFileNoReplace when a
 * rename crosses file systems. RenameNoReplace returns errors as errno numbers; the other
 * functions build messages with ErrorText.
 */
#include "platform/FileTransfer.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
namespace
{
    std::string Reason(int error)
    {
        return ErrorText(error);
    }

    // lstat counts a dangling symbolic link as existing, so such a link is never replaced.
    bool Exists(const std::string& path)
    {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0;
    }

    // True when both names reach the same device and inode; stat follows links here.
    bool SameFile(const std::string& a, const std::string& b)
    {
        struct stat first {};
        struct stat second {};
        return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
               first.st_ino == second.st_ino;
    }

    // Copies in 64 KiB blocks until end of file; an interrupted read is retried, and any other
    // read or write error returns false with errno set.
    bool CopyContent(int in, int out)
    {
        std::vector<char> buffer(1 << 16);
        for (;;)
        {
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (got == 0)
                return true;
            if (!WriteAll(out, buffer.data(), static_cast<size_t>(got)))
                return false;
        }
    }
}

int RenameNoReplace(const std::string& from, const std::string& to)
{
    // A hard link where the file system has them, else a rename that refuses to replace, else
    // (where neither is supported) a checked rename.
    if (::link(from.c_str(), to.c_str()) == 0)
    {
        ::unlink(from.c_str());
        // The link gave the file its second name; removing the first completes the move.
        SyncFolder(FolderOf(to));
        return 0;
    }
    // link refuses an existing target with EEXIST, so nothing has changed and the source is kept.
    if (errno == EEXIST)
        return EEXIST;
    int result = 0;
    // This is reached when link failed for another reason, such as a file system without hard
    // links.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
    {
        result = errno;
        // These codes mean the system lacks RENAME_NOREPLACE; an existence test is then made
        // before a plain rename.
        if (result == EINVAL || result == ENOSYS || result == ENOTSUP)
            result = Exists(to) ? EEXIST : (std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno);
    }
    if (result == 0)
    {
        SyncFolder(FolderOf(to));
        // When the name moved between folders, both folders' entries changed, so both are flushed.
        if (FolderOf(from) != FolderOf(to))
            SyncFolder(FolderOf(from));
    }
    return result;
}

std::string KeepAsBad(const std::string& path)
{
    for (int number = 1; number <= 1000; ++number)
    {
        const std::string backup = path + ".bad" + (number == 1 ? std::string() : "-" + std::to_string(number));
        const int result = RenameNoReplace(path, backup);
        if (result == 0)
            return backup;
        if (result != EEXIST)
            break;
    }
    return std::string();
}

bool CopyFileNoReplace(const std::string& source, const std::string& target, std::string& error)
{
    // This early check only gives a clear message; RenameNoReplace at the end still refuses a
    // target created meanwhile.
    if (Exists(target))
    {
        error = target + " already exists";
        return false;
    }
    // Regular files only, opened without waiting (a FIFO would block the copy forever).
    const int in = OpenRegularFile(source, std::string(), error);
    if (in < 0)
        return false;
    struct stat status {};
    if (::fstat(in, &status) != 0)
    {
        error = "cannot read " + source + ": " + Reason(errno);
        ::close(in);
        return false;
    }

    // The template is target + ".copying-XXXXXX"; sizeof the suffix includes its terminating zero,
    // so the buffer is a C string mkstemp can fill in place.
    std::vector<char> name(target.begin(), target.end());
    const char suffix[] = ".copying-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    // mkstemp creates the file exclusively with owner-only permissions; the source's mode is
    // applied after the copy.
    const int out = ::mkstemp(name.data());
    if (out < 0)
    {
        error = "cannot create a file beside " + target + ": " + Reason(errno);
        ::close(in);
        return false;
    }
    const std::string temporary(name.data());

    bool ok = CopyContent(in, out);
    int failure = errno;
    struct stat written {};
    // The owner-write bit is added so the owner can change or remove a copy of a read-only source;
    // fsync puts the bytes on disk before the name is given.
    if (ok && (::fchmod(out, (status.st_mode & 0777) | S_IWUSR) != 0 || ::fsync(out) != 0))
    {
        ok = false;
        failure = errno;
    }
    // Example: a source of 1000 bytes whose copy reports 998 is refused with EIO.
    if (ok && (::fstat(out, &written) != 0 || written.st_size != status.st_size))
    {
        ok = false;
        failure = EIO;
    }
    if (::close(out) != 0 && ok)
    {
        ok = false;
        failure = errno;
    }
    ::close(in);
    if (ok)
    {
        // The copy gets its name only now, fully written, so the target name never shows a partial
        // copy.
        failure = RenameNoReplace(temporary, target);
        ok = failure == 0;
    }
    if (!ok)
    {
        ::unlink(temporary.c_str());
        // EEXIST from the rename means another file took the target meanwhile.
        error = failure == EEXIST ? target + " already exists"
                                  : "cannot copy " + source + " to " + target + ": " + Reason(failure);
        return false;
    }
    return true;
}

bool MoveFileNoReplace(const std::string& source, const std::string& target, std::string& error)
{
    if (!Exists(source))
    {
        error = source + " does not exist";
        return false;
    }
    if (Exists(target))
    {
        // The same file under another spelling: a case-only rename on a case-insensitive volume.
        if (SameFile(source, target) && source != target)
        {
            // A plain rename is used here, since the no-replace forms would refuse the existing
            // target that is the source itself.
            if (std::rename(source.c_str(), target.c_str()) == 0)
            {
                SyncFolder(FolderOf(target));
                return true;
            }
            error = "cannot rename " + source + " to " + target + ": " + Reason(errno);
            return false;
        }
        error = target + " already exists";
        return false;
    }

    int failure = 0;
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    {
        SyncFolder(FolderOf(target));
        if (FolderOf(source) != FolderOf(target))
            SyncFolder(FolderOf(source));
        return true;
    }
    failure = errno;
    // The same fallback as in RenameNoReplace, for systems without RENAME_NOREPLACE.
    if (failure == EINVAL || failure == ENOSYS || failure == ENOTSUP)
    {
        // No such rename here: a checked one on the same file system.
        if (Exists(target))
            failure = EEXIST;
        else if (std::rename(source.c_str(), target.c_str()) == 0)
        {
            SyncFolder(FolderOf(target));
            return true;
        }
        else
            failure = errno;
    }
    if (failure == EEXIST)
    {
        error = target + " already exists";
        return false;
    }
    // EXDEV is the only failure that leads to copying; any other is reported as it is.
    if (failure != EXDEV)
    {
        error = "cannot move " + source + " to " + target + ": " + Reason(failure);
        return false;
    }

    // Another file system: copy, verified, then delete the source.
    if (!CopyFileNoReplace(source, target, error))
        return false;
    // The source is deleted only after the copy was verified and named; if that fails, the message
    // says both files exist.
    if (::unlink(source.c_str()) != 0)
    {
        error = "copied " + source + " to " + target + " but could not delete the original: " + Reason(errno);
        return false;
    }
    return true;
}
}
