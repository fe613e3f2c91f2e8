#pragma once

#include "firmware/core/events/AInstalled.h"
#include "base/files/AFileStore.h"
#include "base/messages/AListener.h"
#include "base/files/ASampleFile.h"
#include "firmware/storage/AFileList.h"
#include "base/files/AFilesystem.h"
#include "base/files/AHardwareFile.h"
#include "firmware/storage/ASettingsDocument.h"
#include "base/files/StorePaths.h"

#include <tinyxml.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The standard folders of every store.
namespace FileLocations
{
    extern const char* const kDrumkitDirectory;    // "/drumkits/"
    extern const char* const kInstrumentDirectory; // "/instruments/"
    extern const char* const kEffectDirectory;     // "/effects/"
    extern const char* const kPatternDirectory;    // "/patterns/"
    extern const char* const kSongDirectory;       // "/songs/"
    extern const char* const kSampleDirectory;     // "/samples/"
    extern const char* const kExportDirectory;     // "/samples/"
    extern const char* const kTempDirectory;       // "/temp/"
}

// The one file manager of the program. It keeps the registry of the stores that are present
// (the read-only factory store, the user store, packs beside the factory data and the stores
// found on mounted volumes), reads and writes their identity files ("fsid.xml"), follows the
// desktop's mount messages, owns the settings document, knows the well-known files, makes unique
// names and keeps one file list per kind of file.
//
// The manager made last is the one that file references, file lists and the LCD ask
// (Current); the firmware creates it during its initialisation and deletes it at exit.
//
// Threads: the registry, the settings document and the lazily built file lists each have a
// lock of their own; none is held while a message is broadcast. Lookups hand out copies.
//
// Store roots on this system: the factory store is Platform::FactoryDataFolder() (read-only:
// nothing is ever written or created in it or in the packs beside it), packs are found in its
// parent folder, the user store defaults to ~/Documents/Tandor and the two cards and the USB
// volume are reported at Platform::VolumeFolder.
class AHardwareFileManager : public AListener, public AFileStore, public AInstalled<AHardwareFileManager>
{
public:
    // The firmware's file manager as installed for the floors below it (the store registry
    // of AFileStore is apart: the manager joins it itself).
    using AInstalled<AHardwareFileManager>::Install;
    using AInstalled<AHardwareFileManager>::Uninstall;

    static const char* const kApplicationDataFilesystemId;  // the factory store
    static const char* const kWritableFilesystemId;         // the user store
    static const char* const kIdFileName;                   // "fsid.xml"
    static const char* const kOldIdFileName;                // ".fsid.xml"

    // Registers the factory store and the packs beside it, listens for the mount messages and
    // becomes the current manager.
    AHardwareFileManager();
    ~AHardwareFileManager() override;
    AHardwareFileManager(const AHardwareFileManager&) = delete;
    AHardwareFileManager& operator=(const AHardwareFileManager&) = delete;

    // The manager alive now; null when there is none.
    static AHardwareFileManager* Current();

    // Once: loads (or creates) the settings document and sets up the user store on the current
    // user data path. A damaged settings file is kept aside and the user is told on the LCD.
    void Initialize();
    // Saves and releases the settings document. Nothing before Initialize.
    void ShutDown();
    bool IsInitialized() const { return fInitialized.load(); }

    // kMsgMountAppeared and kMsgMountDisappeared (AStringMessage: a mount path).
    void ListenerMessage(const AListener::MessageInfo& info) override;

    // ---- The registry ----
    // Registers every store in and at the folder: each non-hidden sub-folder and the folder
    // itself that holds a readable identity; the first of two with one identifier wins. With
    // `broadcast`, each store added is announced (BroadcastFilesystemListChange). A non-empty
    // name becomes the display name of a store found at the folder itself.
    void MountAppeared(const std::string& mountPath, bool broadcast = true, const std::string& name = std::string(),
                       const std::string& deviceId = std::string());
    // The stores in and at the folder, without registering them.
    std::vector<AFilesystem> FindFilesystems(const std::string& mountPath, const std::string& name,
                                             const std::string& deviceId) const;
    // Unregisters every store mounted at or below the path (whole components), announcing each.
    void MountDisappeared(const std::string& mountPath);
    // kMsgFileListChanged with the store's mount path, then kMsgFilesystemListChanged with the
    // store and the flag true.
    void BroadcastFilesystemListChange(const AFilesystem& filesystem);

