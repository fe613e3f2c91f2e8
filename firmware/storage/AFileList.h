#pragma once

#include "base/messages/AListener.h"
#include "base/files/AHardwareFile.h"

#include <mutex>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Every file of one kind on every registered store: the files found in a fixed set of folders
// whose extensions belong to a fixed list, in one ordered set. The list follows stores coming
// and going (kMsgFilesystemListChanged) and serves any number of browsing contexts (AContext),
// each one user's sorted and filtered view of the same files.
//
// Order of the set: mount path, relative directory, category, file name, each compared without
// regard to ASCII case; files equal under those keys are ordered by their exact relative paths.
// Two files whose names differ only in case are both listed when the disk holds both (each opens
// its own file); another spelling of a listed file is not added.
//
// Threads: one recursive lock (GetLock) guards the set, the contexts and every context's view.
// The change broadcast (kMsgFileListChanged) of a context's AddFile and of EraseFile(file) is
// sent after the lock is released.
class AFileList : public AListener
{
public:
    class AContext;

    struct SetComparator
    {
        bool operator()(const AHardwareFile& a, const AHardwareFile& b) const { return SortCompare(a, b); }
    };
    typedef std::set<AHardwareFile, SetComparator> FileSet;
    typedef FileSet::const_iterator Position;

    // Folders in the form "/patterns/", relative to each store's mount path; the extension list
    // as the file manager's scan takes it ("aif,aiff,wav,tnsd", "tnpt"...). Both constructors
    // scan every registered store (Init).
    AFileList(const std::vector<std::string>& folders, const std::string& extensions);
    AFileList(const std::string& folder, const std::string& extensions);
    // Contexts must be deleted before their list.
    ~AFileList() override;

    // MountNotify for every registered store, then listens for kMsgFilesystemListChanged.
    void Init();

    // A new context on this list (the caller owns it).
    AContext* InitContext();
    // Called by a context's destructor.
    void ContextDestruct(AContext* context);
    std::recursive_mutex& GetLock() const { return fLock; }
    Position Begin() const { return fEntries.begin(); }
    Position End() const { return fEntries.end(); }
    size_t Count() const;
    const std::vector<std::string>& Folders() const { return fFolders; }
    const std::string& Extensions() const { return fExtensions; }

    // Inserts the file; the caller holds the lock. A file listed already changes nothing.
    // Otherwise every context hears of it and, with `broadcast`, kMsgFileListChanged carries the
    // file's absolute path. True when the file was added.
    bool AddFile(const AHardwareFile& file, bool broadcast);
    // Erases the listed file equal to this one (exactly equal preferred, else equal ignoring
    // case) and broadcasts its path, listed or not.
    void EraseFile(const AHardwareFile& file);
    // Tells every context, then erases the entry; the caller holds the lock.
    void EraseFile(Position position);
    // kMsgFileListChanged with an AStringMessage holding the path.
    void BroadcastChange(const std::string& path);

    // Scans this list's folders on the store, or drops the store's files when it is no longer
    // registered. A rescan only adds.
    void MountNotify(const AFilesystem& filesystem);
    // Erases every file of the store and tells every context.
    void UnmountNotify(const AFilesystem& filesystem);
    // kMsgFilesystemListChanged: MountNotify with the message's store.
    void ListenerMessage(const AListener::MessageInfo& info) override;

    // The set order (see above).
    static bool SortCompare(const AHardwareFile& a, const AHardwareFile& b);
    // Mount paths only.
    static bool FsCompare(const AHardwareFile& a, const AHardwareFile& b);

    // The absolute path of a file for messages: the registered mount path when there is one,
    // else the record's own; never creates anything nor throws.
    static std::string MessagePath(const AHardwareFile& file);

private:
    // Under the lock: finds the entry to erase, erases it; false when none is listed.
    bool EraseListed(const AHardwareFile& file);
    // A listed entry equal to this one but for letter case names the same file on disk.
    bool AnotherSpellingIsListed(Position entry) const;

    std::vector<std::string> fFolders;
    std::string fExtensions;
    std::vector<AContext*> fContexts;
    FileSet fEntries;
    mutable std::recursive_mutex fLock;

    friend class AContext;
};

// One user's view of a file list: its own ordering of all the list's entries, a filter that
// picks one group of consecutive files (one store, one folder, one category, as far as those
// filters are on), a current file, and stepping by file and by category with wrap-around.
// Positions are indexes into the view; the view holds positions into the list's set.
class AFileList::AContext
{
public:
    enum ContextSortOrder : uint32_t
    {
        kFilesystemSortOrder = 1,
        kPathSortOrder = 2,
        kCategorySortOrder = 4,
        kNameSortOrder = 8
    };

