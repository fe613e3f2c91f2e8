/*
 * Holds one pattern track: paired note entries and control events in ordered sets guarded by a
 * recursive mutex, a drum kit held either by reference count or as a file to load on demand,
 * per-note mute and solo sets, and mixer settings that can be broadcast. Single note events pair
 * up through one pending note-on slot per note, and the nested quantizer snaps ticks to the
 * track's grid and folds them into the track's length. Changing quantization or swing only raises
 * fNeedsQuantize; QuantizeNotes then re-snaps every stored entry. Most operations need a pattern,
 * because without one the track has no length and range work is skipped.
 */
#include "firmware/modes/model/pattern/ATrack.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "base/messages/ATrackParamMessage.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/ATimeSignature.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <climits>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <vector>

namespace
{
    // Recursive because locked methods call other locking ones, e.g. DeleteNoteEventRangeUnfolded
    // calls DeleteNoteEvent and AddNoteEvent's callers may already hold the lock.
    typedef std::lock_guard<std::recursive_mutex> AScopedMutex;

    bool NoteInTable(uint32_t note)
    {
        return note < static_cast<uint32_t>(ATrack::kNumNotes);
    }
}

// Quantizes events and entries to the track's grid, folded into its length. A note-off that
// would end on or before the note-on quantized last for its note moves one grid later.
class ATrack::AQuantizeNote
{
public:
    // Every slot of fLastOn starts as kUnset, so a note-off whose note-on this quantizer never saw
    // is not pushed later.
    AQuantizeNote(const AQuantizer& quantizer, int32_t length) : fQuantizer(quantizer), fLength(length)
    {
        for (int32_t& tick : fLastOn)
            tick = kUnset;
    }

    void operator()(ANoteEvent& event)
    {
        // Quantizes first, then folds: with length 384 and grid 24, raw tick 380 snaps to 384 and
        // folds to 0.
        int32_t q = Fold(fQuantizer(event.fRawTick, false));
        if (NoteInTable(event.fNote))
        {
            int32_t& last = fLastOn[event.fNote];
            if (!event.IsNoteOff())
                last = q;
            else if (fQuantizer.Quantization() != kQuantizeOff && last != kUnset && last >= q)
                q += fQuantizer.QuantizationTicks();
        }
        event.fQuantizedTick = q;
    }

    // True when the entry changed.
    bool operator()(ANoteEntry& entry) const
    {
        // The entry form ignores fLastOn and is const. It reports a change so that
        // ProcessNotesLocked re-sorts only the entries that moved.
        const int32_t on = Fold(fQuantizer(entry.fOn.fRawTick, false));
        const int32_t off = Fold(fQuantizer(entry.fRawOffTick, false));
        const bool changed = on != entry.fOn.fQuantizedTick || off != entry.fQuantizedOffTick;
        entry.fOn.fQuantizedTick = on;
        entry.fQuantizedOffTick = off;
        return changed;
    }

    static constexpr int32_t kUnset = INT32_MIN;

    // A note-off added alone is measured against the note-on waiting for it.
    void Remember(uint32_t note, int32_t onTick)
    {
        // Lets a caller seed the quantized tick of a note-on that was stored earlier, since a
        // fresh quantizer starts with every note unset.
        if (NoteInTable(note))
            fLastOn[note] = onTick;
    }

private:
    // A length of 0 (no pattern or no valid length) leaves ticks unfolded, and a negative tick
    // stays negative under %.
    int32_t Fold(int32_t tick) const { return fLength > 0 ? tick % fLength : tick; }

    AQuantizer fQuantizer;
    int32_t fLength;
    int32_t fLastOn[ATrack::kNumNotes];
};

ANoteEvent ATrack::ANoteEntry::Off() const
{
    // Rebuilds a note-off from the entry, with velocity 0 at the quantized end tick.
    return ANoteEvent(fOn.fNote, 0.0f, fQuantizedOffTick, -1, 0, ANoteEvent::kNoDuration);
}

std::ostream& operator<<(std::ostream& stream, const ATrack::ANoteEntry& entry)
{
    stream << entry.fOn << ", off:" << entry.fRawOffTick << ", qOff:" << entry.fQuantizedOffTick;
    return stream;
}

