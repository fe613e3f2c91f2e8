// The song in memory: construction, flags, the entry list and the current position.

#include "firmware/modes/model/song/ASong.h"

#include "firmware/modes/model/song/ASongLoader.h"

#include "engine/core/facade/Core.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

// ---- Entry ----

namespace
{
    // The pattern of every entry that has none of its own yet. Never freed: entries may
    // outlive any owner it could have.
    const std::shared_ptr<APattern>& BlankPattern()
    {
        // The pointer is heap-allocated and never deleted, so the shared pattern it holds is never
        // destroyed at exit. A function-local static is initialised once, even if two threads
        // reach it first together.
        static const auto* blank = new std::shared_ptr<APattern>(std::make_shared<APattern>());
        return *blank;
    }
}

// A default entry shares the blank pattern and has no file, and fEnd starts true, so it is an end
// entry. AddEndPattern relies on this when it appends with emplace_back.
ASong::APatternEntry::APatternEntry() : fPattern(BlankPattern())
{
}

// Atomics cannot be copied, so each one is loaded. The pattern pointer is copied, so the new entry
// shares the same pattern object rather than a copy of it.
ASong::APatternEntry::APatternEntry(const APatternEntry& other)
    : fPattern(other.fPattern),
      fRepeatCount(other.fRepeatCount),
      fLoaded(other.fLoaded.load()),
      fUnreadable(other.fUnreadable.load()),
      fPatternFile(other.fPatternFile),
      fEnd(other.fEnd.load()),
      fCurrentRepeat(other.fCurrentRepeat.load())
{
}

ASong::APatternEntry& ASong::APatternEntry::operator=(const APatternEntry& other)
{
    // Self-assignment returns early, so nothing is read after it has been overwritten.
    if (this == &other)
        return *this;
    fPattern = other.fPattern;
    fRepeatCount = other.fRepeatCount;
    fLoaded = other.fLoaded.load();
    fUnreadable = other.fUnreadable.load();
    fPatternFile = other.fPatternFile;
    fEnd = other.fEnd.load();
    fCurrentRepeat = other.fCurrentRepeat.load();
    return *this;
}

ASong::APatternEntry::~APatternEntry() = default;

APattern& ASong::APatternEntry::EditPattern()
{
    // OwnCopy gives null when nothing else holds the pattern, and the entry then edits in place.
    // Otherwise the copy replaces the shared pointer, and the other holders keep the original.
    if (auto own = OwnCopy())
        fPattern = std::move(own);
    return *fPattern;
}

std::shared_ptr<APattern> ASong::APatternEntry::OwnCopy() const
{
    // BlankPattern keeps a reference of its own. An entry still holding the blank pattern
    // therefore sees a count of at least 2 and always gets a copy, so an edit never changes the
    // blank pattern.
    if (fPattern.use_count() <= 1)
        return nullptr;
    // A copy starts dirty and writable, with no track muted or soloed: this one is the shared
    // pattern as it stands until the edit (the solos an export set included).
    auto own = std::make_shared<APattern>(*fPattern);
    // These two lines put back the save state the fresh copy lost, so the entry reports the same
    // writable and dirty flags as before the edit.
    own->SetWritable(fPattern->Writable());
    own->Dirty(fPattern->IsDirty());
    // This runs only when something is muted or soloed; otherwise the copy's cleared state already
    // matches.
    if (fPattern->AnyMutedTracks() || fPattern->AnySoloedTracks())
        own->ApplyMuteSoloStateFrom(*fPattern);
    return own;
}

std::shared_ptr<APattern> ASong::APatternEntry::CopyOf(const APattern& pattern)
{
    auto copy = std::make_shared<APattern>(pattern);
    copy->SetLive(false);
    return copy;
}

void ASong::APatternEntry::SetPatternFile(const AHardwareFile& file)
{
    fPatternFile = file;
    // The end flag is worked out again from the new file. Loaded and unreadable are cleared, so
    // the next LoadPattern or LoadData reads this file.
    fEnd = fPatternFile.GetFileBaseName().empty();
    fLoaded = false;
    fUnreadable = false;
}

void ASong::APatternEntry::SetPattern(const APattern* pattern)
{
    // A null pointer leaves the entry unchanged.
    if (pattern != nullptr)
        SetPattern(CopyOf(*pattern));
}

std::shared_ptr<APattern> ASong::APatternEntry::SetPattern(std::shared_ptr<APattern> pattern)
{
    if (!pattern)
        return nullptr;
    // The entry's file is built from the pattern's name, so a pattern with an empty base name
    // turns the entry into an end entry.
    fPatternFile = pattern->Name();
    fEnd = fPatternFile.GetFileBaseName().empty();
    // After the swap, the parameter holds the old pattern. Returning it lets the caller release
    // that reference outside the entry lock.
    fPattern.swap(pattern);
    fLoaded = true;
    fUnreadable = false;
    return pattern;
}

