/*
 * Connects the desktop shell to the firmware singleton, the engine facade and the desktop settings
 * through static calls. Initialize must come first; it installs the panel keyboard and loads the
 * settings. CleanUp comes last and removes the keyboard. Several methods first ask a firmware
 * singleton (system settings, hardware file manager). When that singleton is null they fall back
 * to local data: a mutex-guarded master volume, and stores built from platform folders and scanned
 * with std::filesystem.
 */
#include "desktop/shell/app/AFirmwareLink.h"

#include "desktop/shell/app/ADesktopSettings.h"
#include "desktop/shell/panel/APanelKeyboard.h"
#include "engine/core/facade/CoreLevels.h"
#include "engine/core/facade/CorePluginMode.h"
#include "engine/core/facade/CoreTransport.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/core/framework/AModeController.h"
#include "base/util/Utility.h"
#include "firmware/modes/effects/AEffectsModeController.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <mutex>
#include <system_error>

namespace
{
    // The master volume while there is no system settings object (before start-up, tests).
    struct PanelSettings
    {
        // Guards fMasterVolume, which can be read and set from different threads.
        std::mutex fLock;
        float fMasterVolume = 1.0f;
    };

    PanelSettings& Settings()
    {
        // Created on first use.
        static PanelSettings settings;
        return settings;
    }

    // The keyboard the firmware's modes ask, from start-up to clean-up.
    std::unique_ptr<APanelKeyboard> gKeyboard;

    // Splits on ';' or ',' and lower-cases each piece. For "png;JPG,,wav" the appended ';' flushes
    // the last piece, giving png, jpg, wav; the empty piece between the commas is skipped. An
    // empty list gives no extensions.
    std::vector<std::string> SplitExtensions(const std::string& list)
    {
        std::vector<std::string> out;
        std::string current;
        for (char c : list + ";")
        {
            if (c == ';' || c == ',')
            {
                if (!current.empty())
                    out.push_back(Utility::LowerCase(current));
                current.clear();
            }
            else
            {
                current += c;
            }
        }
        return out;
    }

    // A store whose mount path is the given folder, marked mounted.
    AFilesystem Store(const std::string& id, const std::string& name, const std::string& folder)
    {
        AFilesystem::MountInfo info;
        info.fMountPath = folder;
        info.fMounted = true;
        return AFilesystem(id, name, info, std::string());
    }

    // The error_code overload makes a missing or unreadable path return false instead of throwing.
    bool IsFolder(const std::string& path)
    {
        std::error_code error;
        return std::filesystem::is_directory(path, error);
    }
}

bool AFirmwareLink::Initialize()
{
    Core::DisablePluginMode();
    // The keyboard is created once; later calls keep it. It is given to the modes before the
    // firmware initializes.
    if (gKeyboard == nullptr)
    {
        gKeyboard = std::make_unique<APanelKeyboard>();
        AModeController::SetHostKeyboard(gKeyboard.get());
    }
    const bool initialized = AFirmware::getInstance()->Initialize();
    // Settings load after firmware start-up, because Load needs the installed file manager. The
    // result returned is the firmware's alone.
    ADesktopSettings::Instance().Load();
    return initialized;
}

void AFirmwareLink::StartInitialMode()
{
    AFirmware::getInstance()->StartInitialMode();
}

std::vector<std::string> AFirmwareLink::InitializationErrors()
{
    return AFirmware::getInstance()->GetInitializationErrors();
}

void AFirmwareLink::Shutdown()
{
    AFirmware* firmware = AFirmware::getInstance();
    if (!firmware->IsInitialized() || !firmware->EventThreadRunning())
    {
        // Nothing to wind down: the firmware never came up (or has stopped), so no mode can
        // answer; the program quits at once instead of waiting for an event thread.
        juce::JUCEApplicationBase::quit();
        return;
    }
    // The event thread is running, so the firmware's own shutdown path winds the modes down.
    firmware->Shutdown(false, 1);
}

void AFirmwareLink::CleanUp()
{
    AFirmware::getInstance()->CleanUp();
    // The modes drop their pointer before the keyboard it points to is destroyed.
    AModeController::SetHostKeyboard(nullptr);
    gKeyboard.reset();
}