ATrack::ATrack() = default;

ATrack::ATrack(const ATrack& other)
{
    *this = other;
}

// Copies the other track's shared state into locals under its lock, then applies them under this
// track's lock, so the two mutexes are never held together.
ATrack& ATrack::operator=(const ATrack& other)
{
    if (this == &other)
        return *this;
    // An id that is already set is kept; only a track whose id is still 0 takes the other's.
    if (fId == 0)
        fId = other.fId;
    // A kit that is not loaded yet travels as its file.
    ADrumkit* kit = nullptr;
    AHardwareFile kitFile;
    NoteEntries notes;
    ControlEvents controls;
    bool needsQuantize = false;
    {
        AScopedMutex lock(other.fMutex);
        // The notes travel with whether they still wait for the track's grid and swing.
        needsQuantize = other.fNeedsQuantize.load();
        kit = other.fKit;
        // The extra reference keeps the kit alive between releasing the other lock and SetKit
        // taking this track's own reference; it is dropped again below.
        if (kit != nullptr)
            kit->AddRef();
        kitFile = other.fKitFile;
        notes = other.fNoteEntries;
        controls = other.fControlEvents;
    }
    if (kit != nullptr)
    {
        SetKit(kit);
        kit->ReleaseRef();
    }
    else
    {
        // An unloaded kit is copied as its file and will be loaded by Kit() when it is needed.
        SetKit(kitFile);
    }
    fBarLength = other.fBarLength.load();
    fExternal = other.fExternal.load();
    fMuted = other.fMuted.load();
    fQuantization = other.fQuantization.load();
    fSwing = other.fSwing.load();
    fMixx = other.fMixx;
    {
        AScopedMutex lock(fMutex);
        fNoteEntries.swap(notes);
        fControlEvents.swap(controls);
        fNeedsQuantize = needsQuantize;
    }
    // The entries' fMuted flags arrive already set from the copied entries, so the sets are copied
    // without recomputing the flags.
    fMutedNotes = other.fMutedNotes;
    fSoloedNotes = other.fSoloedNotes;
    fPattern = other.fPattern;
    return *this;
}

ATrack::~ATrack()
{
    DeleteKit();
}

void ATrack::SetQuantization(QuantizeIndex quantization)
{
    fQuantization = quantization;
    // Only marks the track; stored entries keep their old quantized ticks until QuantizeNotes
    // runs. SetSwing below does the same.
    fNeedsQuantize = true;
}

void ATrack::SetSwing(float swing)
{
    fSwing = swing;
    fNeedsQuantize = true;
}

int32_t ATrack::TicksPerBeat() const
{
    if (fPattern == nullptr)
        return 0;
    // Returns 0 without a pattern.
    return ABeatClock::CalculateTicksPerBeat(fPattern->TimeSig().BeatNoteValue(), fPattern->Ppq());
}

int32_t ATrack::TickLength() const
{
    if (fPattern == nullptr)
        return 0;
    const long ticks = ABeatClock::CalculateTicksFromBars(fBarLength.load(), fPattern->TimeSig(), fPattern->Ppq());
    // Returns 0 with no pattern or when the bar count gives no ticks or more than fit in int32.
    // Callers treat 0 as "no length": ranges are skipped and ticks stay unfolded.
    return ticks > 0 && ticks <= INT32_MAX ? static_cast<int32_t>(ticks) : 0;
}

// ---------------------------------------------------------------------------------------
// Kit

AHardwareFile ATrack::KitPath() const
{
    AScopedMutex lock(fMutex);
    return fKitFile;
}

bool ATrack::IsKitLoaded() const
{
    AScopedMutex lock(fMutex);
    return fKit != nullptr;
}

bool ATrack::HasKit() const
{
    AScopedMutex lock(fMutex);
    // True for a loaded kit, and also for a non-empty kit path that has not been loaded yet.
    return fKit != nullptr || !fKitFile.GetRelativePath().empty();
}

ADrumkit* ATrack::LoadedKit() const
{
    AScopedMutex lock(fMutex);
    // Never loads. A returned kit carries an added reference that the caller must release.
    if (fKit != nullptr)
        fKit->AddRef();
    return fKit;
}