void ASong::APatternEntry::SetLoadedPattern(std::shared_ptr<APattern> pattern)
{
    if (!pattern)
        return;
    // Unlike SetPattern, the file and the end flag stay as they were, because the pattern came
    // from that file.
    fPattern = std::move(pattern);
    fLoaded = true;
    fUnreadable = false;
}

bool ASong::APatternEntry::LoadPattern()
{
    // An entry already loaded is not read again.
    if (fLoaded)
        return true;
    ASongLoader loader;
    // The loader reads a one-file list. Give hands the result to this entry and reports whether it
    // got a pattern.
    loader.Read({fPatternFile});
    return loader.Give(*this);
}

bool ASong::APatternEntry::IsValid() const
{
    // The end entry read back from a file names the factory store with an empty path: no
    // pattern either.
    return fPatternFile != AHardwareFile() && !fPatternFile.GetRelativePath().empty();
}

void ASong::APatternEntry::SetRepeatCount(int count)
{
    fRepeatCount = count;
    fCurrentRepeat = 1;
}

// ---- Song ----

ASong::ASong(const AHardwareFile& file) : fFile(file), fCurrentEntry(fEntries.end())
{
}

ASong::ASong(const TiXmlElement* element) : fFile(AHardwareFile::kInvalidFile), fCurrentEntry(fEntries.end())
{
    // Valid() reports Load's result, so a caller can tell a partial read from a whole one.
    fValid = Load(element);
}

ASong::ASong(const ASong& other)
    : ATransportMedia(),
      fFile(other.fFile),
      fDirty(other.fDirty),
      fWritable(other.fWritable),
      fPresets(other.fPresets),
      fCurrentEntry(fEntries.end()),
      fValid(other.fValid)
{
    // The source's iterator points into the source's list, so only its position is carried over,
    // as an index. SetPatternByIndex then sets this song's own iterator.
    int index = 0;
    {
        const std::lock_guard<std::recursive_mutex> lock(other.fEntryLock);
        fEntries = other.fEntries;
        index = other.GetCurrentPatternIndex();
    }
    SetPatternByIndex(index);
}

ASong::~ASong() = default;

void ASong::SetWritable(bool writable)
{
    // The song is marked dirty only on a real change. Setting the same value twice leaves a clean
    // song clean.
    if (writable != fWritable)
        fDirty = true;
    fWritable = writable;
}

bool ASong::IsDirty() const
{
    const ASystemSettings* settings = ASystemSettings::Installed();
    // In plug-in mode the song reports clean whatever edits were made.
    if (settings != nullptr && settings->IsPlugInMode())
        return false;
    return fDirty;
}

AHardwareFile ASong::PresetForBus(const std::string& bus) const
{
    const auto it = fPresets.find(bus);
    // find is used rather than operator[], so asking about an unknown bus adds nothing to the map
    // and gives a default file.
    return it != fPresets.end() ? it->second : AHardwareFile();
}

void ASong::SetPresetForBus(const std::string& bus, const AHardwareFile& preset)
{
    // operator[] adds the bus or replaces its preset.
    fPresets[bus] = preset;
    fDirty = true;
}

// ---- Entries ----

int ASong::GetPatternCount() const
{
    return static_cast<int>(fEntries.size());
}

ASong::APatternEntry* ASong::GetCurrentPattern()
{
    // Null when the list is empty or no entry has been selected.
    return fCurrentEntry != fEntries.end() ? &*fCurrentEntry : nullptr;
}

int ASong::GetCurrentPatternIndex() const
{
    // This is a linear walk. It answers 0 both for the first entry and when no entry is current.
    int index = 0;
    for (auto it = fEntries.begin(); it != fEntries.end(); ++it, ++index)
        if (it == Entries::const_iterator(fCurrentEntry))
            return index;
    return 0;
}

bool ASong::CurrentPatternIsValid() const
{
    return fCurrentEntry != fEntries.end() && fCurrentEntry->IsValid();
}

ASong::APatternEntry* ASong::GetPatternByOffset(int offset)
{
    if (fCurrentEntry == fEntries.end())
        return nullptr;
    // Example: current index 2 with offset -1 gives index 1. An index out of range gives null
    // through GetPatternByIndex.
    const int index = GetCurrentPatternIndex() + offset;
    return GetPatternByIndex(index);
}

ASong::APatternEntry* ASong::GetPatternByIndex(int index)
{
    if (index < 0 || index >= GetPatternCount())
        return nullptr;
    auto it = fEntries.begin();
    std::advance(it, index);
    return &*it;
}