int AFirmwareLink::Mode()
{
    return static_cast<int>(AFirmware::getInstance()->Mode());
}

bool AFirmwareLink::Editing()
{
    return AFirmware::getInstance()->Editing();
}

bool AFirmwareLink::TopmostControllerEditing()
{
    return AFirmware::getInstance()->TopmostControllerEditing();
}

bool AFirmwareLink::ModeIsActive(int majorMode)
{
    return AFirmware::getInstance()->ModeIsActive(static_cast<AModeController::MajorMode>(majorMode));
}

juce::Image* AFirmwareLink::LockFrameBuffer()
{
    return AFirmware::getInstance()->LockFrameBuffer();
}

void AFirmwareLink::UpdateFrameBuffer()
{
    AFirmware::getInstance()->UpdateFrameBuffer();
}

void AFirmwareLink::UnlockFrameBuffer()
{
    AFirmware::getInstance()->UnlockFrameBuffer();
}

bool AFirmwareLink::HasSystemSettings()
{
    // Always true; MasterVolume and SetMasterVolume cover the case of no system settings object.
    return true;
}

float AFirmwareLink::MasterVolume()
{
    // The firmware's settings, when present, take priority over the local value.
    if (const ASystemSettings* settings = AFirmware::SystemSettingsSingleton())
        return settings->MasterVolume();
    const std::lock_guard<std::mutex> lock(Settings().fLock);
    return Settings().fMasterVolume;
}

void AFirmwareLink::SetMasterVolume(float gain)
{
    if (ASystemSettings* settings = AFirmware::SystemSettingsSingleton())
    {
        settings->SetMasterVolume(gain);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(Settings().fLock);
        Settings().fMasterVolume = gain;
    }
    // The local path also posts a MasterVolume event carrying the gain on the heap to the
    // firmware.
    AFirmware::getInstance()->AddEvent(AFirmwareEvent(FirmwareEventType::MasterVolume, new float(gain), 0, nullptr, kNoModifiers));
}

void AFirmwareLink::PlazmMode(std::string& pack, std::string& mode)
{
    ADesktopSettings::Instance().PlazmMode(pack, mode);
}

void AFirmwareLink::SetPlazmMode(const std::string& pack, const std::string& mode)
{
    ADesktopSettings::Instance().SetPlazmMode(pack, mode);
}

bool AFirmwareLink::ShouldIgnoreVersion(const std::string& version)
{
    return ADesktopSettings::Instance().ShouldIgnoreVersion(version);
}

void AFirmwareLink::AddVersionToIgnore(const std::string& version)
{
    ADesktopSettings::Instance().AddVersionToIgnore(version);
}

bool AFirmwareLink::IsPlugInMode()
{
    // Without system settings the engine facade answers.
    if (const ASystemSettings* settings = AFirmware::SystemSettingsSingleton())
        return settings->IsPlugInMode();
    return Core::IsPluginMode();
}

bool AFirmwareLink::UpdateCheckEnabled()
{
    const char* off = std::getenv("TANDOR_NO_UPDATE_CHECK");
    // Unset, empty or exactly "0" leaves checking to the settings; any other value, such as "1" or
    // "yes", switches it off. Both the environment and the settings must allow the check.
    const bool switchedOffHere = off != nullptr && *off != '\0' && std::string(off) != "0";
    return !switchedOffHere && ADesktopSettings::Instance().CheckForUpdates();
}

std::vector<AFilesystem> AFirmwareLink::AllFilesystems()
{
    // With a file manager, its registered filesystems are returned in the set's order.
    if (const AHardwareFileManager* files = AFirmware::HardwareFileManagerSingleton())
    {
        std::set<AFilesystem> registered;
        files->GetAllFilesystems(registered);
        return std::vector<AFilesystem>(registered.begin(), registered.end());
    }
    std::vector<AFilesystem> stores;
    // Fallback: Factory and User always; the two cards and USB only when their folder exists.
    stores.push_back(Store("Factory", "Factory", Platform::FactoryDataFolder()));
    stores.push_back(Store("User", "User", Platform::DefaultUserStoreFolder()));
    const struct
    {
        Platform::Volume volume;
        const char* name;
    } volumes[] = {{Platform::Volume::kCard1, "Card 1"}, {Platform::Volume::kCard2, "Card 2"}, {Platform::Volume::kUsb, "USB"}};
    for (const auto& v : volumes)
        if (IsFolder(Platform::VolumeFolder(v.volume)))
            stores.push_back(Store(v.name, v.name, Platform::VolumeFolder(v.volume)));
    // Sorted with AFilesystem's own ordering, matching the set order of the file-manager path.
    std::sort(stores.begin(), stores.end());
    return stores;
}

