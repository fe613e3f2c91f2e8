/*
 * Implements one user's sorted and filtered view over the owner's set. The view is a vector of set
 * iterators sorted by the keys in fSortOrder. Filtering walks groups of items equal on the enabled
 * keys and keeps the first group that passes, giving the range [fLower, fUpper) and a current
 * index. FilterFromItem moves the store and category filters to an item, which is how selecting
 * and category stepping change the range. The owner calls the notify methods under its recursive
 * lock, which every public method here also takes.
 */
#include "firmware/storage/AFileList.h"

#include "base/files/PathFunctions.h"

#include <algorithm>
#include <strings.h>

namespace
{
    int CompareIgnoringCase(const std::string& a, const std::string& b)
    {
        return ::strcasecmp(a.c_str(), b.c_str());
    }

    // A negative count steps the same way as a positive one.
    size_t Steps(long steps)
    {
        return static_cast<size_t>(steps < 0 ? -steps : steps);
    }
}

const char* const AFileList::AContext::kAllCategories = " ";
const char* const AFileList::AContext::kNoCategoryFilter = "";
const char* const AFileList::AContext::kNoSelection = "<none>";

struct AFileList::AContext::SortCompareFunctor
{
    const AContext* fContext;
    bool fGrouping;
    bool operator()(Position a, Position b) const { return fContext->SortCompare(a, b, fGrouping); }
};

// This runs while InitContext holds the owner's lock. The view is filled in set order, then
// ResetFilter sorts it with every key off and takes the whole view as the range.
AFileList::AContext::AContext(AFileList* owner) : fOwner(owner)
{
    BuildSortOrder();
    RefreshSortedListView();
    ResetFilter();
}

AFileList::AContext::~AContext()
{
    fOwner->ContextDestruct(this);
}

// ---- Queries ----

size_t AFileList::AContext::Size(bool inRange) const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    return inRange ? fUpper - fLower : fView.size();
}

void AFileList::AContext::ResetCurrentFile(bool inRange)
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    fCurrent = inRange ? fLower : 0;
}

bool AFileList::AContext::SelectIndex(unsigned index)
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    // Example: with range [3,7), index 2 makes item 5 current and returns true. Index 4 reaches 7,
    // so item 3 becomes current and false is returned.
    const size_t position = std::min(fLower + static_cast<size_t>(index), fUpper);
    if (position < fUpper)
    {
        fCurrent = position;
        return true;
    }
    fCurrent = fLower;
    return false;
}

long AFileList::AContext::CurrentIndex() const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    return static_cast<long>(fCurrent) - static_cast<long>(fLower);
}

AHardwareFile AFileList::AContext::CurrentFile() const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    if (fCurrent >= fUpper || fCurrent >= fView.size())
        return AHardwareFile::kInvalidFile;
    return *fView[fCurrent];
}

bool AFileList::AContext::Select(const AHardwareFile& file)
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    return SelectLocked(file);
}

bool AFileList::AContext::SelectLocked(const AHardwareFile& file)
{
    // The file itself first; a file that differs only in letter case only when it is not listed.
    size_t found = fView.size();
    for (size_t i = 0; i < fView.size(); ++i)
    {
        const AHardwareFile& entry = *fView[i];
        if (entry.GetFilesystem() == file.GetFilesystem() && entry.GetRelativePath() == file.GetRelativePath())
        {
            found = i;
            break;
        }
        if (found == fView.size() && entry == file)
            found = i;
    }
    // The file's index becomes current before FilterFromItem moves the filters to it. If the file
    // is missing or fails the folder filter, the first file of the range becomes current.
    if (found < fView.size())
    {
        fCurrent = found;
        if (FilterFromItem(found))
            return true;
    }
    fCurrent = fLower;
    return false;
}

bool AFileList::AContext::NextFile(bool inRange, long steps)
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    // Example: range [2,5), current 4, two steps. Step one reaches 5, so current wraps to 2; step
    // two gives 3, and false is returned. Zero steps return true without moving.
    const size_t end = inRange ? fUpper : fView.size();
    if (Size(inRange) == 0)
        return false;
    bool wrapped = false;
    for (size_t step = 0; step < Steps(steps); ++step)
    {
        ++fCurrent;
        if (fCurrent >= end)
        {
            ResetCurrentFile(inRange);
            wrapped = true;
        }
    }
    if (!inRange)
        FilterFromItem(fCurrent);
    return !wrapped;
}

