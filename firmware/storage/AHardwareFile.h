#pragma once

#include "firmware/storage/AFilesystem.h"

#include <ostream>
#include <string>

// One file of the virtual storage: a store plus a path relative to the store's mount path.
// A value: it names a file whether or not the file exists.
class AHardwareFile
{
public:
    static const char kPathDelimiter = '/';

    // Empty path on the invalid filesystem.
    AHardwareFile();
    // Normalises the path: "\\" becomes "/", one leading and one trailing "/" go, "//" collapse.
    AHardwareFile(const std::string& relativePath, const AFilesystem& filesystem);
    AHardwareFile(const AHardwareFile&) = default;
    AHardwareFile& operator=(const AHardwareFile&) = default;
    virtual ~AHardwareFile();

    const AFilesystem& GetFilesystem() const { return fFilesystem; }
    const std::string& GetRelativePath() const { return fRelativePath; }
    // The store's mount path, "/", the relative path.
    std::string GetAbsolutePath() const;

private:
    std::string fRelativePath;
    AFilesystem fFilesystem;
};

// Same store, and relative paths equal ignoring ASCII letter case.
bool operator==(const AHardwareFile& a, const AHardwareFile& b);
bool operator!=(const AHardwareFile& a, const AHardwareFile& b);
// " AHardwareFile: ", the relative path, " ", the store's name.
std::ostream& operator<<(std::ostream& stream, const AHardwareFile& file);