    // Adds the factory store and the packs beside it.
    void GetAllReadOnlyFilesystems(std::set<AFilesystem>& filesystems) const;
    // Adds every registered store that is not read-only.
    void GetAllWritableFilesystems(std::set<AFilesystem>& filesystems) const;
    // The set becomes a copy of the registry.
    void GetAllFilesystems(std::set<AFilesystem>& filesystems) const;
    // A copy of the registry, in identifier order.
    std::set<AFilesystem> GetFilesystems() const override;

    // The factory store, built from the platform's factory folder.
    AFilesystem GetApplicationDataFilesystem() const override;
    // The user store at the current user data path.
    AFilesystem GetUserFilesystem() const override;
    // The registered store with exactly that identifier (name); the factory store when none.
    AFilesystem FilesystemWithId(const std::string& id) const override;
    AFilesystem FilesystemNamed(const std::string& name) const override;
    // A store with the same identifier is registered.
    bool FilesystemIsMounted(const AFilesystem& filesystem) const override;
    // The store's mount path lies in the factory data location (the factory store and its
    // packs), comparing whole components.
    static bool IsFactoryFilesystem(const AFilesystem& filesystem);
    // The first registered store mounted at or below the path; kInvalidFilesystem when none.
    AFilesystem FindFilesystemAtMountPoint(const std::string& path) const;
    // The registered store mounted exactly at the path; throws AFileException when none.
    AFilesystem GetFilesystemFromMountPoint(const std::string& path) const;

    // ---- Identity files ----
    // What reading a folder's identity file found.
    struct IdentityRead
    {
        std::string fPath;      // the file read; empty when the folder holds none that can be read
        bool fDamaged = false;  // read, but its text is no identity document
        std::string fError;     // why, when damaged
    };
    // The identity of the folder: "fsid.xml", else an older ".fsid.xml", read in place (nothing
    // is written): a regular file of at most 64 KiB whose real path stays inside the folder.
    // Of a file that is not well-formed, what ScanFilesystemId still reads. The result carries
    // the folder as its mount path; kInvalidFilesystem's identifier when no identity can be
    // read. `read` (may be null) tells what was found.
    AFilesystem ReadFilesystemId(const std::string& mountPath, const std::string& deviceId,
                                 IdentityRead* read = nullptr) const;
    // The store described by identity text in memory; the invalid identifier when the text is
    // not an identity document.
    static AFilesystem ParseFilesystemId(const char* data, size_t size);
    // What damaged identity text still tells, found by its tags in the text (no XML parse):
    // the identifier and the name, each the text between the first "<FilesystemId>" (or
    // "<FilesystemName>") and the end tag after it, trimmed, of 1 to kMaxScannedLength
    // printable ASCII characters other than "<>&\"'" (the identifier without spaces); the
    // invalid identifier when the identifier is not legible so, an empty name when the name
    // is not.
    static AFilesystem ScanFilesystemId(const char* data, size_t size);
    static constexpr size_t kMaxScannedLength = 128;
    // Writes the store's identity file into the folder; false when it cannot be written or the
    // folder is read-only factory data.
    bool WriteFilesystemId(const AFilesystem& filesystem, const std::string& mountPath) const;
    // Checks (or, with `create`, makes) the store's folder and its standard folders and writes
    // its identity when the folder holds none. Throws AFileException("Missing pack: ...") when the folder is missing
    // without `create`, or holds another store's identity.
    void InitializeFilesystem(const AFilesystem& filesystem, bool create);

    // ---- The user store ----
    // Moves the user store to the folder, creating it (with its parents) and its standard
    // folders when missing. The lists drop the files of the old place. Nothing happens when the
    // user store is set up at that folder already. Throws (leaving no user store registered)
    // when that fails.
    void SetUserDataPath(std::string path);
    // The user data path last set; the default before that.
    std::string UserDataPath() const;
    // ~/Documents/Tandor.
    static std::string DefaultUserDataPath();
    // UserDataPath() + "/temp/".
    std::string UserTempPath() const;

    static std::string GetFactoryDataLocation();  // the folder that holds the factory data and packs
    static std::string ReadOnlyFilesystemRoot();   // the factory store
    static std::string CardOneMountPoint();
    static std::string CardTwoMountPoint();
    static std::string UsbMountPoint();
    // Does nothing: volume stores become known through the mount messages.
    void ScanForMountedFilesystems();

