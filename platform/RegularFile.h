#pragma once

#include <cstddef>
#include <string>

namespace Platform
{
    // Opens a file for reading only when it is a regular file, and never blocks doing so: the
    // path is checked before the open, the open itself does not wait (a FIFO, device or socket
    // is refused, not waited on) and the opened file is checked again. With a `root`, the file's
    // real path (every symbolic link resolved, taken from the open file itself) must lie inside
    // the real path of `root`; where that cannot be learnt, a final symbolic link is not
    // followed and the resolved path of the name is checked instead.
    //
    // Returns a blocking, close-on-exec descriptor the caller closes; -1 with `error` set
    // otherwise. Any thread.
    int OpenRegularFile(const std::string& path, const std::string& root, std::string& error);

    // Reads a whole regular file opened as above into `data`; false with `error` set (and `data`
    // empty) when it cannot be opened, cannot be read or holds more than `maxSize` bytes.
    bool ReadRegularFile(const std::string& path, const std::string& root, size_t maxSize, std::string& data,
                         std::string& error);

    // True when the real path of `path` lies inside the real path of `root`; false when either
    // cannot be resolved.
    bool ResolvesInside(const std::string& path, const std::string& root);

    // The text of the system's error number, with the wording the program shows for the
    // common failures of a save ("No space left on the device").
    std::string ErrorText(int error);
}