    // The category filter that lets every category through.
    static const char* const kAllCategories;
    // The category filter that switches category ordering off.
    static const char* const kNoCategoryFilter;
    // The category (or path) reported without a current file: "<none>".
    static const char* const kNoSelection;

    // The whole list, no key on, the first file current.
    explicit AContext(AFileList* owner);
    ~AContext();
    AContext(const AContext&) = delete;
    AContext& operator=(const AContext&) = delete;

    // The filtered range's size, or the whole view's.
    size_t Size(bool inRange) const;
    // Current := lower bound, or 0.
    void ResetCurrentFile(bool inRange);
    // The file `index` places after the lower bound; false (and the first file current) when
    // that is past the range.
    bool SelectIndex(unsigned index);
    // Current − lower bound.
    long CurrentIndex() const;
    // A copy of the current file; kInvalidFile when there is none.
    AHardwareFile CurrentFile() const;
    // Makes the file current and filters around it; false (and the first file of the range
    // current) when it is not listed or lies outside the folder filter.
    bool Select(const AHardwareFile& file);
    // Steps with wrap-around (the sign of `steps` is ignored); false when a wrap occurred or
    // the range is empty. Outside the range the filters follow the new file.
    bool PreviousFile(bool inRange, long steps);
    bool NextFile(bool inRange, long steps);
    size_t CategoryCount();
    bool PreviousCategory(long steps);
    bool NextCategory(long steps);
    void FilterByDirectory(const std::string& folder);
    void FilterByFilesystem(const AFilesystem& filesystem);
    void FilterByCategory(const std::string& category);
    void ResetFilter();
    // Rebuilds the view after outside changes.
    void Refresh();
    // Copies of up to `count` files of the range from `start` on.
    std::vector<AHardwareFile> GetListSubset(unsigned start, unsigned count) const;
    std::vector<AHardwareFile> GetListSubset(unsigned count) const;
    std::string Category() const;
    std::string ItemPath() const;
    std::string ItemName() const;
    // Adds the file to the list and makes it current.
    void AddFile(const AHardwareFile& file);
    void Erase(const AHardwareFile& file);
    void Erase();
    // Same list, same filters, same current file; the caller owns it.
    AContext* Clone() const;
    AFilesystem FilesystemFilter() const;
    std::string DirectoryFilter() const;
    std::string CategoryFilter() const;
    uint32_t EnabledSortKeys() const;
    std::vector<ContextSortOrder> SortOrder() const;

    // ---- Ordering and filtering (called with the owner's lock held) ----
    void EnableSortOrder(ContextSortOrder key);
    void DisableSortOrder(ContextSortOrder key);
    void ResetSortOrder();
    void BuildSortOrder();
    void Sort();
    void ApplyFilter();
    bool FilterFromItem(size_t position);
    void FindOuterBounds(size_t& outerLower, size_t& outerUpper);
    void ResetBounds();
    void SaveState();
    void RestoreState();
    void RefreshSortedListView();

    // ---- Called by the owner around changes of its set ----
    void PostInsertNotify(Position entry);
    void PreDeleteNotify(Position entry);
    void UnmountNotify(const AFilesystem& filesystem);

    // ---- Comparisons of view elements ----
    bool SortCompare(Position a, Position b, bool grouping) const;
    int FilesystemSortCompare(Position a, Position b) const;
    int PathSortCompare(Position a, Position b, bool grouping) const;
    int CategorySortCompare(Position a, Position b, bool grouping) const;
    int NameSortCompare(Position a, Position b) const;

private:
    struct SortCompareFunctor;
    struct SavedState
    {
        size_t fLower = 0;
        size_t fUpper = 0;
        size_t fCurrent = 0;
        std::string fDirectoryFilter;
        AFilesystem fFilesystemFilter;
        std::string fCategoryFilter;
        bool fExactDirectory = false;
    };

    bool KeyOn(ContextSortOrder key) const { return (fEnabledKeys & key) != 0; }
    // The end of the group that starts at `from`, within [from, to).
    size_t GroupEnd(size_t from, size_t to) const;
    // The first view index whose element orders after the entry (full comparison).
    size_t InsertionIndex(Position entry) const;
    // The file's folder as the folder filter sees it.
    std::string FolderKey(const AHardwareFile& file) const;
    bool SelectLocked(const AHardwareFile& file);

    uint32_t fEnabledKeys = 0;
    std::vector<ContextSortOrder> fSortOrder;
    std::string fDirectoryFilter;
    AFilesystem fFilesystemFilter;
    std::string fCategoryFilter;
    bool fExactDirectory = false;
    AFileList* fOwner;
    std::vector<Position> fView;
    size_t fCurrent = 0;
    size_t fLower = 0;
    size_t fUpper = 0;
    SavedState fSaved;
};