// Returns a referenced kit and loads it from the kit file if needed. The lock is released during
// the load, so other callers do not block on it.
ADrumkit* ATrack::Kit()
{
    {
        AScopedMutex lock(fMutex);
        if (fKit != nullptr)
        {
            fKit->AddRef();
            return fKit;
        }
    }
    const AHardwareFile file = KitPath();
    if (!file.Exists())
        return nullptr;
    // The wait is shown before the load, and the completion event is posted on success and failure
    // alike, so the wait always ends.
    AFirmwareServices::Wait("Loading samples...", KitDataLoadComplete);
    bool flags[ADrumkit::kSampleMaskSize];
    for (int note = 0; note < ADrumkit::kSampleMaskSize; ++note)
        flags[note] = NoteHasEvents(note);
    ADrumkit* loaded = nullptr;
    try
    {
        loaded = ADrumkit::load(file, static_cast<BroadcastMessageId>(0), nullptr, nullptr, flags);
    }
    catch (const std::exception& error)
    {
        // A failed load is only printed and is treated as no kit.
        std::cout << error.what() << "\n";
        loaded = nullptr;
    }
    AFirmwareServices::Post(AFirmwareEvent(KitDataLoadComplete, nullptr, 0, nullptr, kNoModifiers));
    if (loaded == nullptr)
        return nullptr;
    AScopedMutex lock(fMutex);
    // The kit or its file may have changed while the lock was free. In that case the fresh load is
    // released, and whatever kit is now set is returned, or null.
    if (fKit == nullptr && fKitFile == file)
    {
        // The load's own reference becomes the track's.
        fKit = loaded;
    }
    else
    {
        loaded->ReleaseRef();
        if (fKit == nullptr)
            return nullptr;
    }
    // This reference belongs to the caller, separate from the one the track keeps.
    fKit->AddRef();
    return fKit;
}

void ATrack::SetKit(const AHardwareFile& file)
{
    AScopedMutex lock(fMutex);
    // Drops any loaded kit, so the next Kit() call loads from the new file.
    DeleteKit();
    fKitFile = file;
}

void ATrack::SetKit(ADrumkit* kit)
{
    AScopedMutex lock(fMutex);
    ADrumkit* previous = fKit;
    // The path is cleared first and refilled from the kit by UpdateKit. With a null kit it stays
    // empty, so HasKit becomes false.
    fKitFile.SetRelativePath(std::string());
    fKit = nullptr;
    if (kit != nullptr)
    {
        // The new kit gains a reference before the previous kit loses its own, so passing in the
        // current kit again cannot drop its count to zero.
        kit->AddRef();
        fKit = kit;
        UpdateKit();
    }
    if (previous != nullptr)
        previous->ReleaseRef();
}

void ATrack::UpdateKit()
{
    AScopedMutex lock(fMutex);
    fKitFile = fKit != nullptr ? fKit->GetFile() : AHardwareFile::kInvalidFile;
}

void ATrack::DeleteKit()
{
    AScopedMutex lock(fMutex);
    // The kit file is kept, so the kit can be loaded again.
    if (fKit != nullptr)
        fKit->ReleaseRef();
    fKit = nullptr;
}

std::string ATrack::KitOrTypeName() const
{
    if (IsExternal())
        return "External";
    return KitPath().GetFileBaseName();
}

// ---------------------------------------------------------------------------------------
// Notes

