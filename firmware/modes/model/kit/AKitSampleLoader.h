#pragma once

#include "base/files/AHardwareFile.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace D2Urod
{
    class Sample;
}

// Loads the sample of one kit layer from its file reference, for the kit readers and for
// lazy loading. A sample that cannot be had leaves the pad silent: the reason goes to
// standard error as one line naming the kit, the note and the file, and the kit loads on.
class AKitSampleLoader
{
public:
    // Whether a relative path read from a kit file stays inside its store: not empty, not
    // absolute, no ".." component, no NUL.
    static bool PathStaysInStore(const std::string& relativePath);

    // Whether the reference may be loaded at all: a sample kind the loader reads, a path that
    // stays in its store. A refused path is reported (`kitName` and `note` name it).
    static bool Acceptable(const AHardwareFile& file, const std::string& kitName, int note);

    // The loaded sample, or an empty pointer (reported) when the store is not mounted or the
    // file cannot be read. Call only for acceptable references.
    static boost::shared_ptr<D2Urod::Sample> Load(const AHardwareFile& file, const std::string& kitName, int note);

    // Writes one note line to standard error.
    static void Report(const std::string& kitName, int note, const AHardwareFile& file, const std::string& reason);
};
