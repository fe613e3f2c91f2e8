/*
 * Keeps the set of registered stores and the per-kind file lists. The constructor registers the
 * factory store and its packs, becomes Current and listens for mount messages; a mount appearing
 * or disappearing adds or removes the stores found at that place and broadcasts each change.
 * Initialize loads the settings and sets up the user store, ShutDown saves them, and the
 * destructor stops listening before shutting down. The registry is a std::set under fRegistryLock
 * ordered by identifier, so registering an identifier already present does nothing, and lookups
 * copy stores out under the lock.
 */
#include "firmware/storage/AHardwareFileManager.h"

#include "engine/core/facade/CorePluginMode.h"
#include "base/xml/XmlFile.h"
#include "base/messages/ABroadcaster.h"
#include "base/errors/AFileException.h"
#include "base/files/AFilesystemMessage.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AStringMessage.h"
#include "base/util/Utility.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "base/files/ADirectory.h"
#include "base/files/AFileInfo.h"
#include "platform/AtomicFile.h"
#include "platform/FileTransfer.h"
#include "platform/PlatformPaths.h"
#include "platform/RegularFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <strings.h>

namespace
{
    // The effect buses, in the order their preset folders are scanned.
    const char* const kEffectBuses[] = {"compEq", "freak", "reverb", "delay"};

