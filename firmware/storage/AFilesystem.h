#pragma once

#include <ostream>
#include <string>

// The record of one storage root: which store it is (its identifier, the only field that
// comparisons look at), how the LCD names it and where it is mounted. A copyable value.
class AFilesystem
{
public:
    // Where a store is mounted.
    struct MountInfo
    {
        std::string fMountPath;  // absolute path of the store's root folder
        std::string fDeviceId;   // empty for every store of this system
        bool fMounted = false;
        bool fSecondFlag = false;
    };

    // The invalid identifier, empty texts, default mount info.
    AFilesystem();
    AFilesystem(const std::string& id, const std::string& name, const MountInfo& mountInfo, const std::string& imagePath);
    AFilesystem(const AFilesystem&) = default;
    AFilesystem& operator=(const AFilesystem&) = default;
    virtual ~AFilesystem();

    const std::string& GetId() const { return fId; }
    const std::string& GetName() const { return fName; }
    const std::string& GetShortName() const { return fShortName; }
    const std::string& GetLocationImagePath() const { return fLocationImagePath; }
    // The mount path.
    const std::string& GetMountInfo() const { return fMountInfo.fMountPath; }

    void SetName(const std::string& name) { fName = name; }
    void SetShortName(const std::string& shortName) { fShortName = shortName; }
    void SetMountInfo(const MountInfo& mountInfo) { fMountInfo = mountInfo; }

    // Stands for "no filesystem".
    static const AFilesystem kInvalidFilesystem;

private:
    std::string fId;
    std::string fName;
    std::string fShortName;
    std::string fLocationImagePath;
    MountInfo fMountInfo;
};

// Identifiers compared exactly (case matters).
bool operator==(const AFilesystem& a, const AFilesystem& b);
bool operator!=(const AFilesystem& a, const AFilesystem& b);
// Identifiers compared as byte strings.
bool operator<(const AFilesystem& a, const AFilesystem& b);
// Writes the mount path.
std::ostream& operator<<(std::ostream& stream, const AFilesystem& filesystem);
