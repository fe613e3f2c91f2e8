#pragma once

#include "base/files/AHardwareFile.h"
#include "firmware/core/events/APortTimeClient.h"
#include "firmware/core/events/APortTimer.h"
#include "firmware/midi/ATransportMedia.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class TiXmlElement;
class TiXmlNode;

// A song: an ordered list of pattern entries, each naming a stored pattern, holding it once
// loaded and saying how many passes it plays. The last entry is always the end entry (a pattern
// file with an empty base name): the slot where a new pattern goes; it plays nothing.
//
// As transport media the song hands every stretch to the current entry's pattern, counts a pass
// each time the play position reaches the end of that pattern, moves on when the entry's passes
// are done and after the last entry goes back to the first and stops the engine. The end of a
// pass is read from the position the transport queues, never from when its beat clock wraps:
// an offline render, whose beats may come late, walks the entries exactly as live playback.
//
// Threads. The transport calls QueueEvents, SetPatternHasLooped and the length queries on the
// audio thread: they only try the entry lock (a stretch is skipped while an edit holds it) and
// never block, allocate, broadcast or post. An offline render holds the entry lock for each
// whole cycle (TryHold) and renders a cycle later when it is busy: there nothing is skipped.
// What the playback step cannot do there (resetting the engine's control values, the tempo and
// time-signature broadcasts of a new entry, the firmware's Stop event) is left as deferred
// work that RunDeferredWork carries out on another thread. Everything else runs on the
// firmware thread; edits of the list, of the current position and of which pattern an entry
// holds take the entry lock. The audio thread holds no reference to a pattern of its own, so
// it never drops the last one.
class ASong : public ATransportMedia
{
public:
    static constexpr const char* kRootNodeName = "SongData";
    static constexpr int kSongFileVersion = 1;
    static constexpr const char* kRepeatCountName = "RepeatCount";
    static constexpr const char* kPatternFileName = "PatternFile";

    // An entry holds its pattern shared: the entries that name one pattern file and were
    // loaded together, an entry and its copies, and the song and its copy hold one pattern
    // object, so a song takes memory by its distinct patterns, not by its entries. An edit of
    // one entry's pattern goes through EditPattern, which first gives that entry a copy of its
    // own; a new pattern or file for an entry leaves the others with theirs. A new entry holds
    // the program's one blank pattern.
    //
    // Threads: whoever replaces an entry's pattern (SetPattern, SetLoadedPattern, EditPattern,
    // assignment) holds the song's entry lock while the song may play; copies are made before
    // it and a pattern replaced is dropped after it, so the lock holds only the swap. The
    // audio thread only reads the pattern under that lock and never holds a reference of its
    // own, so a pattern is never freed on it.
    class APatternEntry
    {
    public:
        APatternEntry();
        APatternEntry(const APatternEntry& other);
        APatternEntry& operator=(const APatternEntry& other);
        virtual ~APatternEntry();

        // The pattern the entry plays, shared with the entries that hold the same one: what
        // changes it there (the song-wide solos, its kits, its cached lengths) changes it for
        // them all.
        APattern& GetPattern() { return *fPattern; }
        const APattern& GetPattern() const { return *fPattern; }
        // The pattern for an edit of this entry alone: one the entry shares is copied first,
        // where the caller stands. On a song that may play, make the copy beforehand with
        // OwnCopy and put it in place under the entry lock, which then holds only the swap.
        APattern& EditPattern();
        // A copy for this entry alone of the pattern it shares, as EditPattern makes it; null
        // when no other entry holds it.
        std::shared_ptr<APattern> OwnCopy() const;
        // A copy of a pattern as an entry holds it: it never speaks to the engine itself.
        static std::shared_ptr<APattern> CopyOf(const APattern& pattern);
        // Whether the entry plays the very pattern object the other one plays.
        bool SharesPatternWith(const APatternEntry& other) const { return fPattern == other.fPattern; }
        const AHardwareFile& GetPatternFile() const { return fPatternFile; }
        // A new file; the entry is no longer loaded (the pattern object stays as it was).
        void SetPatternFile(const AHardwareFile& file);
        // A copy of the pattern, whose file becomes the entry's; the entry counts as loaded.
        void SetPattern(const APattern* pattern);
        // The pattern itself, shared, not copied (null: nothing changes); its file becomes the
        // entry's and the entry counts as loaded. Returns the pattern it replaced, for the
        // caller to drop once it has left the entry lock.
        std::shared_ptr<APattern> SetPattern(std::shared_ptr<APattern> pattern);
        // A pattern read from the entry's own file, shared as it was read (clean, not live)
        // with the other entries of that file (null: nothing changes); the entry counts as
        // loaded.
        void SetLoadedPattern(std::shared_ptr<APattern> pattern);
        // Loads the pattern and its kits from the entry's file unless loaded; the result.
        bool LoadPattern();
        bool IsLoaded() const { return fLoaded.load(); }
        // The entry's file was read and gave no pattern (a song, a damaged file, no file): it
        // is shown as a missing pattern. A new file or pattern for the entry clears it.
        bool IsUnreadable() const { return fUnreadable.load(); }
        void MarkUnreadable() { fUnreadable = true; }
        // The entry names a pattern file.
        bool IsValid() const;
        // The end entry: its file has no base name. Kept in a flag whenever the file changes,
        // so the audio thread asks it without touching the file's name.
        bool IsEndEntry() const { return fEnd.load(); }