bool AFileList::AContext::PreviousFile(bool inRange, long steps)
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    const size_t first = inRange ? fLower : 0;
    const size_t last = inRange ? fUpper : fView.size();
    if (Size(inRange) == 0)
        return false;
    bool wrapped = false;
    for (size_t step = 0; step < Steps(steps); ++step)
    {
        // A current index past the end also wraps. Example: range [2,5), current 2, one step:
        // current is set to 5, then drops to 4, and false is returned.
        if (fCurrent <= first || fCurrent > last)
        {
            fCurrent = last;
            wrapped = true;
        }
        --fCurrent;
    }
    if (!inRange)
        FilterFromItem(fCurrent);
    return !wrapped;
}

size_t AFileList::AContext::CategoryCount()
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    if (!KeyOn(kCategorySortOrder))
        return 1;
    // Counting moves the filters and bounds, so they are saved here and restored at the end.
    // Example: categories A [0,3), B [3,5) and C [5,6). Filtering from 0, then 3, then 5 reaches
    // outerUpper 6, so the count is 3.
    SaveState();
    size_t count = 1;
    size_t outerLower = 0;
    size_t outerUpper = 0;
    FindOuterBounds(outerLower, outerUpper);
    if (outerLower == outerUpper)
    {
        count = 0;
    }
    else
    {
        FilterFromItem(outerLower);
        while (fUpper != outerUpper && fUpper < fView.size())
        {
            const size_t before = fUpper;
            FilterFromItem(fUpper);
            // This stops a filter step that does not advance, for example when the next item fails
            // the folder filter.
            if (fUpper <= before)
                break;
            ++count;
        }
    }
    RestoreState();
    return count;
}

bool AFileList::AContext::NextCategory(long steps)
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    // When the category key is off, this turns it on and re-sorts the view.
    if (!KeyOn(kCategorySortOrder))
        FilterByCategory(kAllCategories);
    const size_t oldLower = fLower;
    const size_t oldUpper = fUpper;
    size_t outerLower = 0;
    size_t outerUpper = 0;
    FindOuterBounds(outerLower, outerUpper);
    // With no files, the old bounds come back, but the category filter stays at kAllCategories.
    if (outerLower == outerUpper)
    {
        fLower = oldLower;
        fUpper = oldUpper;
    }
    else
    {
        if (fCurrent >= outerUpper || fCurrent < outerLower)
            fCurrent = outerLower;
        FilterFromItem(fCurrent);
        // Example: A [0,3), B [3,5), C [5,6), current in B, two steps. Step one moves to C, step
        // two wraps to A, and the first file of [0,3) becomes current. The result tells whether
        // the range moved, not whether it wrapped.
        for (size_t step = 0; step < Steps(steps); ++step)
            FilterFromItem(fUpper != outerUpper ? fUpper : outerLower);
        ResetCurrentFile(true);
    }
    return !(fLower == oldLower && fUpper == oldUpper);
}

bool AFileList::AContext::PreviousCategory(long steps)
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    if (!KeyOn(kCategorySortOrder))
        FilterByCategory(kAllCategories);
    const size_t oldLower = fLower;
    const size_t oldUpper = fUpper;
    size_t outerLower = 0;
    size_t outerUpper = 0;
    FindOuterBounds(outerLower, outerUpper);
    if (outerLower == outerUpper)
    {
        fLower = oldLower;
        fUpper = oldUpper;
    }
    else
    {
        if (fCurrent >= outerUpper || fCurrent < outerLower)
            fCurrent = outerLower;
        FilterFromItem(fCurrent);
        for (size_t step = 0; step < Steps(steps); ++step)
        {
            // p is the current category's start, or outerUpper when this is the first category (a
            // wrap), so p − 1 is the last item of the previous category. The break keeps p − 1
            // inside the outer range.
            const size_t p = fLower == outerLower ? outerUpper : fLower;
            if (p == outerLower)
                break;
            FilterFromItem(p - 1);
        }
        ResetCurrentFile(true);
    }
    return !(fLower == oldLower && fUpper == oldUpper);
}

