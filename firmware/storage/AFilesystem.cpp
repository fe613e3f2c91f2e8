/*
 * Builds the store record and its comparisons: equality and ordering look only at the identifier,
 * so a std::set of stores keeps one entry per identifier whatever the names or mount paths, and
 * streaming writes the mount path.
 */
#include "firmware/storage/AFilesystem.h"

namespace
{
    const char* const kInvalidFilesystemId = "7f86706b-fb8e-4b47-aba0-7648193f22b7";
}

const AFilesystem AFilesystem::kInvalidFilesystem;

// A default-built store carries the invalid identifier, so it compares equal to
// kInvalidFilesystem.
AFilesystem::AFilesystem() : fId(kInvalidFilesystemId)
{
}

AFilesystem::AFilesystem(const std::string& id, const std::string& name, const MountInfo& mountInfo,
                         const std::string& imagePath)
    : fId(id), fName(name), fLocationImagePath(imagePath), fMountInfo(mountInfo)
{
}

AFilesystem::~AFilesystem() = default;

bool operator==(const AFilesystem& a, const AFilesystem& b)
{
    return a.GetId() == b.GetId();
}

bool operator!=(const AFilesystem& a, const AFilesystem& b)
{
    return !(a == b);
}

bool operator<(const AFilesystem& a, const AFilesystem& b)
{
    return a.GetId() < b.GetId();
}

std::ostream& operator<<(std::ostream& stream, const AFilesystem& filesystem)
{
    return stream << filesystem.GetMountInfo();
}
