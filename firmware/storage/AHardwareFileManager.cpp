#include "firmware/storage/AHardwareFileManager.h"

#include "platform/PlatformPaths.h"

#include <atomic>
#include <filesystem>

namespace
{
    std::atomic<AHardwareFileManager*> sCurrent{nullptr};

    const char* const kStandardFolders[] = {"drumkits", "instruments", "temp", "effects", "patterns", "songs",
                                            "samples"};

    AFilesystem MakeStore(const char* id, const char* name, const std::string& mountPath)
    {
        AFilesystem::MountInfo mount;
        mount.fMountPath = mountPath;
        mount.fMounted = true;
        return AFilesystem(id, name, mount, std::string());
    }

    // Whether `path` is `folder` or lies inside it, compared by whole components.
    bool PathWithin(const std::string& path, const std::string& folder)
    {
        if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
            return false;
        return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
    }
}

const char* const AHardwareFileManager::kApplicationDataFilesystemId = "5371E862-6854-4DE4-8D52-CA5B288FAA91";
const char* const AHardwareFileManager::kWritableFilesystemId = "e41c265f-4c7b-48dd-9c7a-4ee3f545403e";

AHardwareFileManager::AHardwareFileManager()
{
    fFilesystems.insert(GetApplicationDataFilesystem());
    sCurrent.store(this);
}

AHardwareFileManager::~AHardwareFileManager()
{
    AHardwareFileManager* self = this;
    sCurrent.compare_exchange_strong(self, nullptr);
}

AHardwareFileManager* AHardwareFileManager::Current()
{
    return sCurrent.load();
}

AFilesystem AHardwareFileManager::GetApplicationDataFilesystem() const
{
    return MakeStore(kApplicationDataFilesystemId, "Factory", Platform::FactoryDataFolder());
}

AFilesystem AHardwareFileManager::GetUserFilesystem() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return MakeStore(kWritableFilesystemId, "User", fUserDataPath);
}

void AHardwareFileManager::SetUserDataPath(std::string path)
{
    std::error_code error;
    for (const char* folder : kStandardFolders)
        std::filesystem::create_directories(path + "/" + folder, error);
    const AFilesystem user = MakeStore(kWritableFilesystemId, "User", path);
    std::lock_guard<std::mutex> lock(fLock);
    fUserDataPath = path;
    fFilesystems.erase(user);
    fFilesystems.insert(user);
}

AFilesystem AHardwareFileManager::FilesystemWithId(const std::string& id) const
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        for (const AFilesystem& filesystem : fFilesystems)
            if (filesystem.GetId() == id)
                return filesystem;
    }
    return GetApplicationDataFilesystem();
}

AFilesystem AHardwareFileManager::FilesystemNamed(const std::string& name) const
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        for (const AFilesystem& filesystem : fFilesystems)
            if (filesystem.GetName() == name)
                return filesystem;
    }
    return GetApplicationDataFilesystem();
}

bool AHardwareFileManager::FilesystemIsMounted(const AFilesystem& filesystem) const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fFilesystems.count(filesystem) != 0;
}

void AHardwareFileManager::GetAllFilesystems(std::set<AFilesystem>& filesystems) const
{
    std::lock_guard<std::mutex> lock(fLock);
    filesystems = fFilesystems;
}

bool AHardwareFileManager::IsFactoryFilesystem(const AFilesystem& filesystem)
{
    if (filesystem == AFilesystem::kInvalidFilesystem)
        return false;
    const std::string data = Platform::FactoryDataFolder();
    const std::string location = data.substr(0, data.find_last_of('/'));
    return PathWithin(filesystem.GetMountInfo(), location);
}