// ---- Filters ----

void AFileList::AContext::FilterByDirectory(const std::string& folder)
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    // When the base folder name is "effects", the filter keeps the whole trimmed path and compares
    // full directories. Otherwise only the base folder name is kept.
    std::string trimmed = folder;
    RemoveBoundingSeparators(trimmed);
    std::string base = trimmed;
    BaseFolderName(base);
    const bool exact = base == "effects";
    const std::string value = exact ? trimmed : base;
    const bool flagChanged = exact != fExactDirectory;
    fExactDirectory = exact;
    // An empty value turns the path key off. If the key is already on and exactness changed, the
    // view must be re-sorted, because PathSortCompare depends on fExactDirectory.
    if (value.empty())
        DisableSortOrder(kPathSortOrder);
    else if (KeyOn(kPathSortOrder) && flagChanged)
        Sort();  // folders are compared differently now
    else
        EnableSortOrder(kPathSortOrder);
    fDirectoryFilter = value;
    ApplyFilter();
    ResetCurrentFile(true);
}

void AFileList::AContext::FilterByFilesystem(const AFilesystem& filesystem)
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    if (filesystem == AFilesystem::kInvalidFilesystem)
        DisableSortOrder(kFilesystemSortOrder);
    else
        EnableSortOrder(kFilesystemSortOrder);
    fFilesystemFilter = filesystem;
    ApplyFilter();
    ResetCurrentFile(true);
}

void AFileList::AContext::FilterByCategory(const std::string& category)
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    // The current file is taken before the key changes, because a re-sort would make fCurrent
    // index another file.
    const AHardwareFile current = CurrentFile();
    fCategoryFilter = category;
    if (category == kNoCategoryFilter)
        DisableSortOrder(kCategorySortOrder);
    else
        EnableSortOrder(kCategorySortOrder);
    // Reselecting under kAllCategories makes FilterFromItem set the filter to the current file's
    // own category. Other values refilter and make the range's first file current.
    if (category == kAllCategories)
    {
        SelectLocked(current);
    }
    else
    {
        ApplyFilter();
        ResetCurrentFile(true);
    }
}

void AFileList::AContext::ResetFilter()
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    ResetSortOrder();
    fFilesystemFilter = AFilesystem::kInvalidFilesystem;
    fDirectoryFilter.clear();
    fExactDirectory = false;
    fCategoryFilter = kNoCategoryFilter;
    ApplyFilter();
    ResetCurrentFile(true);
}

void AFileList::AContext::Refresh()
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    // The filters are kept and applied to the rebuilt, re-sorted view.
    RefreshSortedListView();
    Sort();
    ApplyFilter();
    ResetCurrentFile(true);
}

std::vector<AHardwareFile> AFileList::AContext::GetListSubset(unsigned start, unsigned count) const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    std::vector<AHardwareFile> files;
    // start counts from fLower. Example: range [4,10), start 2, count 10: n = min(4, 10) = 4, so
    // items 6 to 9 are copied.
    const size_t size = fUpper - fLower;
    if (start < size)
    {
        const size_t n = std::min(size - start, static_cast<size_t>(count));
        files.reserve(n);
        for (size_t i = 0; i < n; ++i)
            files.push_back(*fView[fLower + start + i]);
    }
    return files;
}

std::vector<AHardwareFile> AFileList::AContext::GetListSubset(unsigned count) const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    const long index = CurrentIndex();
    if (index < 0)
        return std::vector<AHardwareFile>();
    return GetListSubset(static_cast<unsigned>(index), count);
}

std::string AFileList::AContext::Category() const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    // Only the view size is checked here, not the range.
    if (fCurrent >= fView.size())
        return kNoSelection;
    return fView[fCurrent]->GetCategory();
}

