/*
 * Turns a Sound into a 24-bit PCM WAV file at kSampleRate. It first creates the folders on the
 * path. It then rounds and clamps every sample into an interleaved integer buffer. Finally, inside
 * the callback of Platform::WriteFileAtomically, it hands that buffer to libsndfile. Failures come
 * back through `error`, with libsndfile's own message added when it gave one.
 */
#include "data/generator/WaveWriter.h"

#include "platform/AtomicFile.h"

#include <sndfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace WaveWriter
{
    namespace
    {
        // The largest 24-bit value, 2^23 − 1; clamping to plus or minus this keeps the range
        // symmetric, so −8388608 is never written.
        constexpr double kFullScale = 8388607.0;

        bool MakeFolders(const std::string& path, std::string& error)
        {
            // The search starts at index 1 so the leading '/' of an absolute path does not yield
            // an empty folder name, and the part after the last slash is taken as the file and not
            // created; for "out/samples/x.wav" this makes "out", then "out/samples".
            for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
            {
                const std::string folder = path.substr(0, slash);
                // A folder that already exists is not an error, so repeated runs into the same
                // output folder succeed.
                if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
                {
                    error = "cannot create " + folder + ": " + std::strerror(errno);
                    return false;
                }
            }
            return true;
        }
    }

    bool Write(const std::string& path, const Sound& sound, std::string& error)
    {
        if (!MakeFolders(path, error))
            return false;
        const int channels = sound.Channels();
        const std::size_t frames = sound.Frames();
        // 24-bit values, left-aligned in 32-bit integers as libsndfile takes them.
        std::vector<int> interleaved(frames * static_cast<std::size_t>(channels));
        for (std::size_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
            {
                // Rounded before the shift, so 0.5 becomes round(4194303.5) = 4194304, then
                // 1073741824 after times 256; 1.2 clamps to 8388607, giving 2147483392.
                const double scaled = std::clamp(std::round(sound.Channel(c)[i] * kFullScale), -kFullScale, kFullScale);
                interleaved[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                    static_cast<int>(static_cast<std::int32_t>(scaled) * 256);
            }

        std::string sndError;
        const bool written = Platform::WriteFileAtomically(
            path,
            [&](int fd) {
                SF_INFO info;
                std::memset(&info, 0, sizeof info);
                info.samplerate = static_cast<int>(kSampleRate);
                info.channels = channels;
                info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
                // With SF_FALSE, sf_close leaves the descriptor open for the atomic writer that
                // handed it in.
                SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
                if (file == nullptr)
                {
                    // With no handle, sf_strerror(nullptr) reports why the open failed.
                    sndError = sf_strerror(nullptr);
                    return false;
                }
                const bool ok = sf_writef_int(file, interleaved.data(), static_cast<sf_count_t>(frames))
                    == static_cast<sf_count_t>(frames);
                if (!ok)
                    sndError = sf_strerror(file);
                // The file is closed even after a short write; the callback succeeds only if both
                // the write and the close did.
                return sf_close(file) == 0 && ok;
            },
            error);
        // The message is added only when the libsndfile step set one, so other failures keep just
        // the error from WriteFileAtomically.
        if (!written && !sndError.empty())
            error += " (" + sndError + ")";
        return written;
    }
}