void ATrack::AddNoteEvent(ANoteEvent& event, bool quantize)
{
    // The pending note-ons and the quantizer's table hold MIDI notes only.
    if (!NoteInTable(event.fNote))
        return;
    if (quantize)
    {
        // A fresh quantizer is built for each event. A note-off still has to measure against the
        // note-on waiting in its slot, so that note-on's quantized tick is seeded first.
        AQuantizeNote quantizer(Quantizer(), TickLength());
        const ANoteEvent& waiting = fPendingNoteOns[event.fNote];
        // A slot with a negative raw tick is empty; any other value is a note-on waiting for its
        // off.
        if (event.IsNoteOff() && waiting.fRawTick >= 0)
            quantizer.Remember(event.fNote, waiting.fQuantizedTick);
        quantizer(event);
    }
    if (fMutedNotes.count(event.fNote) != 0)
        event.fMuted = true;
    ANoteEvent& slot = fPendingNoteOns[event.fNote];
    const bool slotFree = slot.fRawTick < 0;
    ANoteEntry entry;
    if (event.IsNoteOff())
    {
        // A note-off with no waiting note-on is dropped.
        if (slotFree)
            return;
        // Closes the waiting note at the off's tick and empties the slot. Empty slots use -1, as
        // the check above expects.
        entry = ANoteEntry(slot, event.PlayTick(), event.PlayTick());
        slot.fRawTick = -1;
        slot.fQuantizedTick = -1;
    }
    else if (event.fDuration < 0)
    {
        // A note-on without a duration waits for its off. If another note-on is already waiting
        // for the same note, that waiting note is closed at the new note's tick.
        if (slotFree)
        {
            slot = event;
            return;
        }
        entry = ANoteEntry(slot, event.PlayTick(), event.PlayTick());
    }
    else
    {
        // A note-on with a duration is stored whole, e.g. on 96 with duration 48 ends at 144. The
        // end is not folded.
        const int32_t end = event.PlayTick() + event.fDuration;
        entry = ANoteEntry(event, end, end);
    }
    // Only the entry set is locked; fPendingNoteOns is changed outside the lock.
    AScopedMutex lock(fMutex);
    fNoteEntries.insert(entry);
}

void ATrack::AddNoteEvent(int note, float velocity, long tick)
{
    // Negative notes are dropped before the unsigned cast would turn them into large values.
    if (note < 0)
        return;
    ANoteEvent event(static_cast<uint32_t>(note), velocity, static_cast<int32_t>(tick), -1, 0, ANoteEvent::kNoDuration);
    AddNoteEvent(event, true);
}

void ATrack::AddNoteEvent(ANoteEvent& on, ANoteEvent& off, bool quantize)
{
    if (quantize)
    {
        const int32_t length = TickLength();
        AQuantizeNote quantizer(Quantizer(), length);
        // The on is quantized before the off so the off is measured against the on's quantized
        // tick, and may be pushed one grid later.
        quantizer(on);
        quantizer(off);
        if (on.fDuration >= 0)
            on.fDuration = off.PlayTick() > on.PlayTick() ? off.PlayTick() - on.PlayTick() : length - on.PlayTick();
    }
    // Clears this pitch's notes in the span first, so the recording replaces them. If the on has a
    // duration it is stored whole and the off then finds an empty slot and is dropped; otherwise
    // the on waits and the off closes it.
    DeleteNoteEventRange(on.fNote, on.PlayTick(), off.PlayTick());
    AddNoteEvent(on, false);
    AddNoteEvent(off, false);
}

void ATrack::DeleteNoteEvent(const ANoteEntry& entry)
{
    AScopedMutex lock(fMutex);
    ANoteEntry copy(entry);
    const int32_t length = TickLength();
    // The unsigned compare also catches a negative quantized tick. The copy's tick is folded so it
    // matches the stored key: with length 384, play tick 400 becomes 16.
    if (length > 0 && static_cast<uint32_t>(copy.fOn.fQuantizedTick) > static_cast<uint32_t>(length))
        copy.fOn.SetRawTick(
            static_cast<int32_t>(static_cast<uint32_t>(copy.fOn.PlayTick()) % static_cast<uint32_t>(length)));
    // equal_range finds the entries that sort as equal; only those whose note-on matches exactly
    // are erased.
    auto range = fNoteEntries.equal_range(copy);
    for (auto it = range.first; it != range.second;)
    {
        if (it->fOn == copy.fOn)
            it = fNoteEntries.erase(it);
        else
            ++it;
    }
}

void ATrack::DeleteNoteEvents(int note)
{
    AScopedMutex lock(fMutex);
    for (auto it = fNoteEntries.begin(); it != fNoteEntries.end();)
    {
        if (note == -1 || it->fOn.fNote == static_cast<uint32_t>(note))
            it = fNoteEntries.erase(it);
        else
            ++it;
    }
}