std::string AFileList::AContext::ItemPath() const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    if (fCurrent >= fView.size())
        return kNoSelection;
    return AFileList::MessagePath(*fView[fCurrent]);
}

std::string AFileList::AContext::ItemName() const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    if (fCurrent >= fView.size())
        return std::string();
    return fView[fCurrent]->GetNameWithoutCategory();
}

void AFileList::AContext::AddFile(const AHardwareFile& file)
{
    // The file is selected even when already listed, which makes the listed entry current. The
    // broadcast is sent after the lock is released and only for a new file.
    bool added = false;
    {
        const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
        added = fOwner->AddFile(file, false);
        SelectLocked(file);
    }
    if (added)
        fOwner->BroadcastChange(AFileList::MessagePath(file));
}

void AFileList::AContext::Erase(const AHardwareFile& file)
{
    // EraseFile takes the lock itself and broadcasts after releasing it.
    fOwner->EraseFile(file);
}

void AFileList::AContext::Erase()
{
    const AHardwareFile current = CurrentFile();
    if (current.GetRelativePath().empty())
        return;
    Erase(current);
}

AFileList::AContext* AFileList::AContext::Clone() const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    // The clone starts with every key off, and only the filters whose keys are on here are
    // replayed. BuildSortOrder's fixed sequence makes the clone's key order match. The current
    // file is selected last, so the clone's range is set around it.
    AContext* clone = fOwner->InitContext();
    if (KeyOn(kFilesystemSortOrder))
        clone->FilterByFilesystem(fFilesystemFilter);
    if (KeyOn(kPathSortOrder))
        clone->FilterByDirectory(fDirectoryFilter);
    if (KeyOn(kCategorySortOrder))
        clone->FilterByCategory(fCategoryFilter);
    clone->Select(CurrentFile());
    return clone;
}

AFilesystem AFileList::AContext::FilesystemFilter() const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    return fFilesystemFilter;
}

std::string AFileList::AContext::DirectoryFilter() const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    return fDirectoryFilter;
}

std::string AFileList::AContext::CategoryFilter() const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    return fCategoryFilter;
}

uint32_t AFileList::AContext::EnabledSortKeys() const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    return fEnabledKeys;
}

std::vector<AFileList::AContext::ContextSortOrder> AFileList::AContext::SortOrder() const
{
    const std::lock_guard<std::recursive_mutex> lock(fOwner->GetLock());
    return fSortOrder;
}

// ---- Ordering and filtering ----

void AFileList::AContext::EnableSortOrder(ContextSortOrder key)
{
    // Each key change re-sorts the whole view but leaves the bounds alone, so the filter methods
    // apply the filter afterwards.
    if (KeyOn(key))
        return;
    fEnabledKeys |= key;
    BuildSortOrder();
    Sort();
}

void AFileList::AContext::DisableSortOrder(ContextSortOrder key)
{
    if (!KeyOn(key))
        return;
    fEnabledKeys &= ~static_cast<uint32_t>(key);
    BuildSortOrder();
    Sort();
}

void AFileList::AContext::ResetSortOrder()
{
    fEnabledKeys = 0;
    BuildSortOrder();
    Sort();
}

void AFileList::AContext::BuildSortOrder()
{
    // Enabled keys come first in this sequence, then the disabled ones. Example: with filesystem
    // and category on, the order is filesystem, category, path, name.
    static const ContextSortOrder kSequence[] = {kPathSortOrder, kFilesystemSortOrder, kCategorySortOrder,
                                                 kNameSortOrder};
    fSortOrder.clear();
    for (ContextSortOrder key : kSequence)
        if (KeyOn(key))
            fSortOrder.push_back(key);
    for (ContextSortOrder key : kSequence)
        if (!KeyOn(key))
            fSortOrder.push_back(key);
}

void AFileList::AContext::Sort()
{
    std::sort(fView.begin(), fView.end(), SortCompareFunctor{this, false});
}

void AFileList::AContext::ResetBounds()
{
    fLower = 0;
    fUpper = fView.size();
}

