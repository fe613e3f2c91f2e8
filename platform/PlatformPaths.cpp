/*
 * Builds the program's file locations from the environment, the password database and the running
 * executable's own path. Preferences, settings and engine user paths derive from
 * PreferencesFolder. Factory data and the first default plug-in folder derive from ProgramFolder,
 * and volume folders from VolumesRoot. The program-folder and volume-root overrides share one
 * mutex. Each getter reads its override under the lock and computes the default when the override
 * is empty.
 */
#include "platform/PlatformPaths.h"

#include "platform/TandorVersion.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Platform
{
namespace
{
    std::mutex sProgramFolderMutex;
    std::string sProgramFolderOverride;
    std::string sVolumesRootOverride;

    std::string EnvironmentValue(const char* name)
    {
        const char* value = std::getenv(name);
        return value != nullptr ? std::string(value) : std::string();
    }

    std::string ParentFolder(const std::string& path)
    {
        const auto slash = path.find_last_of('/');
        if (slash == std::string::npos)
            return ".";
        if (slash == 0)
            return "/";
        return path.substr(0, slash);
    }
}

std::string HomeFolder()
{
    // An empty HOME counts as missing; without a password entry, "/tmp" is returned.
    std::string home = EnvironmentValue("HOME");
    if (!home.empty())
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/tmp";
}

std::string UserName()
{
    // The password database is asked first and USER second; "user" is returned when neither gives
    // a name.
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr)
        return entry->pw_name;
    std::string user = EnvironmentValue("USER");
    return user.empty() ? std::string("user") : user;
}

std::string PreferencesFolder()
{
    std::string config = EnvironmentValue("XDG_CONFIG_HOME");
    // A relative XDG path is invalid and ignored.
    if (config.empty() || config[0] != '/')
        config = HomeFolder() + "/.config";
    return config + "/tandor";
}

std::string SettingsDocumentPath(const std::string& prefix)
{
    // Example: with prefix "plugIn." and no XDG_CONFIG_HOME, this gives
    // "<home>/.config/tandor/plugIn.TandorSettings.xml".
    return PreferencesFolder() + "/" + prefix + "TandorSettings.xml";
}

std::string EngineUserPreferencesPath()
{
    return PreferencesFolder() + "/vozozuzu.conf";
}

std::string ProgramFolder()
{
    {
        // The lock covers only the override and is released before the readlink.
        std::lock_guard<std::mutex> lock(sProgramFolderMutex);
        if (!sProgramFolderOverride.empty())
            return sProgramFolderOverride;
    }
    char buffer[PATH_MAX];
    // readlink does not append a terminating zero, so the returned length is used to build the
    // string.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    // Without a readable link, the current folder "." is returned.
    if (length <= 0)
        return ".";
    return ParentFolder(std::string(buffer, static_cast<size_t>(length)));
}

void SetProgramFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(sProgramFolderMutex);
    sProgramFolderOverride = folder;
}

std::string FactoryDataFolder()
{
    // Example: a program in /opt/tandor/bin gives /opt/tandor/share/tandor/data.
    return ParentFolder(ProgramFolder()) + "/share/tandor/data";
}

std::string EngineDefaultPreferencesPath()
{
    return FactoryDataFolder() + "/vozozuzu.conf";
}

std::string DefaultUserStoreFolder()
{
    return HomeFolder() + "/Documents/Tandor";
}

std::string MountNoticeRoot()
{
    return "/media/" + UserName();
}

std::string VolumesRoot()
{
    {
        std::lock_guard<std::mutex> lock(sProgramFolderMutex);
        if (!sVolumesRootOverride.empty())
            return sVolumesRootOverride;
    }
    return MountNoticeRoot() + "/Tandor";
}

void SetVolumesRoot(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(sProgramFolderMutex);
    sVolumesRootOverride = folder;
}

std::string VolumeFolder(Volume volume)
{
    switch (volume)
    {
        case Volume::kCard1: return VolumesRoot() + "/card1";
        case Volume::kCard2: return VolumesRoot() + "/card2";
        case Volume::kUsb: return VolumesRoot() + "/usb";
    }
    // This is reached only for a value outside the three enumerators.
    return VolumesRoot();
}

std::vector<std::string> SplitSearchPath(const std::string& path)
{
    std::vector<std::string> folders;
    std::string::size_type start = 0;
    // The <= lets a final piece after the last colon be read, and empty pieces are dropped.
    // Example: "a::b:" gives {"a", "b"}, and "" gives none.
    while (start <= path.size())
    {
        auto end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            folders.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::vector<std::string> LadspaPathFolders()
{
    return SplitSearchPath(EnvironmentValue("LADSPA_PATH"));
}

std::vector<std::string> DefaultLadspaFolders()
{
    return {
        ParentFolder(ProgramFolder()) + "/lib/tandor/ladspa",
        "/usr/lib/ladspa",
        "/usr/local/lib/ladspa",
        HomeFolder() + "/.ladspa",
    };
}

const char* VersionString()
{
    return TANDOR_VERSION_STRING;
}

DiskSpace DiskSpaceAt(const std::string& path)
{
    DiskSpace space;
    struct statvfs info {};
    if (path.empty() || statvfs(path.c_str(), &info) != 0)
        return space;
    // f_frsize is the unit of the block counts; f_bsize is used where a system reports it as zero.
    // Example: 1000 available blocks of 4096 bytes give 4096000 bytes.
    const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    space.ok = true;
    space.total = static_cast<std::uint64_t>(info.f_blocks) * unit;
    space.available = static_cast<std::uint64_t>(info.f_bavail) * unit;
    return space;
}
}
