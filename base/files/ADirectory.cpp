/*
 * Wraps a folder path: checks that it exists, creates one level of folder, and lists its entries.
 * The home and preferences folders are forwarded to the platform. FileList fills the fFileList
 * member. FileListBegin re-reads that member, while FileListEnd returns it as last read, so take
 * both ends only after calling FileListBegin.
 */
#include "base/files/ADirectory.h"

#include "base/util/Utility.h"
#include "platform/PlatformPaths.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/types.h>

ADirectory::ADirectory(const std::string& path)
    : fPath(path)
{
}

ADirectory::~ADirectory() = default;

bool ADirectory::Exists() const
{
    std::ifstream stream(fPath.c_str());
    const bool open = stream.is_open();
    stream.close();
    return open;
}

bool ADirectory::MakeDirectory(const std::string& path)
{
    if (mkdir(path.c_str(), 0775) == 0)
        return true;
    // errno is saved before the text is built and then restored, so perror reports the mkdir
    // failure.
    const int error = errno;
    const std::string text = "ADirectory: Error (" + std::to_string(error) + ") Failed to create " + path;
    errno = error;
    std::perror(text.c_str());
    return false;
}

bool ADirectory::Make(const std::string& text)
{
    return MakeDirectory(fPath + text);
}

std::string ADirectory::AppDirectory()
{
    return Platform::HomeFolder();
}

std::string ADirectory::UserDirectory()
{
    return AppDirectory();
}

std::string ADirectory::PreferencesDirectory()
{
    return Platform::PreferencesFolder();
}

ADirectory::FileInfoList& ADirectory::FileList()
{
    std::vector<std::string> names;
    Utility::ReadDirectory(fPath, std::back_inserter(names), 0, std::string());
    // Each name becomes one AFileInfo, and the new list replaces the previous one.
    fFileList = FileInfoList(names.begin(), names.end());
    return fFileList;
}

ADirectory::FileInfoList::iterator ADirectory::FileListBegin()
{
    return FileList().begin();
}

ADirectory::FileInfoList::const_iterator ADirectory::FileListEnd() const
{
    return fFileList.end();
}

void ADirectory::SetFilter(const std::string& filter)
{
    fFilter = filter;
}
