#pragma once

#include "base/files/AFileInfo.h"

#include <string>
#include <vector>

// A folder of the desktop file system, reached by its plain path: existence, creation with
// a fixed mode, listing, and where the home and preferences folders are.
class ADirectory
{
public:
    typedef std::vector<AFileInfo> FileInfoList;

    explicit ADirectory(const std::string& path);
    ~ADirectory();

    // True when the path opens for reading (a readable folder or file).
    bool Exists() const;

    // Creates that one folder with mode 0775 (parents are not created). On failure writes
    // "ADirectory: Error (<errno>) Failed to create <path>: <reason>" to standard error.
    static bool MakeDirectory(const std::string& path);
    // MakeDirectory(path + text), a plain concatenation.
    bool Make(const std::string& text);

    // The user's home folder.
    static std::string AppDirectory();
    static std::string UserDirectory();
    // The folder holding the settings document.
    static std::string PreferencesDirectory();

    // Re-reads the folder, "." and ".." included, in the system's order.
    FileInfoList& FileList();
    // Re-reads the folder and returns the start of the new list.
    FileInfoList::iterator FileListBegin();
    // The end of the list as last read.
    FileInfoList::const_iterator FileListEnd() const;

    // Kept, but listings are never filtered.
    void SetFilter(const std::string& filter);

private:
    std::string fFilter;
    std::string fPath;
    FileInfoList fFileList;
};