        int GetRepeatCount() const { return fRepeatCount; }
        // No bound; the current pass goes back to 1.
        void SetRepeatCount(int count);
        int GetCurrentRepeat() const { return fCurrentRepeat.load(); }
        void SetCurrentRepeat(int repeat) { fCurrentRepeat = repeat; }
        void IncrementRepeat() { ++fCurrentRepeat; }
        void ResetRepeat() { fCurrentRepeat = 1; }

    private:
        // Never null.
        std::shared_ptr<APattern> fPattern;
        int fRepeatCount = 1;
        std::atomic<bool> fLoaded{false};
        std::atomic<bool> fUnreadable{false};
        AHardwareFile fPatternFile;
        std::atomic<bool> fEnd{true};
        std::atomic<int> fCurrentRepeat{1};
    };

    using Entries = std::list<APatternEntry>;

    // What the playback step leaves for RunDeferredWork (bits).
    enum DeferredWork : int
    {
        kNoWork = 0,
        kResetControlValues = 1,
        kBroadcastBeatData = 2,
        kPostStop = 4
    };

    static int MaxRepeatCount() { return 100; }
    static std::string FileExtension() { return "tnsn"; }
    static std::string RootNodeName() { return kRootNodeName; }

    // An empty, clean, writable song bound to the file: no entries until loaded.
    explicit ASong(const AHardwareFile& file);
    // A song read from a "SongData" element. When the element cannot be read whole the song
    // holds only its end entry and Valid() answers false.
    explicit ASong(const TiXmlElement* element);
    // Copies entries, file, flags and presets, then selects the source's current index.
    ASong(const ASong& other);
    ASong& operator=(const ASong&) = delete;
    ~ASong() override;

    // The element constructor read its element whole.
    bool Valid() const { return fValid; }

    // ---- File and flags ----
    const AHardwareFile& File() const { return fFile; }
    AHardwareFile& File() { return fFile; }
    // Forces the extension "tnsn"; the dirty flag stays.
    void SetFile(const AHardwareFile& file);
    bool Writable() const { return fWritable; }
    // Marks the song dirty when the value changes.
    void SetWritable(bool writable);
    // Sets the flag without marking the song dirty (a song restored read-only).
    void SetWritableQuietly(bool writable) { fWritable = writable; }
    // Also drops the cached length: the edits that mark the song dirty may change it.
    void SetDirty()
    {
        fDirty = true;
        fCachedTicks = -1;
    }
    void SetClean() { fDirty = false; }
    // Always false in plug-in mode.
    bool IsDirty() const;
    AHardwareFile PresetForBus(const std::string& bus) const;
    void SetPresetForBus(const std::string& bus, const AHardwareFile& preset);
    const std::map<std::string, AHardwareFile>& Presets() const { return fPresets; }

    // ---- The song file ----
    // Appends "writable", "version", "PatternArray" and "PresetMap"; true when written.
    bool WriteState(TiXmlElement& element) const;
    // Fills the song from a "SongData" element. False for a missing element, a missing
    // "PatternArray" or "PresetMap", an item that cannot be read: the song then holds only its
    // end entry and its old preset map. On success the first entry is current.
    bool Load(const TiXmlElement* element);
    // Reads the song's own file; false when it is missing, not XML or has no "SongData" root.
    bool Load();
    // Writes the song's file through a temporary file when writable or forced; false when
    // refused or when the write failed (the song then stays dirty).
    bool Save(bool force);

    // ---- Entries ----
    int GetPatternCount() const;
    APatternEntry* GetCurrentPattern();
    int GetCurrentPatternIndex() const;
    bool CurrentPatternIsValid() const;
    APatternEntry* GetPatternByOffset(int offset);
    APatternEntry* GetPatternByIndex(int index);
    bool InsertPatternBeforeOffset(int offset, const APatternEntry& entry);
    bool DeletePatternAtOffset(int offset);
    void AddEndPattern();
    // Loads every entry's pattern before playback: each distinct pattern file and kit once,
    // behind one wait screen (ASongLoader), the files read outside the entry lock; the entries
    // of one file share the pattern read. An entry
    // whose pattern cannot be loaded stays in the song (it is skipped in playback and saved
    // back as it is).
    void LoadData();

    // ---- Position ----
    void ResetCurrentPattern();
    void GoToEndPattern();
    void StepCurrentPattern(int count);
    void SetPatternByIndex(int index);
    void BroadcastCurrentBeatData(bool playing);
    // The current entry's tempo (unless playing while following an external clock) and time
    // signature, without touching the beat clock.
    void BroadcastTempoAndSignature(bool playing);