    // ---- The settings document ----
    // Gives the object its settings from its element of the document (T::kPersistentSettingsNode)
    // or, without one, its defaults. The object's read runs outside the document's lock, on a
    // copy of its element.
    template <class T>
    void ReadPersistentSettings(T* object);
    // Replaces the object's element with what its write fills in (or drops it when the write
    // answers false) and saves the document. Loads the document first when there is none.
    // False when the document could not be saved (the reason goes to standard error).
    template <class T>
    bool WritePersistentSettings(T* object);
    // Where the settings document lives ("plugIn." before the name in plug-in mode).
    std::string SettingsFileLocation() const;
    // What the last Initialize did with a damaged settings file; empty when nothing happened.
    std::string SettingsRecoveryNote() const;

    // ---- Folders, well-known files, unique names ----
    static bool IsStandardDirectory(const std::string& folder);
    static std::string SamplePathForFilesystem(const AFilesystem& filesystem);
    static std::string SongPathForFilesystem(const AFilesystem& filesystem);
    static std::string SkinPathForFilesystem(const AFilesystem& filesystem);
    static std::string PatternPathForFilesystem(const AFilesystem& filesystem);
    static std::string KitPathForFilesystem(const AFilesystem& filesystem);
    static std::string InstrumentPathForFilesystem(const AFilesystem& filesystem);

    // Files of the factory store; returned whether or not they exist (the factory store is
    // never written, so a missing template is not made).
    AHardwareFile GetDefaultSong() const;
    ASampleFile GetMetronomeSampleFile() const override;
    ASampleFile GetEmptySample() const override;
    ASampleFile GetNewSample() const;
    AHardwareFile GetNewPattern() const;
    AHardwareFile GetNewKit() const;
    AHardwareFile GetNewInstrument() const;
    AHardwareFile GetNewSong() const;
    AHardwareFile GetNewEffectPreset(const std::string& busName) const;
    // Scratch files of the user store.
    ASampleFile GetUndoSample() const;
    ASampleFile GetTempRecordingFile() const;
    ASampleFile GetBackupSample() const;

    // The first free name of "<base><separator>", "<base><separator>2", ... beside the file.
    AHardwareFile CreateUniqueName(AHardwareFile file, std::string separator) const;
    // A free "samples/EXPORT.<name>.wav" on the user store.
    AHardwareFile GetExportLocation(const std::string& name) const;
    // Nothing (no file, no folder) is at the file's place. Creates nothing.
    bool NameIsUnique(const AHardwareFile& file) const;
    // The file at an absolute path, on the registered store that holds it (the innermost one,
    // comparing whole components); kInvalidFile for a path outside every store.
    AHardwareFile ConvertPathToAHardwareFile(const std::string& path) const;
    // Where the registered store with the same identifier is mounted; throws AFileException
    // ("Missing pack: ...") when none is registered.
    std::string GetAbsoluteFilesystemPath(const AFilesystem& filesystem) const override;

    // ---- File lists by kind (each returns a new context the caller owns) ----
    AFileList::AContext* GetCombinedKitInstrumentList();
    AFileList::AContext* GetKitList();
    AFileList::AContext* GetInstrumentList();
    AFileList::AContext* GetPatternList();
    AFileList::AContext* SampleNameList();
    AFileList::AContext* GetSongList();
    AFileList::AContext* EffectPresetNameList(const std::string& busName);
    // The context of the file's kind by its extension; null for other files.
    AFileList::AContext* FileListForType(const AHardwareFile& file);
    // Builds the kit and instrument list when it does not exist yet.
    void CreateKitInstList();
    // Adds every matching file below the folder of the store to the list (without broadcast).
    // Only files are listed; names beginning with "." directly in the folder are skipped.
    void IterateOneFilesystem(const AFilesystem& filesystem, AFileList* list, const std::string& folder,
                              const std::string& extensions) const;
    // One file for every matching file below the folder (such as "/skins") of every registered
    // store, in identifier order.
    template <class OutputIterator>
    void IterateAllFilesystems(OutputIterator& out, const std::string& folder, const std::string& extensions) const;
    // Base names compared ignoring case.
    static bool OrderFilesByFileName(const AHardwareFile& a, const AHardwareFile& b);

private:
    // Registers the store unless one with its identifier is; true when it was added.
    bool Register(const AFilesystem& filesystem);
    bool Unregister(const AFilesystem& filesystem);
    // A copy of the registered store with the same identifier; false when none is registered.
    bool RegisteredCopy(const AFilesystem& filesystem, AFilesystem& registered) const;
    AHardwareFile FactoryFile(const std::string& relativePath) const;
    AHardwareFile UserFile(const std::string& relativePath) const;
    // Builds the list when missing and answers it; `leaveOut` are taken out after building.
    AFileList* List(std::unique_ptr<AFileList>& list, const std::vector<std::string>& folders,
                    const std::string& extensions, const std::vector<AHardwareFile>& leaveOut);
    void ShowSettingsRecovery(const std::string& note);
    // Keeps the user store's damaged identity file beside it as ".bad" and says so; the
    // identity is written again after this.
    void KeepDamagedIdentity(const AFilesystem& filesystem, const IdentityRead& read);
    // Says once per folder that the identity file of a store found there is damaged, and what
    // became of the store.
    void ReportDamagedIdentity(const std::string& folder, const AFilesystem& found, const IdentityRead& read) const;