bool ATrack::InRange(const ANoteEntry& entry, int32_t from, int32_t to)
{
    const ARange span(entry.fOn.PlayTick(), entry.fQuantizedOffTick);
    // Treats `to` as an exclusive end; an entry counts if it covers either end of the stretch or
    // lies wholly inside it.
    return span.Contains(from) || span.Contains(to - 1) || (span.fLower >= from && span.fUpper <= to);
}

bool ATrack::DeleteNoteEventRange(unsigned long note, long from, long to)
{
    const int32_t length = TickLength();
    if (length <= 0 || note >= static_cast<unsigned long>(kNumNotes))
        return false;
    // A negative end is clamped to 0 before the width is checked.
    if (to < 0)
        to = 0;
    // A stretch wider than the track removes every note of this pitch and reports whether any
    // existed.
    if (std::labs(to - from) > length)
    {
        const bool had = NoteHasEvents(static_cast<int>(note));
        DeleteNoteEvents(static_cast<int>(note));
        return had;
    }
    const int32_t start = static_cast<int32_t>(from % length);
    const int32_t end = static_cast<int32_t>(to % length);
    // A stretch crossing the end is split in two: with length 384, 360 to 408 folds to 360 and 24,
    // which gives 0 to 24 and 360 to 383.
    if (end < start)
    {
        const bool head = DeleteNoteEventRange(note, 0, end);
        const bool tail = DeleteNoteEventRange(note, start, length - 1);
        return head || tail;
    }
    return DeleteNoteEventRangeUnfolded(static_cast<uint32_t>(note), start, end);
}

bool ATrack::DeleteNoteEventRangeUnfolded(uint32_t note, int32_t from, int32_t to)
{
    AScopedMutex lock(fMutex);
    // Works on copies, so DeleteNoteEvent can erase from the set while this loop walks the vector.
    std::vector<ANoteEntry> entries;
    for (const ANoteEntry& entry : fNoteEntries)
        if (entry.fOn.fNote == note)
            entries.push_back(entry);
    if (entries.empty())
        return false;
    auto first = entries.begin();
    // Only the first run of consecutive overlapping entries, in set order, is handled.
    while (first != entries.end() && !InRange(*first, from, to))
        ++first;
    auto last = first;
    while (last != entries.end() && InRange(*last, from, to))
        ++last;
    const ARange range(from, to);
    int counted = 0;
    ANoteEntry kept;
    for (auto it = first; it != last; ++it)
    {
        DeleteNoteEvent(*it);
        // Notes that start inside the stretch are removed. Notes that start before it are cut to
        // end at from - 1: on 10, off 60, stretch 40 to 80 gives off 39 and duration 29.
        if (range.Contains(it->fOn.PlayTick()))
            continue;
        ++counted;
        kept = *it;
        if (kept.fOn.PlayTick() < from)
        {
            // The note keeps sounding up to the stretch; its stored end moves with it.
            kept.fQuantizedOffTick = from - 1;
            kept.fRawOffTick = from - 1;
            if (kept.fOn.fDuration >= 0)
            {
                kept.fOn.fDuration = (from - 1) - kept.fOn.PlayTick();
                std::cout << "Truncated duration = " << kept.fOn.fDuration << "\n";
            }
        }
    }
    // Only the last truncated note of the run is put back.
    if (counted > 0)
        fNoteEntries.insert(kept);
    // True whenever this pitch had any entries, even if none overlapped the stretch.
    return true;
}

void ATrack::DeleteAllNoteEvents()
{
    AScopedMutex lock(fMutex);
    fNoteEntries.clear();
}

void ATrack::DeleteAllControlEvents()
{
    AScopedMutex lock(fMutex);
    fControlEvents.clear();
}

void ATrack::Clear()
{
    DeleteAllNoteEvents();
    DeleteAllControlEvents();
}