    // The entry lock (recursive): held by edits of the list and of the position; the audio
    // thread only tries it.
    std::recursive_mutex& EntryLock() { return fEntryLock; }

    // ---- Transport media ----
    void QueueEvents(long position, long* length, long queueTick, bool offGrid) override;
    void DequeueEvents() override;
    long LengthInBars(bool cached) override;
    long LengthInTicks(bool cached) override;
    long CurrentPatternLengthInTicks(bool cached) override;
    long TicksPerBeat(long value) override;
    long CurrentTimeAsTicks() override;
    void OnSeekToBeginning() override;
    long PreRollInMeasures() override { return 0; }
    bool GetTerminateExportOnLoop() override;
    void SetPatternHasLooped(bool looped) override;
    long GetQueueingInterval() override;
    float MetronomeVolume() override { return 0.0f; }
    // Takes the entry lock and the current entry's pattern (try only) for an offline render's
    // cycle: the playback step then never finds them busy.
    bool TryHold() override;
    void ReleaseHold() override;
    float LengthInFrames(bool cached);
    // The play position in the song in ticks, as CurrentTimeAsTicks, from values the playback
    // step keeps: it takes no lock, for progress shown while the song plays.
    long PlayedTicks() const;
    void SetTerminateExportOnLoop(bool terminate) { fTerminateExportOnLoop = terminate; }

    // ---- Deferred work of the playback step ----
    // Takes the pending work (DeferredWork bits) without doing it.
    int TakeDeferredWork() { return fDeferredWork.exchange(kNoWork); }
    bool HasDeferredWork() const { return fDeferredWork.load() != kNoWork; }
    // Does the pending work: resets the engine's control values, broadcasts the new entry's
    // tempo and time signature, posts the firmware's Stop event. Not on the audio thread. The
    // firmware's port timer calls it every few milliseconds once the song has been loaded for
    // playback (LoadData), until the song is destroyed.
    void RunDeferredWork();

private:
    // Hands the port timer's ticks to RunDeferredWork.
    class ARelay : public APortTimeClient
    {
    public:
        explicit ARelay(ASong& song) : fSong(song) {}
        // Leaves the timer while it is still whole: the base's destructor would do it only
        // after this part is gone, while a tick could still be calling it.
        ~ARelay() override
        {
            if (APortTimer* timer = APortTimer::FirmwareTimer())
                timer->RemoveTimerClient(this);
        }
        void PortTimerFired(int) override { fSong.RunDeferredWork(); }

    private:
        ASong& fSong;
    };

    void StartRelay();
    bool EntryIsLoaded(Entries::const_iterator entry) const;
    // Keeps the values the audio thread answers while the entry lock is held elsewhere.
    void RememberCurrentValues();
    void Defer(int work) { fDeferredWork.fetch_or(work); }
    // Audio thread, entry lock held: counts the pass that ended, moves to the next entry when
    // its passes are done. False when the song has played its last entry.
    bool EndPass();
    // Audio thread, entry lock held: queues the stretches of the current pass missed while an
    // edit held the list, from pass tick `from` up to `to` (the last may reach past it), from
    // engine tick `queueTick` on; the ticks they cover.
    long CatchUp(long from, long to, long queueTick);

    Entries fEntries;
    AHardwareFile fFile;
    bool fDirty = false;
    bool fWritable = true;
    std::map<std::string, AHardwareFile> fPresets;
    Entries::iterator fCurrentEntry;
    std::atomic<bool> fTerminateExportOnLoop{false};
    bool fValid = true;
    // Ticks the transport's position runs ahead of the current pass: a pass that ended before
    // the transport's beat clock wrapped leaves its length here, and the clock's wrap takes its
    // value off again. 0 in step; positioning sets it back to 0.
    std::atomic<long> fClockAhead{0};
    std::atomic<int> fDeferredWork{kNoWork};
    std::atomic<long> fCurrentLength{0};
    std::atomic<long> fCurrentTicksPerBeat{96};
    std::atomic<long> fCurrentInterval{96};
    std::atomic<long> fCurrentPpq{96};
    // The pass tick of the first stretch the audio thread could not queue, or -1.
    std::atomic<long> fMissedTick{-1};
    // The pattern an offline cycle's hold took (audio thread only).
    APattern* fHeldPattern = nullptr;
    // The song's ticks before the current pass; the song's length in ticks, or -1 when an edit
    // may have changed it.
    std::atomic<long> fTicksBeforePass{0};
    std::atomic<long> fCachedTicks{-1};
    mutable std::recursive_mutex fEntryLock;
    // Last: it leaves the timer before anything it reaches is destroyed.
    ARelay fRelay{*this};
};

// The song file's entry item: "RepeatCount", then "PatternFile".
TiXmlNode& operator<<(TiXmlNode& node, const ASong::APatternEntry& entry);
// Reads an entry item; throws AXmlException for an item without "PatternFile".
TiXmlNode& operator>>(TiXmlNode& node, ASong::APatternEntry& entry);
