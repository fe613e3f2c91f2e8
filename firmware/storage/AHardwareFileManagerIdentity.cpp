// The file manager's identity files ("fsid.xml"): read, parsed and written without the
// manager's registry, so that a reader of identity text needs nothing of the firmware.

#include "firmware/storage/AHardwareFileManager.h"

#include "base/xml/XmlFile.h"
#include "base/files/StorePaths.h"
#include "platform/RegularFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <iostream>

namespace
{
    const char* const kIdentityElement = "FilesystemIdentity";
    const char* const kIdElement = "FilesystemId";
    const char* const kNameElement = "FilesystemName";
    // Identity files are a few lines; a larger file on a volume is no identity.
    const size_t kMaxIdentityFileSize = 64 * 1024;

    // The identity in the text; `wellFormed` tells whether the text parsed as XML at all.
    AFilesystem ParseIdentity(const char* data, size_t size, bool& wellFormed, std::string& error)
    {
        AFilesystem filesystem;
        TiXmlDocument document;
        wellFormed = false;
        if (size > kMaxIdentityFileSize)
        {
            error = "larger than an identity file";
            return filesystem;
        }
        if (!XmlFile::Parse(data, size, document, error))
            return filesystem;
        wellFormed = true;
        if (TiXmlElement* identity = document.FirstChildElement(kIdentityElement))
            *identity >> filesystem;
        else
            error = std::string("no ") + kIdentityElement + " element";
        return filesystem;
    }

    bool IsBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    // A character a scanned value may hold: printable ASCII but markup and quotes.
    bool IsPlain(char c, bool spaces)
    {
        if (c == ' ')
            return spaces;
        return c > ' ' && c < 0x7F && c != '<' && c != '>' && c != '&' && c != '"' && c != '\'';
    }

    // The trimmed text between the first "<tag>" and the end tag after it, when it is 1 to
    // kMaxScannedLength plain characters; empty otherwise. Looks no further than that length
    // (and some white space) past the start tag.
    std::string ScanElementText(const std::string& text, const std::string& tag, bool spaces)
    {
        const std::string open = "<" + tag + ">";
        const std::string close = "</" + tag + ">";
        const std::string::size_type start = text.find(open);
        if (start == std::string::npos)
            return std::string();
        const std::string::size_type from = start + open.size();
        const std::string window = text.substr(from, AHardwareFileManager::kMaxScannedLength + 64 + close.size());
        const std::string::size_type end = window.find(close);
        if (end == std::string::npos)
            return std::string();
        std::string::size_type first = 0;
        std::string::size_type last = end;
        while (first < last && IsBlank(window[first]))
            ++first;
        while (last > first && IsBlank(window[last - 1]))
            --last;
        if (last == first || last - first > AHardwareFileManager::kMaxScannedLength)
            return std::string();
        const std::string value = window.substr(first, last - first);
        for (const char c : value)
        {
            if (!IsPlain(c, spaces))
                return std::string();
        }
        return value;
    }
}

AFilesystem AHardwareFileManager::ParseFilesystemId(const char* data, size_t size)
{
    bool wellFormed = false;
    std::string error;
    return ParseIdentity(data, size, wellFormed, error);
}

AFilesystem AHardwareFileManager::ScanFilesystemId(const char* data, size_t size)
{
    const std::string text(data, std::min(size, kMaxIdentityFileSize));
    const std::string id = ScanElementText(text, kIdElement, false);
    // The identifier that stands for no store names none, however legible.
    if (id.empty() || id == AFilesystem::kInvalidFilesystemId)
        return AFilesystem();
    return AFilesystem(id, ScanElementText(text, kNameElement, true), AFilesystem::MountInfo(), "");
}

AFilesystem AHardwareFileManager::ReadFilesystemId(const std::string& mountPath, const std::string& deviceId,
                                                   IdentityRead* read) const
{
    // Read in place: a volume is never written when it appears. The older name is read when
    // the current one is absent; either must be a small regular file inside the volume.
    std::string path = mountPath + "/" + kIdFileName;
    if (!StorePaths::PathExists(path))
        path = mountPath + "/" + kOldIdFileName;
    AFilesystem filesystem;
    std::string data;
    std::string error;
    IdentityRead found;
    if (Platform::ReadRegularFile(path, mountPath, kMaxIdentityFileSize, data, error))
    {
        found.fPath = path;
        bool wellFormed = false;
        filesystem = ParseIdentity(data.data(), data.size(), wellFormed, error);
        if (filesystem.GetId() == AFilesystem::kInvalidFilesystemId)
        {
            found.fDamaged = true;
            found.fError = error;
            // Text cut short or garbled may still name its store: references into it resolve.
            if (!wellFormed)
                filesystem = ScanFilesystemId(data.data(), data.size());
        }
    }
    if (read != nullptr)
        *read = found;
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