namespace
{
    // Erases the members whose key lies in [from, to] of a track of `length` ticks; a stretch
    // of a whole length or more is the whole track, one that crosses the end is two.
    template <typename Set, typename Key>
    void EraseStretch(Set& set, long from, long to, int32_t length, Key key)
    {
        // A stretch a whole track long or more empties the set.
        if (to - from >= length)
        {
            set.clear();
            return;
        }
        const int32_t start = static_cast<int32_t>(static_cast<uint32_t>(from) % static_cast<uint32_t>(length));
        const int32_t end = static_cast<int32_t>(static_cast<uint32_t>(to) % static_cast<uint32_t>(length));
        for (auto it = set.begin(); it != set.end();)
        {
            const int32_t tick = key(*it);
            // Both ends are inclusive. When the folded start is past the folded end, the stretch
            // wraps, and ticks at either end of the track count as inside.
            const bool inside = start <= end ? (tick >= start && tick <= end) : (tick >= start || tick <= end);
            if (inside)
                it = set.erase(it);
            else
                ++it;
        }
    }
}

void ATrack::ReplaceNoteEventsFromPosition(long from, long to, const NoteEntries& entries)
{
    const int32_t length = TickLength();
    // With no replacements nothing is erased either.
    if (entries.empty() || length <= 0)
        return;
    AScopedMutex lock(fMutex);
    EraseStretch(fNoteEntries, from, to, length, [](const ANoteEntry& entry) { return entry.fOn.PlayTick(); });
    for (const ANoteEntry& entry : entries)
        fNoteEntries.insert(entry);
}

template <typename Change>
void ATrack::ProcessNotes(Change change)
{
    AScopedMutex lock(fMutex);
    ProcessNotesLocked(change);
}

template <typename Change>
void ATrack::ProcessNotesLocked(Change change)
{
    NoteEntries kept;
    for (auto it = fNoteEntries.begin(); it != fNoteEntries.end();)
    {
        ANoteEntry copy(*it);
        // The change works on a copy, and entries it leaves unchanged stay where they are.
        if (!change(copy))
        {
            ++it;
            continue;
        }
        auto next = std::next(it);
        // Changed entries are extracted with their node, rewritten, and parked in `kept`. They are
        // reinserted only after the walk, so an entry that sorts later is not visited twice.
        NoteEntries::node_type node = fNoteEntries.extract(it);
        node.value() = copy;
        kept.insert(std::move(node));
        it = next;
    }
    while (!kept.empty())
        fNoteEntries.insert(kept.extract(kept.begin()));
}

void ATrack::RequantizeLocked()
{
    const AQuantizeNote quantizer(Quantizer(), TickLength());
    ProcessNotesLocked([&quantizer](ANoteEntry& entry) { return quantizer(entry); });
}

void ATrack::QuantizeNotes()
{
    AScopedMutex lock(fMutex);
    // The flag is cleared under the same lock that the requantizing holds.
    fNeedsQuantize = false;
    RequantizeLocked();
}

bool ATrack::NoteHasEvents(int note) const
{
    AScopedMutex lock(fMutex);
    for (const ANoteEntry& entry : fNoteEntries)
        if (static_cast<int64_t>(entry.fOn.fNote) == note)
            return true;
    return false;
}

bool ATrack::HasNotes() const
{
    AScopedMutex lock(fMutex);
    return !fNoteEntries.empty();
}

size_t ATrack::NoteEventCount() const
{
    AScopedMutex lock(fMutex);
    return fNoteEntries.size();
}

void ATrack::FindNotesWithinTime(long from, long to, NoteIterator& first, NoteIterator& last) const
{
    AScopedMutex lock(fMutex);
    const int32_t length = TickLength();
    if (length <= 0)
    {
        first = last = fNoteEntries.end();
        return;
    }
    // Both ends are folded, e.g. 400 to 448 on a 384-tick track gives 16 to 64. A folded end
    // before the start gives an empty span, and the search does not wrap past the track end.
    from %= length;
    to %= length;
    const long width = std::min<long>(to - from, length);
    const long end = from + width;
    ANoteEntry probe;
    probe.fOn.SetRawTick(static_cast<int32_t>(from));
    first = fNoteEntries.lower_bound(probe);
    last = first;
    while (last != fNoteEntries.end() && last->fOn.PlayTick() < end)
        ++last;
}

// ---------------------------------------------------------------------------------------
// Control events