size_t AFileList::AContext::GroupEnd(size_t from, size_t to) const
{
    // This uses the grouping comparison, which checks only enabled keys and never the name.
    const auto end = std::upper_bound(fView.begin() + static_cast<long>(from), fView.begin() + static_cast<long>(to),
                                      fView[from], SortCompareFunctor{this, true});
    return static_cast<size_t>(end - fView.begin());
}

std::string AFileList::AContext::FolderKey(const AHardwareFile& file) const
{
    const std::string directory = file.GetRelativeDirectory();
    std::string base = directory;
    BaseFolderName(base);
    return base == "effects" ? directory : base;
}

void AFileList::AContext::ApplyFilter()
{
    // A group that fails the store or folder filter is skipped as a whole. With the category key
    // off, the category is not checked. If no group passes, the range ends up empty at the view's
    // end.
    ResetBounds();
    size_t groupEnd = fUpper;
    while (fLower != fUpper)
    {
        groupEnd = GroupEnd(fLower, fUpper);
        const AHardwareFile& file = *fView[fLower];
        if (KeyOn(kFilesystemSortOrder) && file.GetFilesystem() != fFilesystemFilter)
        {
            fLower = groupEnd;
            continue;
        }
        if (KeyOn(kPathSortOrder))
        {
            std::string folder = file.GetRelativeDirectory();
            if (!fExactDirectory)
                BaseFolderName(folder);
            if (folder != fDirectoryFilter)
            {
                fLower = groupEnd;
                continue;
            }
        }
        if (!KeyOn(kCategorySortOrder))
            break;
        if (fCategoryFilter != kAllCategories && file.GetCategory() != fCategoryFilter)
        {
            fLower = groupEnd;
            continue;
        }
        break;
    }
    fUpper = groupEnd;
}

bool AFileList::AContext::FilterFromItem(size_t position)
{
    // True even when nothing changed. The range is recomputed only when the store or category
    // filter changed.
    if (position >= fView.size())
        return false;
    const AHardwareFile& file = *fView[position];
    if (KeyOn(kPathSortOrder) && FolderKey(file) != fDirectoryFilter)
        return false;
    bool changed = false;
    if (KeyOn(kFilesystemSortOrder) && file.GetFilesystem() != fFilesystemFilter)
    {
        fFilesystemFilter = file.GetFilesystem();
        changed = true;
    }
    if (KeyOn(kCategorySortOrder) && file.GetCategory() != fCategoryFilter)
    {
        fCategoryFilter = file.GetCategory();
        changed = true;
    }
    if (changed)
        ApplyFilter();
    return true;
}

void AFileList::AContext::FindOuterBounds(size_t& outerLower, size_t& outerUpper)
{
    // The category filter is left at kAllCategories, so callers restore state or refilter
    // afterwards.
    fCategoryFilter = kAllCategories;
    ApplyFilter();
    outerLower = fLower;
    outerUpper = fUpper;
}

void AFileList::AContext::SaveState()
{
    // There is one slot, and the keys and the view are not saved.
    fSaved.fLower = fLower;
    fSaved.fUpper = fUpper;
    fSaved.fCurrent = fCurrent;
    fSaved.fDirectoryFilter = fDirectoryFilter;
    fSaved.fFilesystemFilter = fFilesystemFilter;
    fSaved.fCategoryFilter = fCategoryFilter;
    fSaved.fExactDirectory = fExactDirectory;
}

void AFileList::AContext::RestoreState()
{
    fLower = fSaved.fLower;
    fUpper = fSaved.fUpper;
    fCurrent = fSaved.fCurrent;
    fDirectoryFilter = fSaved.fDirectoryFilter;
    fFilesystemFilter = fSaved.fFilesystemFilter;
    fCategoryFilter = fSaved.fCategoryFilter;
    fExactDirectory = fSaved.fExactDirectory;
}

void AFileList::AContext::RefreshSortedListView()
{
    fView.clear();
    fView.reserve(fOwner->fEntries.size());
    for (Position it = fOwner->fEntries.begin(); it != fOwner->fEntries.end(); ++it)
        fView.push_back(it);
}

// ---- Following the owner's set ----

