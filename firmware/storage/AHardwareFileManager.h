#pragma once

#include "firmware/storage/AFilesystem.h"

#include <mutex>
#include <set>
#include <string>

// The registry of the stores the program reads and writes: the read-only factory store and
// the writable user store. Least form: registry lookups and the user store only; the settings
// document, volume stores, packs and file lists join it later.
//
// The manager made last is the one file references ask (Current).
class AHardwareFileManager
{
public:
    static const char* const kApplicationDataFilesystemId;
    static const char* const kWritableFilesystemId;

    // Registers the factory store (Platform::FactoryDataFolder) and becomes the current manager.
    AHardwareFileManager();
    ~AHardwareFileManager();
    AHardwareFileManager(const AHardwareFileManager&) = delete;
    AHardwareFileManager& operator=(const AHardwareFileManager&) = delete;

    // The manager file references ask; null when none exists.
    static AHardwareFileManager* Current();

    // The factory store, built from the platform's factory folder.
    AFilesystem GetApplicationDataFilesystem() const;
    // The user store at the path last given to SetUserDataPath.
    AFilesystem GetUserFilesystem() const;
    // Moves the user store to the folder, creating it and its standard folders when missing.
    void SetUserDataPath(std::string path);

    // The registered store with that identifier (name), else the factory store.
    AFilesystem FilesystemWithId(const std::string& id) const;
    AFilesystem FilesystemNamed(const std::string& name) const;
    // Whether a store with the same identifier is registered.
    bool FilesystemIsMounted(const AFilesystem& filesystem) const;
    // Copies the registry into the set.
    void GetAllFilesystems(std::set<AFilesystem>& filesystems) const;

    // Whether the store lies in the factory data location (the factory store and its packs).
    static bool IsFactoryFilesystem(const AFilesystem& filesystem);

private:
    mutable std::mutex fLock;
    std::set<AFilesystem> fFilesystems;
    std::string fUserDataPath;
};
