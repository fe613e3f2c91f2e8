/*
 * Keeps the ordered set of files of one kind across stores and keeps every browsing context in
 * step with it. Construction scans each registered store, then listens for store changes: a mount
 * message rescans, and a store that is no longer mounted loses its entries. Contexts hear of each
 * insertion after it and of each erasure before it, so their views of set iterators stay valid.
 * Change broadcasts carry the absolute path that MessagePath builds.
 */
#include "firmware/storage/AFileList.h"

#include "base/messages/ABroadcaster.h"
#include "base/files/AFilesystemMessage.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AStringMessage.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <algorithm>
#include <strings.h>
#include <sys/stat.h>

namespace
{
    int CompareIgnoringCase(const std::string& a, const std::string& b)
    {
        return ::strcasecmp(a.c_str(), b.c_str());
    }

    bool ExactlyEqual(const AHardwareFile& a, const AHardwareFile& b)
    {
        return a.GetFilesystem() == b.GetFilesystem() && a.GetRelativePath() == b.GetRelativePath();
    }
}

AFileList::AFileList(const std::vector<std::string>& folders, const std::string& extensions)
    : fFolders(folders), fExtensions(extensions)
{
    Init();
}

AFileList::AFileList(const std::string& folder, const std::string& extensions)
    : fFolders(1, folder), fExtensions(extensions)
{
    Init();
}

AFileList::~AFileList()
{
    // First of all: no store message may reach a list being destroyed.
    ABroadcaster::RemoveListener(this);
}

void AFileList::Init()
{
    // With no file manager nothing is scanned. The listener is still added, so stores announced
    // later arrive through ListenerMessage.
    if (AHardwareFileManager* manager = AHardwareFileManager::Current())
        for (const AFilesystem& filesystem : manager->GetFilesystems())
            MountNotify(filesystem);
    ABroadcaster::AddListenerForMessage(kMsgFilesystemListChanged, this);
}

// The lock must be recursive, because the AContext constructor takes it again to build and sort
// its view.
AFileList::AContext* AFileList::InitContext()
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    AContext* context = new AContext(this);
    fContexts.push_back(context);
    return context;
}

void AFileList::ContextDestruct(AContext* context)
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    fContexts.erase(std::remove(fContexts.begin(), fContexts.end(), context), fContexts.end());
}

size_t AFileList::Count() const
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    return fEntries.size();
}

// The set's comparison already rejects a file with the same exact path, mount and id. Another
// spelling of a listed file is erased again before any context hears of it.
bool AFileList::AddFile(const AHardwareFile& file, bool broadcast)
{
    const auto inserted = fEntries.insert(file);
    if (!inserted.second)
        return false;
    if (AnotherSpellingIsListed(inserted.first))
    {
        fEntries.erase(inserted.first);
        return false;
    }
    for (AContext* context : fContexts)
        context->PostInsertNotify(inserted.first);
    if (broadcast)
        BroadcastChange(MessagePath(file));
    return true;
}

bool AFileList::AnotherSpellingIsListed(Position entry) const
{
    // Entries equal but for letter case sit next to each other. They are two files only when
    // the disk holds both as different files (a case-sensitive volume).
    const auto sameFile = [this, entry](Position other) {
        struct stat a {};
        struct stat b {};
        const bool distinct = ::stat(MessagePath(*entry).c_str(), &a) == 0 &&
                              ::stat(MessagePath(*other).c_str(), &b) == 0 &&
                              (a.st_dev != b.st_dev || a.st_ino != b.st_ino);
        return !distinct;
    };
    // This relies on entries that compare == being adjacent in set order.
    for (Position other = entry; other != fEntries.begin();)
    {
        --other;
        if (!(*other == *entry))
            break;
        if (sameFile(other))
            return true;
    }
    for (Position other = std::next(entry); other != fEntries.end() && *other == *entry; ++other)
        if (sameFile(other))
            return true;
    return false;
}

// An entry with the same store and relative path wins at once. Failing that, the first entry that
// compares == is taken.
bool AFileList::EraseListed(const AHardwareFile& file)
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    Position found = fEntries.end();
    for (Position it = fEntries.begin(); it != fEntries.end(); ++it)
    {
        if (ExactlyEqual(*it, file))
        {
            found = it;
            break;
        }
        if (found == fEntries.end() && *it == file)
            found = it;
    }
    if (found == fEntries.end())
        return false;
    EraseFile(found);
    return true;
}