    static std::atomic<AHardwareFileManager*> sCurrent;

    mutable std::mutex fReportedLock;
    mutable std::set<std::string> fReportedIdentities;  // folders whose damaged identity was told
    mutable std::mutex fRegistryLock;
    std::set<AFilesystem> fFilesystems;
    ASettingsDocument fSettingsDocument;
    mutable std::mutex fUserDataPathLock;
    std::string fUserDataPath;
    std::recursive_mutex fStateLock;  // Initialize and ShutDown
    std::atomic<bool> fInitialized{false};
    std::recursive_mutex fListsLock;
    std::unique_ptr<AFileList> fKitInstrumentList;
    std::unique_ptr<AFileList> fPatternList;
    std::unique_ptr<AFileList> fSampleList;
    std::unique_ptr<AFileList> fSongList;
    std::unique_ptr<AFileList> fEffectPresetList;
};

// True when the store is mounted exactly at the path.
bool operator==(const AFilesystem& filesystem, const std::string& mountPath);

// Settings owners take their element by pointer or by reference; both are served.
namespace SettingsOwnerCall
{
    template <class T>
    auto Read(T* object, TiXmlElement* element, int) -> decltype(object->ReadPersistentSettings(element))
    {
        return object->ReadPersistentSettings(element);
    }
    template <class T>
    auto Read(T* object, TiXmlElement* element, long) -> decltype(object->ReadPersistentSettings(*element))
    {
        return object->ReadPersistentSettings(*element);
    }
    template <class T>
    auto Write(T* object, TiXmlElement* element, int) -> decltype(object->WritePersistentSettings(element))
    {
        return object->WritePersistentSettings(element);
    }
    template <class T>
    auto Write(T* object, TiXmlElement* element, long) -> decltype(object->WritePersistentSettings(*element))
    {
        return object->WritePersistentSettings(*element);
    }
}

template <class T>
void AHardwareFileManager::ReadPersistentSettings(T* object)
{
    std::unique_ptr<TiXmlElement> element = fSettingsDocument.CopyElement(T::kPersistentSettingsNode);
    if (!element || !SettingsOwnerCall::Read(object, element.get(), 0))
        object->UseDefaultSettings();
}

template <class T>
bool AHardwareFileManager::WritePersistentSettings(T* object)
{
    if (!fSettingsDocument.IsLoaded())
        Initialize();
    TiXmlElement element(T::kPersistentSettingsNode);
    const bool keep = SettingsOwnerCall::Write(object, &element, 0);
    return fSettingsDocument.ReplaceElement(T::kPersistentSettingsNode, keep ? &element : nullptr);
}

template <class OutputIterator>
void AHardwareFileManager::IterateAllFilesystems(OutputIterator& out, const std::string& folder,
                                                 const std::string& extensions) const
{
    for (const AFilesystem& filesystem : GetFilesystems())
    {
        const std::string& mount = filesystem.GetMountInfo();
        for (const std::string& name : StorePaths::ListFilesBelow(mount + folder, false, mount))
        {
            const AHardwareFile file(folder + "/" + name, filesystem);
            if (StorePaths::ExtensionInList(file.GetFileExtension(), extensions))
                *out++ = file;
        }
    }
}
