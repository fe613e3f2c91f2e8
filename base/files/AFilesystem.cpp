/*
 * Implements the store record: its constructors, copies that never carry the icon over,
 * comparisons by identifier alone, the store's folder paths, and XML for the identity elements.
 * The LCD side's icon builder is held in an atomic function pointer set by
 * InstallFilesystemImageBuilder, and only the three-text constructor calls it.
 */
#include "base/files/AFilesystem.h"
#include "base/files/AFilesystemImageHook.h"

#include "base/xml/LocalFileMng.h"
#include "base/files/StorePaths.h"

#include <atomic>

#include <tinyxml.h>
#include <tinyxml2.h>

namespace
{
    const char* const kFilesystemId = "FilesystemId";
    const char* const kFilesystemName = "FilesystemName";
    const char* const kShortName = "ShortName";
    const char* const kIconNodeName = "Icon";

    // Missing elements read as empty texts. The four-argument constructor leaves the icon unbuilt,
    // and the short name, which no constructor takes, is set afterwards.
    template <class Node>
    AFilesystem Read(const Node* node)
    {
        using D2Urod::LocalFileMng;
        const std::string id = LocalFileMng::readXmlString(node, kFilesystemId, "");
        const std::string name = LocalFileMng::readXmlString(node, kFilesystemName, "");
        const std::string shortName = LocalFileMng::readXmlString(node, kShortName, "");
        const std::string icon = LocalFileMng::readXmlString(node, kIconNodeName, "");
        AFilesystem filesystem(id, name, AFilesystem::MountInfo(), icon);
        filesystem.SetShortName(shortName);
        return filesystem;
    }
}

namespace
{
    // Null until the LCD side installs its builder.
    std::atomic<AFilesystemImageBuilder> gImageBuilder{nullptr};
}

void InstallFilesystemImageBuilder(AFilesystemImageBuilder builder)
{
    gImageBuilder.store(builder);
}

const char* const AFilesystem::kInvalidFilesystemId = "7f86706b-fb8e-4b47-aba0-7648193f22b7";
const AFilesystem AFilesystem::kInvalidFilesystem;

bool AFilesystem::IsMountedAt::operator()(const AFilesystem& filesystem) const
{
    return filesystem.GetMountInfo() == fPath;
}

bool AFilesystem::IsMountedBelow::operator()(const AFilesystem& filesystem) const
{
    // The empty check comes first, so an empty path matches no store.
    return !fPath.empty() && StorePaths::IsSameOrBelow(filesystem.GetMountInfo(), fPath);
}

AFilesystem::AFilesystem() : fId(kInvalidFilesystemId)
{
}

AFilesystem::AFilesystem(const std::string& id, const std::string& name, const std::string& imagePath)
    : fId(id), fName(name), fLocationImagePath(imagePath)
{
    // With no builder installed, the icon waits for the first LocationImage call.
    if (const AFilesystemImageBuilder build = gImageBuilder.load())
        build(*this);
}

AFilesystem::AFilesystem(const std::string& id, const std::string& name, const MountInfo& mountInfo,
                         const std::string& imagePath)
    : fId(id), fName(name), fLocationImagePath(imagePath)
{
    SetMountInfo(mountInfo);
}

// Starts from the default record so that the assignment finds valid members.
AFilesystem::AFilesystem(const AFilesystem& other) : AFilesystem()
{
    *this = other;
}

AFilesystem& AFilesystem::operator=(const AFilesystem& other)
{
    // Skipping self-assignment keeps the icon, which SetMountInfo would otherwise drop.
    if (this == &other)
        return *this;
    fId = other.fId;
    fName = other.fName;
    fShortName = other.fShortName;
    fLocationImagePath = other.fLocationImagePath;
    // Done last because it drops this record's icon, which is rebuilt from the copied texts on
    // demand.
    SetMountInfo(other.fMountInfo);
    return *this;
}

AFilesystem::~AFilesystem() = default;

void AFilesystem::SetMountInfo(const MountInfo& mountInfo)
{
    fMountInfo = mountInfo;
    // The icon may be a file inside the mount, so new mount info discards it.
    DeleteLocationImage();
}

void AFilesystem::DeleteLocationImage()
{
    fLocationImage.reset();
}

std::string AFilesystem::SamplePath() const { return GetMountInfo() + "/samples"; }
std::string AFilesystem::SongPath() const { return GetMountInfo() + "/songs"; }
std::string AFilesystem::SkinPath() const { return GetMountInfo() + "/skins"; }
std::string AFilesystem::PatternPath() const { return GetMountInfo() + "/patterns"; }
std::string AFilesystem::KitPath() const { return GetMountInfo() + "/drumkits"; }
std::string AFilesystem::InstrumentPath() const { return GetMountInfo() + "/instruments"; }

bool operator==(const AFilesystem& a, const AFilesystem& b)
{
    // Only identifiers count: two records with the same identifier but different names or mounts
    // are equal.
    return a.GetId() == b.GetId();
}

bool operator!=(const AFilesystem& a, const AFilesystem& b)
{
    return !(a == b);
}

bool operator<(const AFilesystem& a, const AFilesystem& b)
{
    // Matches operator==, so a std::set<AFilesystem> keeps one record per identifier.
    return a.GetId() < b.GetId();
}

std::ostream& operator<<(std::ostream& stream, const AFilesystem& filesystem)
{
    return stream << filesystem.GetMountInfo();
}

TiXmlNode& operator<<(TiXmlNode& node, const AFilesystem& filesystem)
{
    using D2Urod::LocalFileMng;
    LocalFileMng::writeXmlString(&node, kFilesystemId, filesystem.GetId());
    LocalFileMng::writeXmlString(&node, kFilesystemName, filesystem.GetName());
    // Empty optional texts are left out, and they read back as empty texts.
    if (!filesystem.GetShortName().empty())
        LocalFileMng::writeXmlString(&node, kShortName, filesystem.GetShortName());
    if (!filesystem.GetLocationImagePath().empty())
        LocalFileMng::writeXmlString(&node, kIconNodeName, filesystem.GetLocationImagePath());
    return node;
}

TiXmlNode& operator>>(TiXmlNode& node, AFilesystem& filesystem)
{
    // Replaces the whole record, so its mount info and icon are dropped.
    filesystem = Read(&node);
    return node;
}

const tinyxml2::XMLNode& operator>>(const tinyxml2::XMLNode& node, AFilesystem& filesystem)
{
    filesystem = Read(&node);
    return node;
}
