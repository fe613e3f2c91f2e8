#pragma once

#include <functional>
#include <string>

namespace Platform
{
    // Writes a file so that the target is either its old self or the whole new content: the
    // writer fills a temporary file beside the target (same folder, mode 0644), which is
    // flushed to disk and renamed over the target only when everything was written. On any
    // failure the temporary file is removed, the target is untouched, false is returned and
    // `error` says why.
    //
    // `write` gets the temporary file's descriptor and returns false when it could not write.
    bool WriteFileAtomically(const std::string& path, const std::function<bool(int fd)>& write,
                             std::string& error);
    // The same for a block of bytes.
    bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string& error);
    // Writes all of `size` bytes to `fd`, retrying short writes and interruptions.
    bool WriteAll(int fd, const void* data, size_t size);
}
