// The file manager's identity files ("fsid.xml"): read, parsed and written without the
// manager's registry, so that a reader of identity text needs nothing of the firmware.

#include "firmware/storage/AHardwareFileManager.h"

#include "base/xml/XmlFile.h"
#include "base/files/StorePaths.h"
#include "platform/RegularFile.h"

#include <tinyxml.h>

#include <iostream>

namespace
{
    const char* const kIdentityElement = "FilesystemIdentity";
    // Identity files are a few lines; a larger file on a volume is no identity.
    const size_t kMaxIdentityFileSize = 64 * 1024;
}


AFilesystem AHardwareFileManager::ParseFilesystemId(const char* data, size_t size)
{
    AFilesystem filesystem;
    TiXmlDocument document;
    std::string error;
    if (size > kMaxIdentityFileSize || !XmlFile::Parse(data, size, document, error))
        return filesystem;
    if (TiXmlElement* identity = document.FirstChildElement(kIdentityElement))
        *identity >> filesystem;
    return filesystem;
}

AFilesystem AHardwareFileManager::ReadFilesystemId(const std::string& mountPath, const std::string& deviceId) const
{
    // Read in place: a volume is never written when it appears. The older name is read when
    // the current one is absent; either must be a small regular file inside the volume.
    std::string path = mountPath + "/" + kIdFileName;
    if (!StorePaths::PathExists(path))
        path = mountPath + "/" + kOldIdFileName;
    AFilesystem filesystem;
    std::string data;
    std::string error;
    if (Platform::ReadRegularFile(path, mountPath, kMaxIdentityFileSize, data, error))
        filesystem = ParseFilesystemId(data.data(), data.size());
    filesystem.SetMountInfo(AFilesystem::MountInfo(mountPath, deviceId, true, false));
    return filesystem;
}

bool AHardwareFileManager::WriteFilesystemId(const AFilesystem& filesystem, const std::string& mountPath) const
{
    if (StorePaths::IsSameOrBelow(mountPath, GetFactoryDataLocation()))
        return false;
    TiXmlDocument document;
    TiXmlElement identity(kIdentityElement);
    identity << filesystem;
    document.InsertEndChild(identity);
    std::string error;
    if (XmlFile::Save(mountPath + "/" + kIdFileName, document, error))
        return true;
    std::cerr << "AHardwareFileManager: " << error << std::endl;
    return false;
}