void AFileList::EraseFile(const AHardwareFile& file)
{
    // The copy stays valid when the argument is the set element being erased, and its path is
    // still needed for the broadcast. The broadcast is sent after EraseListed releases the lock,
    // even when nothing was listed.
    const AHardwareFile copy(file);
    EraseListed(copy);
    BroadcastChange(MessagePath(copy));
}

void AFileList::EraseFile(Position position)
{
    // Contexts must hear before the erase so they can still find this iterator in their views.
    for (AContext* context : fContexts)
        context->PreDeleteNotify(position);
    fEntries.erase(position);
}

void AFileList::BroadcastChange(const std::string& path)
{
    ABroadcaster::BroadcastMessage(kMsgFileListChanged, AEnvelope(new AStringMessage(path)));
}

void AFileList::MountNotify(const AFilesystem& filesystem)
{
    AHardwareFileManager* manager = AHardwareFileManager::Current();
    if (manager == nullptr || !manager->FilesystemIsMounted(filesystem))
    {
        UnmountNotify(filesystem);
        return;
    }
    // Scan where the store is registered now.
    const AFilesystem registered = manager->FilesystemWithId(filesystem.GetId());
    // The lock is held for the whole scan, and this list is passed to each per-folder scan.
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    for (const std::string& folder : fFolders)
        manager->IterateOneFilesystem(registered, this, folder, fExtensions);
}

void AFileList::UnmountNotify(const AFilesystem& filesystem)
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    // Only the probe's filesystem matters to FsCompare. The bounds are valid because the set
    // orders by case-insensitive mount path first. Within that range only entries whose mount info
    // matches exactly are erased. The next iterator is taken before each erase.
    const AHardwareFile probe(std::string(), filesystem);
    Position it = std::lower_bound(fEntries.begin(), fEntries.end(), probe, &FsCompare);
    const Position end = std::upper_bound(it, fEntries.end(), probe, &FsCompare);
    while (it != end)
    {
        const Position next = std::next(it);
        if (it->GetFilesystem().GetMountInfo() == filesystem.GetMountInfo())
            EraseFile(it);
        it = next;
    }
    for (AContext* context : fContexts)
        context->UnmountNotify(filesystem);
}

void AFileList::ListenerMessage(const AListener::MessageInfo& info)
{
    if (info.fId != kMsgFilesystemListChanged)
        return;
    AFilesystemMessage message;
    if (!info.fEnvelope.GetMessage(message))
        throw AImplementationException("Envelope did not contain requested type.");
    MountNotify(message.Filesystem());
}

// Example: "Kick.wav" and "kick.wav" in one folder tie on every case-insensitive key, so the exact
// relative path decides, and by ASCII the capitalised one comes first. The last two keys keep
// stores with the same mount path, or one differing only in case, as distinct entries.
bool AFileList::SortCompare(const AHardwareFile& a, const AHardwareFile& b)
{
    int order = CompareIgnoringCase(a.GetFilesystem().GetMountInfo(), b.GetFilesystem().GetMountInfo());
    if (order == 0)
        order = CompareIgnoringCase(a.GetRelativeDirectory(), b.GetRelativeDirectory());
    if (order == 0)
        order = CompareIgnoringCase(a.GetCategory(), b.GetCategory());
    if (order == 0)
        order = CompareIgnoringCase(a.GetFileName(), b.GetFileName());
    // Names that differ only in case are two files on this system: both stay listed.
    if (order == 0)
        order = a.GetRelativePath().compare(b.GetRelativePath());
    if (order == 0)
        order = a.GetFilesystem().GetMountInfo().compare(b.GetFilesystem().GetMountInfo());
    if (order == 0)
        order = a.GetFilesystem().GetId().compare(b.GetFilesystem().GetId());
    return order < 0;
}

bool AFileList::FsCompare(const AHardwareFile& a, const AHardwareFile& b)
{
    return CompareIgnoringCase(a.GetFilesystem().GetMountInfo(), b.GetFilesystem().GetMountInfo()) < 0;
}

std::string AFileList::MessagePath(const AHardwareFile& file)
{
    std::string mount = file.GetFilesystem().GetMountInfo();
    // If the manager throws, the record's own mount info is used.
    if (AHardwareFileManager* manager = AHardwareFileManager::Current())
    {
        try
        {
            mount = manager->GetAbsoluteFilesystemPath(file.GetFilesystem());
        }
        catch (const std::exception&)
        {
        }
    }
    return mount + AHardwareFile::kPathDelimiter + file.GetRelativePath();
}
