#pragma once

#include <functional>
#include <string>

namespace Platform
{
    // Writes a file so that the target is either its old self or the whole new content: the
    // writer fills a temporary file beside the target (same folder, named "<target>.saving-"
    // and six characters), which is flushed to disk and renamed over the target only when
    // everything was written; the folder is then flushed too, so the new name survives a crash
    // or a pulled volume. The new file keeps the mode of the file it replaces; a new file gets
    // the mode the user's umask gives. On any failure the temporary file is removed, the target
    // is untouched, false is returned and `error` says why ("No space left on the device").
    //
    // `write` gets the temporary file's descriptor and returns false when it could not write
    // (leaving errno set).
    bool WriteFileAtomically(const std::string& path, const std::function<bool(int fd)>& write,
                             std::string& error);
    // The same for a block of bytes.
    bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string& error);
    // Writes all of `size` bytes to `fd`, retrying short writes and interruptions.
    bool WriteAll(int fd, const void* data, size_t size);

    // The suffix of the temporary files above, before its six varying characters.
    extern const char* const kSavingSuffix;
    // A temporary file that has not changed for this long (seconds) is left over from a save
    // that was cut short; a younger one may belong to a save of another running copy of the
    // program.
    constexpr long kStaleTemporaryAge = 60;
    // Removes the temporary files a save of `path` left behind when the program was stopped
    // half-way ("<path>.saving-XXXXXX", regular files only, unchanged for `minimumAge`
    // seconds; never one a save of this process is writing). Returns how many went.
    int RemoveStaleTemporaries(const std::string& path, long minimumAge);
    // True when the path names such a temporary file; `target` then gets the file it was
    // saving ("a/b.tnpt" for "a/b.tnpt.saving-Q3x9Zk").
    bool IsSavingTemporary(const std::string& path, std::string& target);
    // Removes one temporary file of an interrupted save, as above, when it has not changed for
    // `minimumAge` seconds (another program may be saving through it). True when it went.
    bool RemoveStaleTemporary(const std::string& path, long minimumAge);

    // The permissions a new file gets: 0666 narrowed by the process's umask (read without
    // changing it); 0644 when the system does not say.
    unsigned NewFileMode();

    // Flushes a folder's entries to disk (after a rename that published a file into it).
    // False when the folder cannot be opened or flushed.
    bool SyncFolder(const std::string& folder);
    // The folder part of a path ("." for a bare name, "/" for a file at the root).
    std::string FolderOf(const std::string& path);
}