AHardwareFile AFirmwareLink::ConvertPathToAHardwareFile(const std::string& absolutePath)
{
    if (const AHardwareFileManager* files = AFirmware::HardwareFileManagerSingleton())
        return files->ConvertPathToAHardwareFile(absolutePath);
    // The first store whose mount path is a prefix of the path wins; the rest of the path becomes
    // the relative path.
    for (const AFilesystem& store : AllFilesystems())
    {
        const std::string& root = store.GetMountInfo();
        if (root.empty() || absolutePath.compare(0, root.size(), root) != 0)
            continue;
        // Example: root "/data/User" matches "/data/User/a.wav", giving "/a.wav", but not
        // "/data/UserOld/a.wav", where the next character is 'O'. The root path itself gives an
        // empty relative path.
        if (absolutePath.size() > root.size() && absolutePath[root.size()] != '/')
            continue; // a longer folder name that only begins like the store's
        return AHardwareFile(absolutePath.substr(root.size()), store);
    }
    // No store matched: a default AHardwareFile.
    return AHardwareFile();
}

std::vector<AHardwareFile> AFirmwareLink::FilesInAllStores(const std::string& folder, const std::string& extensions)
{
    namespace fs = std::filesystem;
    std::vector<AHardwareFile> files;
    if (const AHardwareFileManager* manager = AFirmware::HardwareFileManagerSingleton())
    {
        auto out = std::back_inserter(files);
        // With a file manager, the search is left entirely to it.
        manager->IterateAllFilesystems(out, folder, extensions);
        return files;
    }
    const std::vector<std::string> wanted = SplitExtensions(extensions);
    for (const AFilesystem& store : AllFilesystems())
    {
        const fs::path root = store.GetMountInfo() + folder;
        std::error_code error;
        // Stores without this folder are skipped.
        if (!fs::is_directory(root, error))
            continue;
        // Symbolic links to folders are not followed, so link loops end.
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
        // Any iteration error ends the walk of that store; files already found are kept.
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error))
        {
            if (!it->is_regular_file(error))
                continue;
            std::string extension = it->path().extension().string();
            // Names without an extension, or ending in a lone dot, are skipped.
            if (extension.size() < 2)
                continue;
            // Lower-cased, so "A.PNG" matches the wanted "png". An empty wanted list admits every
            // extension.
            extension = Utility::LowerCase(extension.substr(1));
            if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), extension) == wanted.end())
                continue;
            // generic_string uses '/'. With store "/m/User", folder "/skins" and file
            // "/m/User/skins/dark/A.PNG", the result is "/skins/dark/A.PNG".
            const std::string relative = fs::relative(it->path(), root, error).generic_string();
            files.push_back(AHardwareFile(folder + "/" + relative, store));
        }
    }
    return files;
}

// The levels the audio thread's cycle last stored, through the engine facade.
float AFirmwareLink::PeakL()
{
    return Core::GetPeakValueL();
}

float AFirmwareLink::PeakR()
{
    return Core::GetPeakValueR();
}

float AFirmwareLink::RmsL()
{
    return Core::GetRmsL();
}

float AFirmwareLink::RmsR()
{
    return Core::GetRmsR();
}

bool AFirmwareLink::EngineIsPlaying()
{
    return Core::Playing();
}

bool AFirmwareLink::IsBusEnabled(const char* busName)
{
    // A null name is reported as disabled without asking the effects mode.
    return busName != nullptr && AEffectsModeController::IsBusEnabled(busName);
}
