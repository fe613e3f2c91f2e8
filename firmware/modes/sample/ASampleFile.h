#pragma once

#include "firmware/storage/AHardwareFile.h"

#include <string>

// The identity of an audio sample file: a file of the storage with the rules of sample
// files. A value, built from any file by copying its identity.
class ASampleFile : public AHardwareFile
{
public:
    ASampleFile() = default;
    ASampleFile(const AHardwareFile& file) : AHardwareFile(file) {}
    ASampleFile(const ASampleFile&) = default;
    ASampleFile& operator=(const ASampleFile&) = default;
    ~ASampleFile() override = default;

    // The extensions the sample loader reads, lower case, comma-separated.
    static std::string SupportedExtensions() { return "aif,aiff,wav,tnsd"; }
};
