#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the program keeps and finds its files on this system. All folder names are
// absolute and carry no trailing slash.
namespace Platform
{
    // The user's home folder: $HOME, or the password database when HOME is unset.
    std::string HomeFolder();

    // Login name of the user, used for the removable-volume roots.
    std::string UserName();

    // $XDG_CONFIG_HOME/tandor, or ~/.config/tandor.
    std::string PreferencesFolder();

    // The settings document; `prefix` is put before the file name ("plugIn." in plug-in mode).
    std::string SettingsDocumentPath(const std::string& prefix = std::string());

    // The engine's user preferences file.
    std::string EngineUserPreferencesPath();

    // Folder holding the running program.
    std::string ProgramFolder();

    // Lets tests and embedders say where the program lives; an empty path restores the default.
    void SetProgramFolder(const std::string& folder);

    // The read-only factory store: <program dir>/../share/tandor/data.
    std::string FactoryDataFolder();

    // The engine's default preferences file in the factory data.
    std::string EngineDefaultPreferencesPath();

    // The default user store: ~/Documents/Tandor.
    std::string DefaultUserStoreFolder();

    // The removable volumes the device knows.
    enum class Volume { kCard1, kCard2, kUsb };

    // Root under which the removable volumes are mounted: /media/<user>/Tandor.
    std::string VolumesRoot();

    // Lets tests say where the removable volumes are; an empty path restores the default.
    void SetVolumesRoot(const std::string& folder);

    // Mount point of one removable volume.
    std::string VolumeFolder(Volume volume);

    // Folder under which new mounts are reported: /media/<user>.
    std::string MountNoticeRoot();

    // Plug-in folders searched when LADSPA_PATH is not set, in order.
    std::vector<std::string> DefaultLadspaFolders();

    // The folders named by LADSPA_PATH, in order, empty entries skipped. Empty when unset.
    std::vector<std::string> LadspaPathFolders();

    // Splits a colon-separated search path, skipping empty entries.
    std::vector<std::string> SplitSearchPath(const std::string& path);

    // The program's version in the "1.2.3b45" form.
    const char* VersionString();

    struct DiskSpace
    {
        bool ok = false;          // false when the path could not be asked
        std::uint64_t total = 0;  // bytes
        std::uint64_t available = 0;  // bytes free to an unprivileged user
    };

    // Size and free space of the file system holding `path` (statvfs).
    DiskSpace DiskSpaceAt(const std::string& path);
}