bool ASong::InsertPatternBeforeOffset(int offset, const APatternEntry& entry)
{
    const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
    // The insertion point moves from the current entry by offset, clamped at the list's ends.
    // Example, list A B(current) End: offset 1 inserts before End and B stays current; offset 0 or
    // -1 inserts before B or A, and the new entry becomes current.
    auto position = fCurrentEntry;
    if (offset < 0)
    {
        for (int i = 0; i > offset && position != fEntries.begin(); --i)
            --position;
    }
    else
    {
        for (int i = 0; i < offset && position != fEntries.end(); ++i)
            ++position;
    }
    const auto inserted = fEntries.insert(position, entry);
    // Inserting into a std::list invalidates no iterator, so for a positive offset the current
    // entry stays valid as it is.
    if (offset <= 0 || fCurrentEntry == fEntries.end())
        fCurrentEntry = inserted;
    SetDirty();
    RememberCurrentValues();
    return true;
}

bool ASong::DeletePatternAtOffset(int offset)
{
    {
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        const int target = GetCurrentPatternIndex() + offset;
        // The highest target allowed is count - 2, so the trailing end entry can never be deleted.
        // Example: A B End (count 3) accepts targets 0 and 1 only.
        if (fCurrentEntry == fEntries.end() || target < 0 || target > GetPatternCount() - 2)
            return false;
        auto victim = fEntries.begin();
        std::advance(victim, target);
        // Deleting the current entry first moves current to its successor. Because the target is
        // never the last entry, that successor always exists.
        if (offset == 0)
            ++fCurrentEntry;
        fEntries.erase(victim);
        SetDirty();
        RememberCurrentValues();
    }
    // The broadcast runs after the lock is released.
    BroadcastCurrentBeatData(false);
    return true;
}

void ASong::AddEndPattern()
{
    const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
    // An end entry is appended only when the tail is not already one, so calling this again adds
    // no duplicate.
    if (fEntries.empty() || !fEntries.back().IsEndEntry())
    {
        // A song with no current entry gets the new end entry as current.
        const bool wasUnset = fCurrentEntry == fEntries.end();
        fEntries.emplace_back();
        if (wasUnset)
            fCurrentEntry = std::prev(fEntries.end());
    }
}

void ASong::LoadData()
{
    // The files are read first, without the entry lock: playback goes on meanwhile. Only
    // this thread edits the list, so the entries still to load stay the same.
    std::vector<AHardwareFile> files;
    {
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        for (const APatternEntry& entry : fEntries)
        {
            if (!entry.IsEndEntry() && !entry.IsLoaded())
                files.push_back(entry.GetPatternFile());
        }
    }
    ASongLoader loader;
    loader.Read(files);
    // This is true when there were files to read, even if none of them gave a pattern.
    const bool loadedAny = !files.empty();
    {
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        // This is recorded before stray end entries are removed, so a song sitting on its end
        // entry is still there afterwards.
        const bool currentWasLast = fCurrentEntry != fEntries.end() && std::next(fCurrentEntry) == fEntries.end();
        for (auto it = fEntries.begin(); it != fEntries.end(); ++it)
        {
            if (!it->IsEndEntry() && !it->IsLoaded())
                loader.Give(*it);
        }
        // Only a stray end entry inside the list goes; entries that did not load stay.
        for (auto it = fEntries.begin(); it != fEntries.end();)
        {
            // An end entry that is not last is erased. If it was current, its successor becomes
            // current, and erase returns the next iterator for the walk.
            if (it->IsEndEntry() && std::next(it) != fEntries.end())
            {
                if (it == fCurrentEntry)
                    fCurrentEntry = std::next(it);
                it = fEntries.erase(it);
            }
            else
                ++it;
        }
        AddEndPattern();
        // A single entry can only be the end entry, so it is made current.
        if (currentWasLast || fEntries.size() == 1 || fCurrentEntry == fEntries.end())
            fCurrentEntry = std::prev(fEntries.end());
        // Looping, the cached length and the catch-up state restart, because the loaded entries
        // may change every length.
        fHasLooped = false;
        fCachedTicks = -1;
        fClockAhead = 0;
        fMissedTick = -1;
        RememberCurrentValues();
    }
    // From here on, the port timer drives RunDeferredWork.
    StartRelay();
    if (loadedAny)
        BroadcastCurrentBeatData(false);
}

// ---- Position ----

void ASong::ResetCurrentPattern()
{
    Core::ClearPlayingNotes();
    {
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        // With an empty list, begin equals end and the song has no current entry.
        fCurrentEntry = fEntries.begin();
        if (fCurrentEntry != fEntries.end())
            fCurrentEntry->ResetRepeat();
        fClockAhead = 0;
        fMissedTick = -1;
        RememberCurrentValues();
    }
    BroadcastCurrentBeatData(false);
}