void ATrack::AddControlEvent(AControlEvent& event, bool fold)
{
    const int32_t length = TickLength();
    AScopedMutex lock(fMutex);
    if (length > 0)
    {
        // The window below is half a beat long (48 ticks at 96 ppq). Same-controller events from
        // the new event's tick up to the window's end are removed, so the new value replaces them.
        if (fold)
            event.fTick %= length;
        const int32_t end = (event.fTick + ABeatClock::Ppq() / 2) % length;
        // When the window wraps past the track end nothing is removed. Without a length the event
        // is stored unfolded and nothing is removed.
        if (event.fTick < end)
        {
            auto it = fControlEvents.lower_bound(AControlEvent(0, 0.0f, event.fTick));
            while (it != fControlEvents.end() && it->fTick < end)
            {
                if (it->fControllerId == event.fControllerId)
                    it = fControlEvents.erase(it);
                else
                    ++it;
            }
        }
    }
    fControlEvents.insert(event);
}

void ATrack::DeleteControlEvent(unsigned long controllerId, long tick)
{
    AScopedMutex lock(fMutex);
    // The probe only sets the tick; controllers are told apart by the check in the loop.
    auto range = fControlEvents.equal_range(AControlEvent(0, 0.0f, static_cast<int32_t>(tick)));
    for (auto it = range.first; it != range.second;)
    {
        if (it->fControllerId == controllerId)
            it = fControlEvents.erase(it);
        else
            ++it;
    }
}

void ATrack::DeleteControlEvents(unsigned long controllerId)
{
    AScopedMutex lock(fMutex);
    for (auto it = fControlEvents.begin(); it != fControlEvents.end();)
    {
        if (it->fControllerId == controllerId)
            it = fControlEvents.erase(it);
        else
            ++it;
    }
}

void ATrack::ReplaceControlEventsFromPosition(long from, long to, const ControlEvents& events)
{
    const int32_t length = TickLength();
    if (events.empty() || length <= 0)
        return;
    AScopedMutex lock(fMutex);
    EraseStretch(fControlEvents, from, to, length, [](const AControlEvent& event) { return event.fTick; });
    for (const AControlEvent& event : events)
        fControlEvents.insert(event);
}

float ATrack::LastPitchBendValue(long tick) const
{
    AScopedMutex lock(fMutex);
    float value = 0.0f;
    long remembered = -1;
    // Returns the latest pitch bend at or before `tick`, or 0 if there is none. The walk stops at
    // the first event after `tick`.
    for (const AControlEvent& event : fControlEvents)
    {
        if (event.fTick > tick)
            break;
        if (event.fControllerId == AControlEvent::kControllerPitchBend && event.fTick > remembered)
        {
            value = event.fValue;
            remembered = event.fTick;
        }
    }
    return value;
}

size_t ATrack::ControlEventCount() const
{
    AScopedMutex lock(fMutex);
    return fControlEvents.size();
}

// ---------------------------------------------------------------------------------------
// Per-note mute and solo

bool ATrack::NoteSilent(uint32_t note) const
{
    // A soloed note always sounds. While any solo exists every other note is silent; otherwise
    // only the muted notes are.
    return fSoloedNotes.count(note) == 0 && (!fSoloedNotes.empty() || fMutedNotes.count(note) != 0);
}

void ATrack::UpdateNoteMutesFromSoloedNotes()
{
    // Recomputes every entry's flag; only flags that change cause the entry to be reinserted.
    ProcessNotes([this](ANoteEntry& entry) {
        const bool silent = NoteSilent(entry.fOn.fNote);
        const bool changed = entry.fOn.fMuted != silent;
        entry.fOn.fMuted = silent;
        return changed;
    });
}

void ATrack::ToggleNoteMutesForNotes(const NoteSet& notes)
{
    // Recomputed from both sets, so a note silenced by another's solo stays silent.
    ProcessNotes([this, &notes](ANoteEntry& entry) {
        if (notes.count(entry.fOn.fNote) == 0)
            return false;
        const bool silent = NoteSilent(entry.fOn.fNote);
        const bool changed = entry.fOn.fMuted != silent;
        entry.fOn.fMuted = silent;
        return changed;
    });
}

