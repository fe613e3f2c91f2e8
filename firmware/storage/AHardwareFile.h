#pragma once

#include "firmware/storage/AFilesystem.h"

#include <ostream>
#include <string>

class TiXmlNode;
namespace tinyxml2
{
    class XMLNode;
}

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
    // The file at that path on the registered store of that name (the factory store when
    // no registered store bears the name).
    AHardwareFile(const std::string& relativePath, const std::string& filesystemName);
    AHardwareFile(const AHardwareFile&) = default;
    AHardwareFile& operator=(const AHardwareFile&) = default;
    virtual ~AHardwareFile();

    const AFilesystem& GetFilesystem() const { return fFilesystem; }
    const std::string& GetRelativePath() const { return fRelativePath; }
    // The store's mount path, "/", the relative path.
    std::string GetAbsolutePath() const;

    // The last component of the relative path, extension included.
    std::string GetFileName() const;
    // The file name without the text from its last "." on.
    std::string GetFileBaseName() const;
    // The text after the last "." of the file name; empty when the name has no ".", begins
    // with its last "." or ends with it.
    std::string GetFileExtension() const;
    // The relative path becomes directory, "/", base name, ".", extension.
    void SetFileExtension(const std::string& extension);

    // Whether the file's store is registered with the file manager.
    bool IsPresent() const;
    // Store registered, path not empty and the file opens for reading.
    bool Exists() const;
    // Deletes the file when it exists; throws AFileException ("Could not delete file " and the
    // absolute path) when it is still there afterwards.
    void DeleteOnDisk() const;

private:
    std::string fRelativePath;
    AFilesystem fFilesystem;
};

// Same store, and relative paths equal ignoring ASCII letter case.
bool operator==(const AHardwareFile& a, const AHardwareFile& b);
bool operator!=(const AHardwareFile& a, const AHardwareFile& b);
// " AHardwareFile: ", the relative path, " ", the store's name.
std::ostream& operator<<(std::ostream& stream, const AHardwareFile& file);

// The XML reference of a file: a "Filesystem" element with the store's identity, then a
// "FilePath" element with the relative path. Reading resolves the store by its identifier
// among the registered stores (the factory store when none has it).
TiXmlNode& operator<<(TiXmlNode& node, const AHardwareFile& file);
TiXmlNode& operator>>(TiXmlNode& node, AHardwareFile& file);
const tinyxml2::XMLNode& operator>>(const tinyxml2::XMLNode& node, AHardwareFile& file);