void ASong::GoToEndPattern()
{
    {
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        // The last entry is the end entry, since lists ending elsewhere get one from
        // AddEndPattern.
        fCurrentEntry = fEntries.empty() ? fEntries.end() : std::prev(fEntries.end());
        if (fCurrentEntry != fEntries.end())
            fCurrentEntry->ResetRepeat();
        fClockAhead = 0;
        fMissedTick = -1;
        RememberCurrentValues();
    }
    BroadcastCurrentBeatData(false);
}

void ASong::StepCurrentPattern(int count)
{
    {
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        if (fEntries.empty())
            return;
        if (fCurrentEntry == fEntries.end())
            fCurrentEntry = fEntries.begin();
        // Stepping forward stops at the last entry and stepping back stops at the first. Example:
        // with 3 entries at index 0, a count of 5 stops at index 2.
        for (int i = 0; i < count && std::next(fCurrentEntry) != fEntries.end(); ++i)
            ++fCurrentEntry;
        for (int i = 0; i > count && fCurrentEntry != fEntries.begin(); --i)
            --fCurrentEntry;
        fCurrentEntry->ResetRepeat();
        fClockAhead = 0;
        fMissedTick = -1;
        RememberCurrentValues();
    }
    Core::ClearPlayingNotes();
    BroadcastCurrentBeatData(false);
}

void ASong::SetPatternByIndex(int index)
{
    {
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        // An index past the list falls back to 0.
        if (index >= GetPatternCount())
            index = 0;
        auto it = fEntries.begin();
        int counted = 0;
        // The first entry is index 0 whatever it is; after it, only valid entries are counted.
        // Example: A X(invalid) B C End with index 2 skips X, counts B as 1 and C as 2, and
        // selects C. Running off the end selects A.
        while (it != fEntries.end() && counted < index)
        {
            ++it;
            if (it == fEntries.end())
            {
                it = fEntries.begin();
                break;
            }
            if (it->IsValid())
                ++counted;
        }
        fCurrentEntry = it;
        if (fCurrentEntry != fEntries.end())
            fCurrentEntry->ResetRepeat();
        fClockAhead = 0;
        fMissedTick = -1;
        RememberCurrentValues();
    }
    BroadcastCurrentBeatData(false);
}

void ASong::BroadcastCurrentBeatData(bool playing)
{
    // The beat clock is reset after the broadcasts, so it restarts on the new entry.
    BroadcastTempoAndSignature(playing);
    if (ABeatClock* clock = ABeatClock::Installed())
        clock->Reset();
}

void ASong::BroadcastTempoAndSignature(bool playing)
{
    APattern* pattern = nullptr;
    {
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        if (fCurrentEntry != fEntries.end())
            pattern = &fCurrentEntry->GetPattern();
    }
    if (pattern == nullptr)
        return;
    const ASystemSettings* settings = ASystemSettings::Installed();
    const bool slaved = settings != nullptr && settings->ShouldSlaveToExternalTempo();
    // While playing and slaved to an external tempo, the pattern's own tempo is not sent. The time
    // signature is always sent.
    if (!playing || !slaved)
        pattern->BroadcastTempo();
    pattern->BroadcastTimeSignature();
}

bool ASong::EntryIsLoaded(Entries::const_iterator entry) const
{
    // End entries and unloaded entries contribute no ticks to any sum.
    return entry != fEntries.end() && entry->IsLoaded() && !entry->IsEndEntry();
}

void ASong::RememberCurrentValues()
{
    // With no current entry, the stored lengths are zero.
    if (fCurrentEntry == fEntries.end())
    {
        fCurrentLength = 0;
        fTicksBeforePass = 0;
        return;
    }
    APattern& pattern = fCurrentEntry->GetPattern();
    // An unloaded current entry has length 0, and the other values below still come from its
    // pattern object.
    fCurrentLength = EntryIsLoaded(fCurrentEntry) ? pattern.LengthInTicks(true) : 0;
    long before = 0;
    // The loop sums each loaded entry before the current one, as its length times its repeat
    // count.
    for (auto it = fEntries.begin(); it != fCurrentEntry; ++it)
        if (EntryIsLoaded(it))
            before += it->GetPattern().LengthInTicks(true) * it->GetRepeatCount();
    // Example: A (384 ticks, 2 passes) is followed by the current entry B (192 ticks) on its third
    // pass. That gives 768 + 192 × 2 = 1152 ticks.
    fTicksBeforePass = before + fCurrentLength.load() * (fCurrentEntry->GetCurrentRepeat() - 1);
    fCurrentTicksPerBeat = pattern.TicksPerBeat(0);
    fCurrentInterval = pattern.GetQueueingInterval();
    fCurrentPpq = pattern.Ppq();
}