void ATrack::MuteNotes(unsigned long note)
{
    const uint32_t key = static_cast<uint32_t>(note);
    // Toggles the note, so calling it twice restores the mute state.
    if (fMutedNotes.count(key) != 0)
        fMutedNotes.erase(key);
    else
        fMutedNotes.insert(key);
    ToggleNoteMutesForNotes(NoteSet{key});
}

void ATrack::SoloNotes(unsigned long note)
{
    const uint32_t key = static_cast<uint32_t>(note);
    if (fSoloedNotes.count(key) != 0)
        fSoloedNotes.erase(key);
    else
        fSoloedNotes.insert(key);
    UpdateNoteMutesFromSoloedNotes();
}

void ATrack::UnmuteAllNotes()
{
    NoteSet muted;
    // The swap empties fMutedNotes before the recompute, so those notes come out unmuted unless a
    // solo still silences them.
    muted.swap(fMutedNotes);
    ToggleNoteMutesForNotes(muted);
}

void ATrack::UnsoloAllNotes()
{
    fSoloedNotes.clear();
    UpdateNoteMutesFromSoloedNotes();
}

void ATrack::SetMutedNotes(const NoteSet& notes)
{
    // Replaces the set and recomputes every entry, not just the changed notes.
    fMutedNotes = notes;
    UpdateNoteMutesFromSoloedNotes();
}

void ATrack::SetSoloedNotes(const NoteSet& notes)
{
    fSoloedNotes = notes;
    UpdateNoteMutesFromSoloedNotes();
}

// ---------------------------------------------------------------------------------------
// Mixx

void ATrack::BroadcastParam(int parameter, float value) const
{
    // Sends the parameter index, this track's id and the value.
    ABroadcaster::BroadcastMessage(
        kMsgTrackMixxParam, AEnvelope(new ATrackParamMessage(parameter, static_cast<int>(fId), value)));
}

void ATrack::SetMixxLevel(int level, bool broadcast)
{
    fMixx.SetLevel(level);
    if (broadcast)
        BroadcastParam(1, static_cast<float>(level) / 127.0f);
}

void ATrack::SetMixxPan(int pan, bool broadcast)
{
    fMixx.SetPan(pan);
    if (broadcast)
        BroadcastParam(9, static_cast<float>(pan) / 140.0f + 0.5f);
}

void ATrack::SetMixxFilterParamOneValue(int value, bool broadcast)
{
    fMixx.SetFilterParamValue(0, value);
    if (broadcast)
        BroadcastParam(17, static_cast<float>(value) / 127.0f);
}

void ATrack::SetMixxFilterParamTwoValue(int value, bool broadcast)
{
    fMixx.SetFilterParamValue(1, value);
    if (broadcast)
        BroadcastParam(25, static_cast<float>(value) / 127.0f);
}

void ATrack::SetMixxFilterMode(int mode, bool)
{
    // The filter mode and the sends below change locally and are never broadcast, whatever the
    // flag says.
    fMixx.SetFilterMode(mode);
}

void ATrack::SetMixxVerbSend(int send, bool)
{
    fMixx.SetVerbSend(send);
}

void ATrack::SetMixxDelaySend(int send, bool)
{
    fMixx.SetDelaySend(send);
}

void ATrack::SetMixxFreakSend(int send, bool)
{
    fMixx.SetFreakSend(send);
}

// ---------------------------------------------------------------------------------------
// Diagnostics

void ATrack::PrintNoteEvents(std::ostream& stream) const
{
    AScopedMutex lock(fMutex);
    for (const ANoteEntry& entry : fNoteEntries)
        stream << entry << "\n";
}

void ATrack::DumpNotes() const
{
    // Track numbers are printed counting from 1.
    std::cout << "----------\n"
              << "Track " << fId + 1 << " notes:\n";
    PrintNoteEvents(std::cout);
    std::cout << "----------\n";
}

void ATrack::PrintAsXml(std::ostream& stream) const
{
    stream << "<Track>\n";
    stream << "   <KitReference>" << KitPath() << "</KitReference>\n";
    stream << "   <BarLength>" << fBarLength.load() << "</BarLength>\n";
    // The notes go out in the same text form as PrintNoteEvents, inside the Track element.
    PrintNoteEvents(stream);
    stream << "</Track>\n";
}
