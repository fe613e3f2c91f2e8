// The file manager's names and places that need no manager: the store identifiers, the
// standard folders, where the factory data, the user store and the volumes are, and the
// comparisons of stores and files. File readers take these without the firmware.

#include "firmware/storage/AHardwareFileManager.h"

#include "base/files/ADirectory.h"
#include "platform/PlatformPaths.h"

namespace FileLocations
{
    // Folder names carry slashes on both sides, so they join a store root to a file name without
    // adding separators.
    const char* const kDrumkitDirectory = "/drumkits/";
    const char* const kInstrumentDirectory = "/instruments/";
    const char* const kEffectDirectory = "/effects/";
    const char* const kPatternDirectory = "/patterns/";
    const char* const kSongDirectory = "/songs/";
    const char* const kSampleDirectory = "/samples/";
    // Exports go to the same folder as samples: both constants are "/samples/".
    const char* const kExportDirectory = "/samples/";
    const char* const kTempDirectory = "/temp/";
}

namespace
{
    // Trims the last path part: "/a/b" gives "/a", "/a" gives "/", and "/a/b/" gives "/a/b"; a
    // path with no slash gives an empty string.
    std::string ParentFolder(const std::string& path)
    {
        const std::string::size_type slash = path.rfind('/');
        if (slash == std::string::npos)
            return std::string();
        return slash == 0 ? std::string("/") : path.substr(0, slash);
    }
}

const char* const AHardwareFileManager::kApplicationDataFilesystemId = "5371E862-6854-4DE4-8D52-CA5B288FAA91";
const char* const AHardwareFileManager::kWritableFilesystemId = "e41c265f-4c7b-48dd-9c7a-4ee3f545403e";
// WriteFilesystemId writes only kIdFileName; the dotted kOldIdFileName is read only when no
// kIdFileName exists on the volume.
const char* const AHardwareFileManager::kIdFileName = "fsid.xml";
const char* const AHardwareFileManager::kOldIdFileName = ".fsid.xml";

bool AHardwareFileManager::IsFactoryFilesystem(const AFilesystem& filesystem)
{
    return AFileStore::IsFactoryFilesystem(filesystem);
}

bool AHardwareFileManager::IsStandardDirectory(const std::string& folder)
{
    return AFileStore::IsStandardDirectory(folder);
}

std::string AHardwareFileManager::DefaultUserDataPath()
{
    return ADirectory::UserDirectory() + "/Documents/Tandor";
}

// The folder that holds the read-only root, so a root of "/x/factory" gives "/x";
// WriteFilesystemId refuses any mount path at or below it.
std::string AHardwareFileManager::GetFactoryDataLocation()
{
    return ParentFolder(ReadOnlyFilesystemRoot());
}

std::string AHardwareFileManager::ReadOnlyFilesystemRoot()
{
    return Platform::FactoryDataFolder();
}

std::string AHardwareFileManager::CardOneMountPoint()
{
    return Platform::VolumeFolder(Platform::Volume::kCard1);
}

std::string AHardwareFileManager::CardTwoMountPoint()
{
    return Platform::VolumeFolder(Platform::Volume::kCard2);
}

std::string AHardwareFileManager::UsbMountPoint()
{
    return Platform::VolumeFolder(Platform::Volume::kUsb);
}

std::string AHardwareFileManager::SamplePathForFilesystem(const AFilesystem& filesystem) { return filesystem.SamplePath(); }
std::string AHardwareFileManager::SongPathForFilesystem(const AFilesystem& filesystem) { return filesystem.SongPath(); }
std::string AHardwareFileManager::SkinPathForFilesystem(const AFilesystem& filesystem) { return filesystem.SkinPath(); }
std::string AHardwareFileManager::PatternPathForFilesystem(const AFilesystem& filesystem) { return filesystem.PatternPath(); }
std::string AHardwareFileManager::KitPathForFilesystem(const AFilesystem& filesystem) { return filesystem.KitPath(); }
std::string AHardwareFileManager::InstrumentPathForFilesystem(const AFilesystem& filesystem) { return filesystem.InstrumentPath(); }

// Lets a store be compared directly with a mount path string, using AFilesystem's IsMountedAt
// predicate.
bool operator==(const AFilesystem& filesystem, const std::string& mountPath)
{
    return AFilesystem::IsMountedAt(mountPath)(filesystem);
}

// A comparator for sorting files that defers entirely to AHardwareFile's operator<.
bool AHardwareFileManager::OrderFilesByFileName(const AHardwareFile& a, const AHardwareFile& b)
{
    return a < b;
}