size_t AFileList::AContext::InsertionIndex(Position entry) const
{
    // upper_bound places a new entry after every element that compares equal.
    const auto at = std::upper_bound(fView.begin(), fView.end(), entry, SortCompareFunctor{this, false});
    return static_cast<size_t>(at - fView.begin());
}

void AFileList::AContext::PostInsertNotify(Position entry)
{
    const size_t index = InsertionIndex(entry);
    bool refilter = false;
    // Indexes at or after the insertion point shift up. A bound exactly at the insertion point
    // forces a refilter, because the new entry may belong to that group. Example: range [3,6);
    // inserting at 2 gives [4,7), while inserting at 6 refilters.
    if (fCurrent >= index)
        ++fCurrent;
    if (fLower > index)
        ++fLower;
    else if (fLower == index)
        refilter = true;
    if (fUpper > index)
        ++fUpper;
    else if (fUpper == index)
        refilter = true;
    fView.insert(fView.begin() + static_cast<long>(index), entry);
    if (refilter)
        ApplyFilter();
}

void AFileList::AContext::PreDeleteNotify(Position entry)
{
    const auto found = std::find(fView.begin(), fView.end(), entry);
    if (found == fView.end())
        return;
    const size_t index = static_cast<size_t>(found - fView.begin());
    // Example: range [2,5), current 4, erasing 4: fUpper drops to 4, so current moves back to 3.
    // An entry not in the view changes nothing.
    if (fCurrent > index)
        --fCurrent;
    if (fLower > index)
        --fLower;
    if (fUpper > index)
        --fUpper;
    if (fCurrent == fUpper && fLower != fUpper)
        --fCurrent;
    fView.erase(found);
}

void AFileList::AContext::UnmountNotify(const AFilesystem& filesystem)
{
    // The owner has already erased this store's entries, so only a filter on that store is cleared
    // here.
    if (fFilesystemFilter == filesystem)
        FilterByFilesystem(AFilesystem::kInvalidFilesystem);
}

// ---- Comparisons ----

bool AFileList::AContext::SortCompare(Position a, Position b, bool grouping) const
{
    // When grouping, disabled keys and the name are skipped. The first non-zero key decides, and
    // equal elements give false, as std::sort needs.
    for (ContextSortOrder key : fSortOrder)
    {
        int order = 0;
        switch (key)
        {
            case kFilesystemSortOrder:
                if (grouping && !KeyOn(key))
                    continue;
                order = FilesystemSortCompare(a, b);
                break;
            case kPathSortOrder:
                if (grouping && !KeyOn(key))
                    continue;
                order = PathSortCompare(a, b, grouping);
                break;
            case kCategorySortOrder:
                if (grouping && !KeyOn(key))
                    continue;
                order = CategorySortCompare(a, b, grouping);
                break;
            case kNameSortOrder:
                if (grouping)
                    continue;
                order = NameSortCompare(a, b);
                break;
        }
        if (order != 0)
            return order < 0;
    }
    return false;
}

int AFileList::AContext::FilesystemSortCompare(Position a, Position b) const
{
    return CompareIgnoringCase(a->GetFilesystem().GetMountInfo(), b->GetFilesystem().GetMountInfo());
}

int AFileList::AContext::PathSortCompare(Position a, Position b, bool grouping) const
{
    // Outside exact mode, one folder name under different parents forms a single group when
    // grouping or when the category key is on.
    if ((grouping || KeyOn(kCategorySortOrder)) && !fExactDirectory)
        return CompareIgnoringCase(a->GetBaseFolderName(), b->GetBaseFolderName());
    return CompareIgnoringCase(a->GetRelativeDirectory(), b->GetRelativeDirectory());
}

int AFileList::AContext::CategorySortCompare(Position a, Position b, bool grouping) const
{
    // This makes every category one group, which FindOuterBounds relies on.
    if (grouping && fCategoryFilter == kAllCategories)
        return 0;
    return CompareIgnoringCase(a->GetCategory(), b->GetCategory());
}

int AFileList::AContext::NameSortCompare(Position a, Position b) const
{
    return CompareIgnoringCase(a->GetFileName(), b->GetFileName());
}
