#pragma once

#include <memory>
#include <ostream>
#include <string>

class AImage;
class TiXmlNode;
namespace tinyxml2
{
    class XMLNode;
}

// The record of one storage root: which store it is (its identifier, the only field that
// comparisons look at), how the LCD names it (name, short name, location icon) and where it is
// mounted. A copyable value; copies never share their icon. Used by one thread at a time: the
// icon is built on first use, also through a const reference.
class AFilesystem
{
public:
    // Where a store is mounted.
    struct MountInfo
    {
        MountInfo() = default;
        MountInfo(const std::string& mountPath, const std::string& deviceId, bool mounted, bool secondFlag)
            : fMountPath(mountPath), fDeviceId(deviceId), fMounted(mounted), fSecondFlag(secondFlag)
        {
        }

        std::string fMountPath;  // absolute path of the store's root folder, no trailing "/"
        std::string fDeviceId;   // empty for every store of this system
        bool fMounted = false;
        bool fSecondFlag = false;
    };

    // True for a store mounted exactly at the path.
    class IsMountedAt
    {
    public:
        explicit IsMountedAt(const std::string& path) : fPath(path) {}
        bool operator()(const AFilesystem& filesystem) const;

    private:
        std::string fPath;
    };

    // True for a store mounted at the path or inside it, comparing whole path components
    // ("/media/u/Tandor" holds ".../Tandor/card1", not ".../Tandor2"). False for every store
    // when the path is empty.
    class IsMountedBelow
    {
    public:
        explicit IsMountedBelow(const std::string& path) : fPath(path) {}
        bool operator()(const AFilesystem& filesystem) const;

    private:
        std::string fPath;
    };

    // The invalid identifier, empty texts, default mount info, no icon.
    AFilesystem();
    // Identifier, name and icon path; the icon is built at once.
    AFilesystem(const std::string& id, const std::string& name, const std::string& imagePath);
    // Identifier, name, mount info and icon path; the icon is built when first asked for.
    AFilesystem(const std::string& id, const std::string& name, const MountInfo& mountInfo, const std::string& imagePath);
    AFilesystem(const AFilesystem& other);
    // Copies the texts, then the mount info (which drops this record's icon); the other's icon
    // is not copied.
    AFilesystem& operator=(const AFilesystem& other);
    virtual ~AFilesystem();

    const std::string& GetId() const { return fId; }
    const std::string& GetName() const { return fName; }
    const std::string& GetShortName() const { return fShortName; }
    const std::string& GetLocationImagePath() const { return fLocationImagePath; }
    // The mount path.
    const std::string& GetMountInfo() const { return fMountInfo.fMountPath; }
    const MountInfo& GetMountRecord() const { return fMountInfo; }

    // The icon stays as it was built.
    void SetName(const std::string& name) { fName = name; }
    void SetShortName(const std::string& shortName) { fShortName = shortName; }
    // Copies the mount info and drops the icon.
    void SetMountInfo(const MountInfo& mountInfo);

    // The icon, built when missing; null is a valid answer (the invalid store, or an icon file
    // on a store without a mount path).
    const AImage* LocationImage() const;
    // Builds the icon when missing: the built-in image named like the store when the icon
    // path is empty, else the picture file at the icon path inside the store. An icon path
    // that would leave the store, or a file that cannot be decoded, gives an icon without a
    // picture.
    void InitializeLocationImage() const;
    void DeleteLocationImage();

    // Folders of the store: the mount path and "/samples", "/songs", "/skins", "/patterns",
    // "/drumkits" or "/instruments".
    std::string SamplePath() const;
    std::string SongPath() const;
    std::string SkinPath() const;
    std::string PatternPath() const;
    std::string KitPath() const;
    std::string InstrumentPath() const;

    // Stands for "no filesystem".
    static const AFilesystem kInvalidFilesystem;
    static const char* const kInvalidFilesystemId;

private:
    std::string fId;
    std::string fName;
    std::string fShortName;
    std::string fLocationImagePath;
    // Made by the firmware's LCD side (AFilesystemLocationImage.cpp); shared so this class
    // needs no image type to be destroyed.
    mutable std::shared_ptr<AImage> fLocationImage;
    MountInfo fMountInfo;
};

// Identifiers compared exactly (case matters).
bool operator==(const AFilesystem& a, const AFilesystem& b);
bool operator!=(const AFilesystem& a, const AFilesystem& b);
// Identifiers compared as byte strings.
bool operator<(const AFilesystem& a, const AFilesystem& b);
// Writes the mount path.
std::ostream& operator<<(std::ostream& stream, const AFilesystem& filesystem);

// The identity elements of a store inside a node: "FilesystemId", "FilesystemName", then
// "ShortName" and "Icon" when not empty. The mount info is never written.
TiXmlNode& operator<<(TiXmlNode& node, const AFilesystem& filesystem);
// Reads those four elements (missing ones read as empty texts) into the record, which ends
// with a default mount info and no icon.
TiXmlNode& operator>>(TiXmlNode& node, AFilesystem& filesystem);
const tinyxml2::XMLNode& operator>>(const tinyxml2::XMLNode& node, AFilesystem& filesystem);
