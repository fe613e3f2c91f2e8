#pragma once

#include <sndfile.h>

#include <string>

namespace D2Urod
{
    // A WAV file being written by an export or a recording. The samples go into a temporary
    // file beside the target, published under the target's name once closed, never over an
    // existing file. Whatever is neither published nor kept is removed when the object goes.
    class ExportFile
    {
    public:
        enum OpenResult
        {
            kOpened,
            kTargetExists,    // a file of that name is there already
            kBadFormat,       // bit depth other than 16 or 24, or a format libsndfile refuses
            kCannotCreate     // no temporary file could be made in the target's folder
        };

        ExportFile() = default;
        // Discards a file that is still open or not published.
        ~ExportFile();

        ExportFile(const ExportFile&) = delete;
        ExportFile& operator=(const ExportFile&) = delete;

        // Starts a WAV file of interleaved frames: 16- or 24-bit PCM, 1 or 2 channels.
        OpenResult Open(const std::string& target, int sampleRate, int channels, int bitDepth);
        bool IsOpen() const { return fHandle != nullptr; }

        // Writes `frames` interleaved frames of samples in -1 … +1; false on a short write.
        bool Write(const float* samples, long frames);

        // Closes the temporary file and flushes it to disk; false when that failed.
        bool Close();
        // Moves the closed temporary file to the target's name unless a file of that name
        // appeared meanwhile; false when it could not (the temporary file is still there:
        // Keep or Discard it).
        bool Publish();
        // Leaves the closed temporary file on disk under its temporary name for good.
        void Keep();
        // Removes the temporary file (closing it first).
        void Discard();

        const std::string& Target() const { return fTarget; }
        const std::string& TemporaryName() const { return fTemporary; }

    private:
        std::string fTarget;
        std::string fTemporary;
        int fDescriptor = -1;
        SNDFILE* fHandle = nullptr;
        int fChannels = 0;
    };
}
