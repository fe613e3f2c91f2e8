/*
 * Writes a WAV file into a temporary file beside the target and only then moves it under the
 * target's name. Open makes the temporary file with mkstemp and has libsndfile write through that
 * descriptor. Write adds frames, and Close finishes the header, sets the file mode, syncs and
 * closes. After Close the caller either calls Publish, which renames the file without replacing
 * anything, or calls Keep, which forgets the temporary name. Discard, which also runs from the
 * destructor, removes any temporary name still held.
 */
#include "engine/drivers/ExportFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileTransfer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace D2Urod
{
namespace
{
    bool Exists(const std::string& path)
    {
        struct stat status;
        // lstat rather than stat, so a symlink at the target counts as existing even when it
        // points nowhere.
        return ::lstat(path.c_str(), &status) == 0;
    }
}

ExportFile::~ExportFile()
{
    Discard();
}

ExportFile::OpenResult ExportFile::Open(const std::string& target, int sampleRate, int channels, int bitDepth)
{
    // Reopening an object first drops whatever the previous Open left behind.
    Discard();
    fTarget = target;
    fChannels = channels;

    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = sampleRate;
    info.channels = channels;
    if (bitDepth == 24)
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    else if (bitDepth == 16)
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    else
        return kBadFormat;
    if (!sf_format_check(&info))
        return kBadFormat;
    if (target.empty())
        return kCannotCreate;
    // This early check gives a clear result, and Publish checks again when it renames without
    // replacing.
    if (Exists(target))
        return kTargetExists;

    std::vector<char> name(target.begin(), target.end());
    const char suffix[] = ".exporting-XXXXXX";
    // sizeof suffix counts the NUL, so mkstemp gets a terminated template; "take.wav" becomes
    // "take.wav.exporting-" followed by six generated characters.
    name.insert(name.end(), suffix, suffix + sizeof suffix);   // with the terminating NUL
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return kCannotCreate;
    fDescriptor = fd;
    fTemporary = name.data();

    // SF_FALSE tells libsndfile not to close the descriptor, so Close and Discard close it
    // themselves.
    fHandle = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (fHandle == nullptr)
    {
        // Closes the descriptor and unlinks the temporary file made just above.
        Discard();
        return kCannotCreate;
    }
    return kOpened;
}

bool ExportFile::Write(const float* samples, long frames)
{
    if (fHandle == nullptr)
        return false;
    if (frames <= 0)
        return true;
    return sf_writef_float(fHandle, samples, frames) == frames;
}

bool ExportFile::Close()
{
    if (fDescriptor < 0)
        return false;
    bool closed = true;
    if (fHandle != nullptr)
    {
        // Writes the header with the final lengths.
        closed = sf_close(fHandle) == 0;
        fHandle = nullptr;
    }
    // Each system call sits before `&& closed`, so it still runs after an earlier step failed;
    // mkstemp creates the file private, and this gives it the ordinary new-file mode.
    closed = ::fchmod(fDescriptor, static_cast<mode_t>(Platform::NewFileMode())) == 0 && closed;
    closed = ::fsync(fDescriptor) == 0 && closed;
    closed = ::close(fDescriptor) == 0 && closed;
    fDescriptor = -1;
    return closed;
}

bool ExportFile::Publish()
{
    // Only a file that Close has finished can be published.
    if (fHandle != nullptr || fDescriptor >= 0 || fTemporary.empty())
        return false;
    if (Platform::RenameNoReplace(fTemporary, fTarget) == 0)
    {
        fTemporary.clear();
        return true;
    }
    return false;
}

void ExportFile::Keep()
{
    // Clearing the name keeps Discard and the destructor from unlinking the file; an open file is
    // left alone.
    if (fHandle == nullptr && fDescriptor < 0)
        fTemporary.clear();
}

void ExportFile::Discard()
{
    if (fHandle != nullptr)
    {
        sf_close(fHandle);
        fHandle = nullptr;
    }
    if (fDescriptor >= 0)
    {
        ::close(fDescriptor);
        fDescriptor = -1;
    }
    if (!fTemporary.empty())
    {
        ::unlink(fTemporary.c_str());
        fTemporary.clear();
    }
}
}
