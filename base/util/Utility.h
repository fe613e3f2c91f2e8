#pragma once

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// Small stateless helpers shared across the program.
namespace Utility
{
    // A parsed "1.2.3b45" version: whole numbers for major, minor and revision ("1.10.0" is
    // newer than "1.9.0"), the phase letter (d, a, b, f) and the build number.
    struct Version
    {
        unsigned major = 0;
        unsigned minor = 0;
        unsigned revision = 0;
        unsigned char phase = 0;
        unsigned short build = 0;
    };

    // 10 ^ (decibels / 20).
    float DecibelsToLinearGain(int decibels);
    // 20 * log10(gain); minus infinity for 0.
    float LinearGainToDecibels(double gain);
    // The playback-rate ratio of a pitch shift of s semitones: 2^(s/12).
    float SemitonesToLinearPitchRatio(float semitones);
    // bytes / (bits / 8) / channels; 0 when either divisor is 0.
    int BytesToSamples(int bytes, int channels, int bitsPerSample);
    bool IsNan(float value);
    // Truncates toward zero, held to int's range; 0 for NaN.
    int SaturatedInt(double value);
    // a + b held to int's range.
    int SaturatedSum(int a, long long b);
    // "h:m:s.ss"; "0:0:0.00" for a rate that is not positive.
    std::string SamplesToTime(int samples, int sampleRate);
    // "-12.5 dB", "+3 dB", "-inf." at or below -120 (and for NaN).
    std::string DBToString(float decibels, bool withUnit);

    // The program's version, in the "1.2.3b45" form.
    std::string VersionString();
    // Reads "<major>.<minor>.<revision><phase><build>" with numbers of any length; fields not
    // reached keep their values. True when more than one field was read.
    bool ParseVersionString(const std::string& text, Version& version);
    // Order of a phase letter, case-insensitive: d 0, a 1, b 2, f 3, anything else 4.
    unsigned char PhaseValue(char phase);
    // True when version text a is older than b.
    bool VersionLessThan(const std::string& a, const std::string& b);

    // Copies with each byte passed through tolower / toupper.
    std::string LowerCase(const std::string& text);
    std::string UpperCase(const std::string& text);
    // Replaces every occurrence of `find` in `subject`; the inserted text is never searched
    // again. An empty `find` changes nothing.
    void ReplaceAll(const std::string& find, const std::string& replacement, std::string& subject);
    // Replaces every character of `text` found in `set` by the first character of
    // `replacement`. A null or empty set or replacement changes nothing.
    std::string ReplaceChars(std::string text, const char* set, const char* replacement);

    // Deletes what it is given; for std::for_each over arrays of owned pointers.
    struct Delete
    {
        template <typename T>
        void operator()(T* object) const
        {
            delete object;
        }
    };

    namespace Detail
    {
        // True when the entry is a folder itself; symbolic links are never followed.
        inline bool IsDirectoryEntry(const std::string& folder, const dirent* entry)
        {
#ifdef _DIRENT_HAVE_D_TYPE
            if (entry->d_type != DT_UNKNOWN)
                return entry->d_type == DT_DIR;
#endif
            struct stat status {};
            const std::string path = folder + "/" + entry->d_name;
            return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        }
    }

    // Writes prefix + name of every entry of `folder`, "." and ".." included, in the order the
    // system returns them. Folders are entered while depth is not 0 (negative: the whole tree)
    // with depth - 1 and the prefix extended by "<name>/". A folder that cannot be read writes
    // nothing.
    template <typename OutputIterator>
    OutputIterator ReadDirectory(const std::string& folder, OutputIterator out, int depth, const std::string& prefix)
    {
        DIR* directory = opendir(folder.c_str());
        if (directory == nullptr)
            return out;
        while (const dirent* entry = readdir(directory))
        {
            const std::string name(entry->d_name);
            *out++ = prefix + name;
            if (depth != 0 && name != "." && name != ".." && Detail::IsDirectoryEntry(folder, entry))
                out = ReadDirectory(folder + "/" + name, out, depth - 1, prefix + name + "/");
        }
        closedir(directory);
        return out;
    }
}