    // Example: "/media/usb/notes.txt" gives "notes.txt"; a path ending in '/' gives an empty name.
    std::string LastComponent(const std::string& path)
    {
        const std::string::size_type slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // A lone "/" is kept so the root never becomes empty; "/media/usb//" becomes "/media/usb".
    std::string FolderWithoutTrailingSeparators(std::string path)
    {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }

    AFilesystem::MountInfo Mounted(const std::string& path, const std::string& deviceId = std::string())
    {
        return AFilesystem::MountInfo(path, deviceId, true, false);
    }

    // Opens a note on the LCD in order with the firmware's events; never throws.
    void Tell(const std::string& note)
    {
        // The note is logged first, so it is recorded even when posting it to the firmware fails.
        std::cerr << "Stores: " << note << std::endl;
        try
        {
            // The lambda holds its own copy of the note, so it does not depend on Tell's argument
            // staying alive.
            AFirmwareServices::RunInOrder([note] { AFirmwareServices::Note(note); });
        }
        catch (const std::exception& e)
        {
            std::cerr << "Stores: the warning could not be shown: " << e.what() << std::endl;
        }
    }
}

// Null until a manager is constructed; atomic so Current can be read without taking any of the
// manager's locks.
std::atomic<AHardwareFileManager*> AHardwareFileManager::sCurrent{nullptr};

AHardwareFileManager::AHardwareFileManager()
{
    {
        // The pack scan reads folders and may report damaged identity files, so it runs before the
        // registry lock is taken.
        std::set<AFilesystem> readOnly;
        GetAllReadOnlyFilesystems(readOnly);
        std::lock_guard<std::mutex> lock(fRegistryLock);
        fFilesystems = readOnly;
    }
    // Current is set only once the registry holds the read-only stores, so a file resolved through
    // Current at once finds them.
    sCurrent.store(this);
    AFileStore::Install(this);
    ABroadcaster::AddListenerForMessage(kMsgMountAppeared, this);
    ABroadcaster::AddListenerForMessage(kMsgMountDisappeared, this);
}

AHardwareFileManager::~AHardwareFileManager()
{
    // Before anything goes: no mount message may reach a manager being destroyed.
    ABroadcaster::RemoveListener(this);
    // ShutDown saves the settings only if Initialize ran; the lists are released after it.
    ShutDown();
    fEffectPresetList.reset();
    fSongList.reset();
    fSampleList.reset();
    fPatternList.reset();
    fKitInstrumentList.reset();
    AHardwareFileManager* self = this;
    // Current is cleared only while it still points at this manager, so destroying an older
    // manager leaves a newer one in place.
    sCurrent.compare_exchange_strong(self, nullptr);
    AFileStore::Uninstall(this);
}

AHardwareFileManager* AHardwareFileManager::Current()
{
    return sCurrent.load();
}

void AHardwareFileManager::Initialize()
{
    std::lock_guard<std::recursive_mutex> lock(fStateLock);
    // A second call does nothing until ShutDown clears the flag.
    if (fInitialized.load())
        return;
    fSettingsDocument.Load(SettingsFileLocation());
    try
    {
        // A failing user path is logged and set-up goes on, so the manager still runs with the
        // read-only stores registered.
        SetUserDataPath(UserDataPath());
    }
    catch (...)
    {
        std::cout << "Exception setting up AHFM user path\r\n" << std::flush;
    }
    fInitialized.store(true);
    ScanForMountedFilesystems();
    if (!fSettingsDocument.RecoveryNote().empty())
        ShowSettingsRecovery(fSettingsDocument.RecoveryNote());
}

void AHardwareFileManager::ShutDown()
{
    std::lock_guard<std::recursive_mutex> lock(fStateLock);
    if (!fInitialized.load())
        return;
    // Saving runs under the state lock, so it cannot overlap an Initialize.
    fSettingsDocument.SaveAndRelease();
    fInitialized.store(false);
}

void AHardwareFileManager::ShowSettingsRecovery(const std::string& note)
{
    try
    {
        AFirmwareServices::Note(note);
    }
    catch (const std::exception& e)
    {
        std::cerr << "Settings: the warning could not be shown: " << e.what() << std::endl;
    }
}

std::string AHardwareFileManager::SettingsRecoveryNote() const
{
    return fSettingsDocument.RecoveryNote();
}

void AHardwareFileManager::KeepDamagedIdentity(const AFilesystem& filesystem, const IdentityRead& read)
{
    // Only the file about to be written over needs keeping; an older ".fsid.xml" stays.
    std::string kept;
    // Only a read whose path ends in kIdFileName keeps a copy; for any other file kept stays empty
    // and the note says only that the file is written again.
    if (LastComponent(read.fPath) == kIdFileName)
        kept = Platform::KeepAsBad(read.fPath);
    std::string note = "The identity file of the store " + filesystem.GetName() + " could not be read (" +
                       read.fError + "). ";
    note += kept.empty() ? std::string("It is written again.")
                         : "It was kept as " + LastComponent(kept) + " and is written again.";
    Tell(note);
}

void AHardwareFileManager::ReportDamagedIdentity(const std::string& folder, const AFilesystem& found,
                                                 const IdentityRead& read) const
{
    {
        std::lock_guard<std::mutex> lock(fReportedLock);
        // Each folder is reported once for the life of the manager: the insert fails for a folder
        // already in the set.
        if (!fReportedIdentities.insert(folder).second)
            return;
    }
    // A store still named by a damaged file (a legible identifier) stays usable; otherwise
    // FindFilesystems skips the folder.
    const bool legible = found.GetId() != AFilesystem::kInvalidFilesystemId;
    Tell("The identity file in " + LastComponent(folder) + " could not be read (" + read.fError + "). " +
         (legible ? std::string("The store keeps the identity it still names.")
                  : std::string("The folder is not used as a store.")));
}

void AHardwareFileManager::ListenerMessage(const AListener::MessageInfo& info)
{
    if (info.fId != kMsgMountAppeared && info.fId != kMsgMountDisappeared)
        return;
    AStringMessage message;
    // A mount message without a string payload is a programming error and throws.
    if (!info.fEnvelope.GetMessage(message))
        throw AImplementationException("Envelope did not contain requested type.");
    if (info.fId == kMsgMountAppeared)
        MountAppeared(message.StringMessage(), true, std::string(), std::string());
    else
        MountDisappeared(message.StringMessage());
}

// ---- The registry ----

std::vector<AFilesystem> AHardwareFileManager::FindFilesystems(const std::string& mountPath, const std::string& name,
                                                               const std::string& deviceId) const
{
    std::vector<AFilesystem> found;
    // Candidates are each entry directly in the folder, then the folder itself, so a volume can be
    // a store and also hold stores in its subfolders.
    const std::string folder = FolderWithoutTrailingSeparators(mountPath);
    if (folder.empty() || !StorePaths::IsFolder(folder))
        return found;
    ADirectory directory(folder);
    std::vector<std::string> candidates;
    for (auto entry = directory.FileListBegin(); entry != directory.FileListEnd(); ++entry)
        candidates.push_back(folder + "/" + entry->Name());
    candidates.push_back(folder);

    for (const std::string& candidate : candidates)
    {
        const std::string last = LastComponent(candidate);
        // Hidden entries (leading '.') and empty names are skipped, but the folder itself is
        // always tried, even when its name starts with '.'.
        if (candidate != folder && (last.empty() || last[0] == '.'))
            continue;
        if (!StorePaths::IsFolder(candidate))
            continue;
        // A folder link on a volume never makes a store of a place outside it (the installed
        // factory location is ours and may link its packs).
        if (candidate != folder && !StorePaths::IsSameOrBelow(folder, GetFactoryDataLocation()) &&
            !Platform::ResolvesInside(candidate, folder))
            continue;
        // An identity may still be read from a damaged file; the damage is reported even when the
        // store is kept.
        IdentityRead read;
        AFilesystem filesystem = ReadFilesystemId(candidate, deviceId, &read);
        if (read.fDamaged)
            ReportDamagedIdentity(candidate, filesystem, read);
        // A folder without a usable identity is not a store.
        if (filesystem.GetId() == AFilesystem::kInvalidFilesystemId)
            continue;
        // The mount info read with the identity is replaced by the folder where the store was
        // found, marked as mounted.
        filesystem.SetMountInfo(Mounted(candidate, deviceId));
        // A given name applies only to the store at the folder itself; stores in subfolders keep
        // their own.
        if (!name.empty() && candidate == folder)
            filesystem.SetName(name);
        found.push_back(filesystem);
    }
    return found;
}

void AHardwareFileManager::MountAppeared(const std::string& mountPath, bool broadcast, const std::string& name,
                                         const std::string& deviceId)
{
    // Register refuses an identifier already registered, so a store seen twice is broadcast only
    // once.
    for (const AFilesystem& filesystem : FindFilesystems(mountPath, name, deviceId))
        if (Register(filesystem) && broadcast)
            BroadcastFilesystemListChange(filesystem);
}

void AHardwareFileManager::MountDisappeared(const std::string& mountPath)
{
    const std::string path = FolderWithoutTrailingSeparators(mountPath);
    // Removes one store per pass until FindFilesystemAtMountPoint finds none for the path; each
    // pass takes the registry lock anew.
    for (;;)
    {
        const AFilesystem gone = FindFilesystemAtMountPoint(path);
        if (gone.GetId() == AFilesystem::kInvalidFilesystemId)
            break;
        if (Unregister(gone))
            BroadcastFilesystemListChange(gone);
    }
}

void AHardwareFileManager::BroadcastFilesystemListChange(const AFilesystem& filesystem)
{
    // Two messages per change: the file lists get the mount path, the store lists the store
    // itself.
    ABroadcaster::BroadcastMessage(kMsgFileListChanged, AEnvelope(new AStringMessage(filesystem.GetMountInfo())));
    ABroadcaster::BroadcastMessage(kMsgFilesystemListChanged, AEnvelope(new AFilesystemMessage(filesystem, true)));
}

bool AHardwareFileManager::Register(const AFilesystem& filesystem)
{
    std::lock_guard<std::mutex> lock(fRegistryLock);
    // A std::set insert, so a second store with the same identifier is refused even when its mount
    // path differs.
    return fFilesystems.insert(filesystem).second;
}

bool AHardwareFileManager::Unregister(const AFilesystem& filesystem)
{
    std::lock_guard<std::mutex> lock(fRegistryLock);
    // Erases by identifier, so the registered record goes whatever its mount path.
    return fFilesystems.erase(filesystem) > 0;
}

void AHardwareFileManager::GetAllReadOnlyFilesystems(std::set<AFilesystem>& filesystems) const
{
    // The factory store is built, not read from disk; the packs are the stores found in the
    // factory data location.
    filesystems.insert(GetApplicationDataFilesystem());
    for (const AFilesystem& pack : FindFilesystems(GetFactoryDataLocation(), std::string(), std::string()))
        filesystems.insert(pack);
}

void AHardwareFileManager::GetAllWritableFilesystems(std::set<AFilesystem>& filesystems) const
{
    std::set<AFilesystem> readOnly;
    GetAllReadOnlyFilesystems(readOnly);
    // Writable means registered, not among the read-only stores and not a factory store by
    // IsFactoryFilesystem.
    for (const AFilesystem& filesystem : GetFilesystems())
        if (readOnly.count(filesystem) == 0 && !IsFactoryFilesystem(filesystem))
            filesystems.insert(filesystem);
}

void AHardwareFileManager::GetAllFilesystems(std::set<AFilesystem>& filesystems) const
{
    // A copy of the registry taken under the lock; later registrations do not reach it.
    filesystems = GetFilesystems();
}

std::set<AFilesystem> AHardwareFileManager::GetFilesystems() const
{
    std::lock_guard<std::mutex> lock(fRegistryLock);
    return fFilesystems;
}

AFilesystem AHardwareFileManager::GetApplicationDataFilesystem() const
{
    // Built anew on each call from the read-only root; it is also the fallback of both lookups
    // below.
    return AFilesystem(kApplicationDataFilesystemId, "Factory", Mounted(ReadOnlyFilesystemRoot()), "");
}

AFilesystem AHardwareFileManager::GetUserFilesystem() const
{
    // Built from the current user path, so it follows SetUserDataPath.
    return AFilesystem(kWritableFilesystemId, "User", Mounted(UserDataPath()), "");
}

AFilesystem AHardwareFileManager::FilesystemWithId(const std::string& id) const
{
    {
        std::lock_guard<std::mutex> lock(fRegistryLock);
        for (const AFilesystem& filesystem : fFilesystems)
            if (filesystem.GetId() == id)
                return filesystem;
    }
    // An unknown identifier falls back to the factory store, not to the invalid one.
    return GetApplicationDataFilesystem();
}

AFilesystem AHardwareFileManager::FilesystemNamed(const std::string& name) const
{
    {
        std::lock_guard<std::mutex> lock(fRegistryLock);
        // When two stores share a name, the one first in identifier order wins.
        for (const AFilesystem& filesystem : fFilesystems)
            if (filesystem.GetName() == name)
                return filesystem;
    }
    return GetApplicationDataFilesystem();
}

bool AHardwareFileManager::FilesystemIsMounted(const AFilesystem& filesystem) const
{
    std::lock_guard<std::mutex> lock(fRegistryLock);
    // Membership is by identifier, so a record registered with an older mount path still counts.
    return fFilesystems.count(filesystem) > 0;
}

AFilesystem AHardwareFileManager::FindFilesystemAtMountPoint(const std::string& path) const
{
    // Returns the first registered store, in identifier order, for which IsMountedBelow holds for
    // the path, or the invalid store when none does.
    const AFilesystem::IsMountedBelow below(path);
    std::lock_guard<std::mutex> lock(fRegistryLock);
    for (const AFilesystem& filesystem : fFilesystems)
        if (below(filesystem))
            return filesystem;
    return AFilesystem::kInvalidFilesystem;
}

AFilesystem AHardwareFileManager::GetFilesystemFromMountPoint(const std::string& path) const
{
    const AFilesystem::IsMountedAt at(path);
    {
        std::lock_guard<std::mutex> lock(fRegistryLock);
        for (const AFilesystem& filesystem : fFilesystems)
            if (at(filesystem))
                return filesystem;
    }
    // Unlike FindFilesystemAtMountPoint, a miss throws.
    throw AFileException("There is no filesystem mounted at " + path + ".");
}

void AHardwareFileManager::InitializeFilesystem(const AFilesystem& filesystem, bool create)
{
    const std::string mountPath = filesystem.GetMountInfo();
    // A missing mount folder is made only when create is set; otherwise, or when making it fails,
    // the store is refused.
    if (!StorePaths::IsFolder(mountPath))
    {
        if (!create || !ADirectory::MakeDirectory(mountPath))
            throw AFileException(filesystem);
    }
    IdentityRead read;
    const AFilesystem present = ReadFilesystemId(mountPath, filesystem.GetMountRecord().fDeviceId, &read);
    // A folder that already names a different store is never taken over.
    if (present.GetId() != AFilesystem::kInvalidFilesystemId && present.GetId() != filesystem.GetId())
        throw AFileException(filesystem);
    // Factory stores get no kind folders and no identity file written.
    if (IsFactoryFilesystem(filesystem))
        return;
    const char* const folders[] = {FileLocations::kDrumkitDirectory, FileLocations::kInstrumentDirectory,
                                   FileLocations::kTempDirectory,    FileLocations::kEffectDirectory,
                                   FileLocations::kPatternDirectory, FileLocations::kSongDirectory,
                                   FileLocations::kSampleDirectory};
    for (const char* folder : folders)
    {
        // Each kind folder is made only where nothing of that name exists.
        ADirectory directory(mountPath + folder);
        if (!StorePaths::PathExists(mountPath + folder))
            directory.Make("");
    }
    // A damaged identity file is kept beside the one written in its place.
    if (read.fDamaged)
        KeepDamagedIdentity(filesystem, read);
    // The identity is written when the folder had no legible identity or its file was damaged; an
    // intact matching one is left alone.
    if (present.GetId() != filesystem.GetId() || read.fDamaged)
        WriteFilesystemId(filesystem, mountPath);
}

// ---- The user store ----

void AHardwareFileManager::SetUserDataPath(std::string path)
{
    // Example: "/data/user/" is stored as "/data/user". The path is stored before any check, so
    // UserDataPath returns it even when set-up then throws.
    path = FolderWithoutTrailingSeparators(path);
    {
        std::lock_guard<std::mutex> lock(fUserDataPathLock);
        fUserDataPath = path;
    }
    const AFilesystem user(kWritableFilesystemId, "User", Mounted(path), "");
    AFilesystem previous;
    // The user record is found by identifier, so previous holds the mount path it was registered
    // with.
    const bool registered = RegisteredCopy(user, previous);
    // Set up already at that place: nothing to do again.
    if (registered && previous.GetMountInfo() == path && StorePaths::IsFolder(path))
        return;
    // Moving the user store: the old record must go first, since Register refuses the new one
    // while a record with that identifier remains.
    if (registered && previous.GetMountInfo() != path)
    {
        // The files of the old place leave the lists before the new place is scanned.
        Unregister(previous);
        BroadcastFilesystemListChange(previous);
    }
    try
    {
        // The user store can never be the read-only factory data.
        if (IsFactoryFilesystem(user))
            throw AFileException(user);
        // A failure to create the folders here is left to InitializeFilesystem, which tries once
        // more and throws when the folder is still missing.
        if (!StorePaths::IsFolder(path))
        {
            std::error_code error;
            std::filesystem::create_directories(path, error);
        }
        InitializeFilesystem(user, true);
    }
    catch (...)
    {
        // On failure the user store leaves the registry, so no record points at a place that is
        // not set up, and the exception goes on.
        if (Unregister(user))
            BroadcastFilesystemListChange(user);
        throw;
    }
    // Register returns false when a record with this path was already there but its folder had to
    // be set up again; the change is broadcast either way.
    Register(user);
    BroadcastFilesystemListChange(user);
}

bool AHardwareFileManager::RegisteredCopy(const AFilesystem& filesystem, AFilesystem& registered) const
{
    std::lock_guard<std::mutex> lock(fRegistryLock);
    const auto found = fFilesystems.find(filesystem);
    if (found == fFilesystems.end())
        return false;
    registered = *found;
    return true;
}

std::string AHardwareFileManager::UserDataPath() const
{
    {
        std::lock_guard<std::mutex> lock(fUserDataPathLock);
        // Empty until SetUserDataPath runs; then the platform default applies.
        if (!fUserDataPath.empty())
            return fUserDataPath;
    }
    return DefaultUserDataPath();
}

std::string AHardwareFileManager::UserTempPath() const
{
    return UserDataPath() + FileLocations::kTempDirectory;
}

void AHardwareFileManager::ScanForMountedFilesystems()
{
}

std::string AHardwareFileManager::SettingsFileLocation() const
{
    // Plug-in mode passes the "plugIn." prefix, so it gets its own settings document path from the
    // platform.
    return Platform::SettingsDocumentPath(Core::IsPluginMode() ? "plugIn." : "");
}

// ---- Folders, well-known files, unique names ----

AHardwareFile AHardwareFileManager::FactoryFile(const std::string& relativePath) const
{
    return AHardwareFile(relativePath, GetApplicationDataFilesystem());
}

AHardwareFile AHardwareFileManager::UserFile(const std::string& relativePath) const
{
    return AHardwareFile(relativePath, GetUserFilesystem());
}

// Templates and new-item files come from the factory store; scratch files for recording, undo and
// backup come from the user store's temp folder.
AHardwareFile AHardwareFileManager::GetDefaultSong() const { return FactoryFile("DefaultSong.d2song"); }
ASampleFile AHardwareFileManager::GetMetronomeSampleFile() const { return FactoryFile("click.wav"); }
ASampleFile AHardwareFileManager::GetEmptySample() const { return FactoryFile("emptySample.wav"); }
ASampleFile AHardwareFileManager::GetNewSample() const { return FactoryFile("samples/NewSample.wav"); }
AHardwareFile AHardwareFileManager::GetNewPattern() const { return FactoryFile("patterns/NewPattern.tnpt"); }
AHardwareFile AHardwareFileManager::GetNewKit() const { return FactoryFile("drumkits/NewKit.tndk"); }
AHardwareFile AHardwareFileManager::GetNewInstrument() const { return FactoryFile("instruments/NewInst.tndk"); }
AHardwareFile AHardwareFileManager::GetNewSong() const { return FactoryFile("songs/NewSong.tnsn"); }
ASampleFile AHardwareFileManager::GetUndoSample() const { return UserFile("temp/undo.wav"); }
ASampleFile AHardwareFileManager::GetTempRecordingFile() const { return UserFile("temp/TempRecordingFile.wav"); }
ASampleFile AHardwareFileManager::GetBackupSample() const { return UserFile("temp/backup.wav"); }

AHardwareFile AHardwareFileManager::GetNewEffectPreset(const std::string& busName) const
{
    // Example: bus "reverb" gives "effects/reverb/NewEffectPreset.tnep" in the factory store.
    return FactoryFile("effects/" + busName + "/NewEffectPreset.tnep");
}

AHardwareFile AHardwareFileManager::CreateUniqueName(AHardwareFile file, std::string separator) const
{
    std::string base = file.GetFileBaseName();
    const std::string extension = file.GetFileExtension();
    const std::string::size_type at = separator.empty() ? base.size() : base.rfind(separator);
    // An old suffix is cut only when at most one character follows the last separator: with "_",
    // base "kick_2" becomes "kick", while "kick_12" stays whole.
    if (at != std::string::npos && !separator.empty())
    {
        const long p = static_cast<long>(at);
        if (static_cast<long>(base.size()) - static_cast<long>(separator.size()) - 2 < p)
            base = base.substr(0, at);
    }
    const std::string folder = file.GetAbsolutePathWithoutCreating();
    const std::string absoluteFolder = folder.substr(0, folder.rfind('/'));
    const std::string relativeFolder = file.GetRelativeDirectory();
    for (unsigned long number = 1;; ++number)
    {
        // The first candidate is base plus separator with no number, then numbers from 2: base
        // "kick", separator "_" and extension "wav" try "kick_.wav", then "kick_2.wav", and so on.
        // The loop ends at the first name not on disk.
        const std::string candidate = base + separator + (number == 1 ? std::string() : std::to_string(number));
        if (!StorePaths::PathExists(absoluteFolder + "/" + candidate + "." + extension))
            return AHardwareFile(relativeFolder + "/" + candidate + "." + extension, file.GetFilesystem());
    }
}

AHardwareFile AHardwareFileManager::GetExportLocation(const std::string& name) const
{
    // With no separator nothing is cut: "EXPORT.<name>" is tried first, then "EXPORT.<name>2",
    // "EXPORT.<name>3", and so on.
    const AHardwareFile unique = CreateUniqueName(UserFile("samples/EXPORT." + name + ".wav"), std::string());
    return AHardwareFile(unique.GetRelativePath(), unique.GetFilesystem());
}

bool AHardwareFileManager::NameIsUnique(const AHardwareFile& file) const
{
    return !StorePaths::PathExists(file.GetAbsolutePathWithoutCreating());
}

AHardwareFile AHardwareFileManager::ConvertPathToAHardwareFile(const std::string& path) const
{
    const std::string absolute = StorePaths::NormaliseAbsolute(path);
    if (absolute.empty())
        return AHardwareFile::kInvalidFile;
    // The registered store with the longest mount path that contains the path wins, so a store
    // inside another store's folder claims its own files.
    const AFilesystem* best = nullptr;
    // best points into this local copy, so it stays valid after the registry lock is released.
    const std::set<AFilesystem> filesystems = GetFilesystems();
    for (const AFilesystem& filesystem : filesystems)
    {
        const std::string& mount = filesystem.GetMountInfo();
        if (!StorePaths::IsSameOrBelow(absolute, mount))
            continue;
        if (best == nullptr || mount.size() > best->GetMountInfo().size())
            best = &filesystem;
    }
    if (best == nullptr)
        return AHardwareFile::kInvalidFile;
    const std::string relative = StorePaths::RelativeTo(absolute, best->GetMountInfo());
    // An empty relative path gives the invalid file rather than a reference to the store's root.
    if (relative.empty())
        return AHardwareFile::kInvalidFile;
    return AHardwareFile(relative, *best);
}

std::string AHardwareFileManager::GetAbsoluteFilesystemPath(const AFilesystem& filesystem) const
{
    {
        std::lock_guard<std::mutex> lock(fRegistryLock);
        const auto found = fFilesystems.find(filesystem);
        if (found != fFilesystems.end())
            return found->GetMountInfo();
    }
    throw AFileException(filesystem);
}

// ---- File lists by kind ----

AFileList* AHardwareFileManager::List(std::unique_ptr<AFileList>& list, const std::vector<std::string>& folders,
                                      const std::string& extensions, const std::vector<AHardwareFile>& leaveOut)
{
    std::lock_guard<std::recursive_mutex> lock(fListsLock);
    // Each list is built on its first request and then kept; later calls ignore folders,
    // extensions and leaveOut.
    if (!list)
    {
        list.reset(new AFileList(folders, extensions));
        // The template files are erased from the new list, so "new" items do not show among saved
        // ones.
        for (const AHardwareFile& file : leaveOut)
            list->EraseFile(file);
    }
    return list.get();
}

void AHardwareFileManager::CreateKitInstList()
{
    // Kits and instruments share one list over both folders; the per-kind getters filter a context
    // of it.
    List(fKitInstrumentList, {FileLocations::kDrumkitDirectory, FileLocations::kInstrumentDirectory}, ".tndk",
         {GetNewKit(), GetNewInstrument()});
}

AFileList::AContext* AHardwareFileManager::GetCombinedKitInstrumentList()
{
    CreateKitInstList();
    return fKitInstrumentList->InitContext();
}

AFileList::AContext* AHardwareFileManager::GetKitList()
{
    AFileList::AContext* context = GetCombinedKitInstrumentList();
    // Each call gets a context from InitContext, filtered here to one folder.
    context->FilterByDirectory("drumkits");
    return context;
}

AFileList::AContext* AHardwareFileManager::GetInstrumentList()
{
    AFileList::AContext* context = GetCombinedKitInstrumentList();
    context->FilterByDirectory("instruments");
    return context;
}

AFileList::AContext* AHardwareFileManager::GetPatternList()
{
    return List(fPatternList, {FileLocations::kPatternDirectory}, "tnpt", {GetNewPattern()})->InitContext();
}

AFileList::AContext* AHardwareFileManager::SampleNameList()
{
    return List(fSampleList, {FileLocations::kSampleDirectory}, ASampleFile::SupportedExtensions(), {})->InitContext();
}

AFileList::AContext* AHardwareFileManager::GetSongList()
{
    return List(fSongList, {FileLocations::kSongDirectory}, "tnsn", {GetNewSong()})->InitContext();
}

AFileList::AContext* AHardwareFileManager::EffectPresetNameList(const std::string& busName)
{
    std::vector<std::string> folders;
    // One list covers every bus folder in kEffectBuses order; the context narrows it to the bus
    // asked for. Example: "reverb" filters on kEffectDirectory + "reverb/".
    for (const char* bus : kEffectBuses)
        folders.push_back(std::string(FileLocations::kEffectDirectory) + bus + "/");
    AFileList::AContext* context = List(fEffectPresetList, folders, "tnep", {})->InitContext();
    context->FilterByDirectory(std::string(FileLocations::kEffectDirectory) + busName + "/");
    return context;
}

AFileList::AContext* AHardwareFileManager::FileListForType(const AHardwareFile& file)
{
    // The extension is lower-cased first, so "KICK.WAV" maps to the sample list.
    const std::string extension = Utility::LowerCase(file.GetFileExtension());
    if (extension == "tnsl" || extension == "tnsp" || extension == "tnsd" || extension == "wav" ||
        extension == "aif" || extension == "aiff")
        return SampleNameList();
    if (extension == "tndk")
        return GetCombinedKitInstrumentList();
    if (extension == "tnpt")
        return GetPatternList();
    if (extension == "tnsn")
        return GetSongList();
    if (extension == "tnep")
        return EffectPresetNameList(file.EffectBusName());
    // Any other extension has no list, and the caller gets null.
    return nullptr;
}

void AHardwareFileManager::IterateOneFilesystem(const AFilesystem& filesystem, AFileList* list, const std::string& folder,
                                                const std::string& extensions) const
{
    if (list == nullptr || filesystem.GetMountInfo().empty())
        return;
    // Saves cut short by a kill leave "<file>.saving-XXXXXX" beside their file; the walk that
    // lists the folder removes those of the kinds it lists (never in the factory data).
    const bool cleans = !extensions.empty() && !IsFactoryFilesystem(filesystem);
    // The names listed are relative to base, so folder + name is the path relative to the store.
    const std::string base = filesystem.GetMountInfo() + folder;
    for (const std::string& name : StorePaths::ListFilesBelow(base, true, filesystem.GetMountInfo()))
    {
        std::string target;
        // A leftover save temporary is never added to the list; it is removed only when its
        // target's extension is one listed here, with kStaleTemporaryAge passed as the age.
        if (cleans && Platform::IsSavingTemporary(name, target))
        {
            if (StorePaths::ExtensionInList(AHardwareFile(folder + target, filesystem).GetFileExtension(), extensions))
                Platform::RemoveStaleTemporary(base + name, Platform::kStaleTemporaryAge);
            continue;
        }
        const AHardwareFile file(folder + name, filesystem);
        if (StorePaths::ExtensionInList(file.GetFileExtension(), extensions))
            list->AddFile(file, false);
    }
}
