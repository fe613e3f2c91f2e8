#pragma once

#include "base/files/AHardwareFile.h"

#include <algorithm>
#include <cctype>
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

    // Whether the file's extension, lower-cased and not empty, is one of the supported
    // extensions (whole extensions compared: "if" is not "aif").
    static bool CanLoad(const AHardwareFile& file)
    {
        std::string extension = file.GetFileExtension();
        if (extension.empty())
            return false;
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::string list = "," + SupportedExtensions() + ",";
        return list.find("," + extension + ",") != std::string::npos;
    }
};
