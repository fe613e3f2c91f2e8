#pragma once

#include "firmware/modes/model/pattern/AMixx.h"
#include "firmware/modes/model/pattern/AControlEvent.h"
#include "firmware/modes/model/pattern/ANoteEvent.h"
#include "firmware/modes/model/pattern/AQuantizer.h"
#include "base/files/AHardwareFile.h"

#include <atomic>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <ostream>
#include <set>

class ADrumkit;
class APattern;

// One of a pattern's sixteen tracks: its notes (note-ons with the ticks of their note-offs),
// its controller events, its kit, length, quantize and swing, Mixx strip, the external flag
// (MIDI out instead of a kit), the whole-track mute the pattern sets, and per-note mute and
// solo. Ticks are at the owning pattern's resolution; the track loops on its own length.
//
// Threads: the firmware thread edits; the audio thread queues (QueueNotes,
// QueueControlEvents). The recursive lock guards the note entries, the control events and the
// loaded kit: editors wait for it, the audio thread only tries it and skips the stretch when
// it is busy. Settings are single words read without the lock. Kits load only off the audio
// thread (Kit()); the audio thread plays the kit that is loaded, or nothing.
class ATrack
{
public:
    // A stored note: the note-on and the raw and quantized ticks of its note-off.
    class ANoteEntry
    {
    public:
        ANoteEntry() = default;
        ANoteEntry(const ANoteEvent& on, int32_t rawOffTick, int32_t quantizedOffTick)
            : fOn(on), fRawOffTick(rawOffTick), fQuantizedOffTick(quantizedOffTick)
        {
        }

        void SetOn(const ANoteEvent& on) { fOn = on; }
        void SetOff(const ANoteEvent& off) { fRawOffTick = fQuantizedOffTick = off.PlayTick(); }
        // The note-off at the quantized off tick.
        ANoteEvent Off() const;

        bool operator<(const ANoteEntry& other) const { return fOn.PlayTick() < other.fOn.PlayTick(); }
        bool operator<(const ANoteEvent& other) const { return fOn.PlayTick() < other.PlayTick(); }

        ANoteEvent fOn;
        int32_t fRawOffTick = -1;
        int32_t fQuantizedOffTick = -1;
    };

    typedef std::multiset<ANoteEntry> NoteEntries;
    typedef std::multiset<AControlEvent> ControlEvents;
    typedef std::set<uint32_t> NoteSet;
    typedef NoteEntries::const_iterator NoteIterator;
    typedef ControlEvents::const_iterator ControlIterator;

    static constexpr int kNumNotes = 128;

    ATrack();
    ATrack(const ATrack& other);
    // Takes the other track's id only while this one has id 0; shares its kit (or takes its
    // kit file when none is loaded); copies settings, strip, events, note mutes and solos.
    ATrack& operator=(const ATrack& other);
    ~ATrack();

    uint32_t Id() const { return fId; }
    void SetId(unsigned long id) { fId = static_cast<uint32_t>(id); }
    int BarLength() const { return fBarLength.load(); }
    void SetBarLength(int bars) { fBarLength = bars; }
    QuantizeIndex Quantization() const { return fQuantization.load(); }
    // Also marks the notes for re-quantizing.
    void SetQuantization(QuantizeIndex quantization);
    float Swing() const { return fSwing.load(); }
    void SetSwing(float swing);
    bool IsExternal() const { return fExternal.load(); }
    void SetExternal(bool external) { fExternal = external; }
    bool Muted() const { return fMuted.load(); }
    void Mute(bool mute) { fMuted = mute; }
    const AMixx& Mixx() const { return fMixx; }
    AMixx& Mixx() { return fMixx; }
    void SetMixx(const AMixx& mixx) { fMixx = mixx; }
    void SetPattern(APattern* pattern) { fPattern = pattern; }
    APattern* Pattern() const { return fPattern; }
    bool NeedsQuantize() const { return fNeedsQuantize.load(); }
    // The quantizer of the track's setting and swing, at strength 1.
    AQuantizer Quantizer() const { return AQuantizer(Quantization(), 1.0f, Swing()); }

    // ---- Lengths (0 without a pattern) ----
    int32_t TicksPerBeat() const;
    int32_t TickLength() const;

    // ---- Kit ----
    AHardwareFile KitPath() const;
    bool IsKitLoaded() const;
    // A kit is loaded or a kit file is named (whether it exists now or not: the disk is not
    // asked).
    bool HasKit() const;
    // The loaded kit, loading it from the kit file first (firmware thread only), with a
    // reference for the caller; null when none can be had.
    ADrumkit* Kit();
    // The loaded kit with a reference for the caller, or null; never reads a file (any thread).
    ADrumkit* LoadedKit() const;
    void SetKit(const AHardwareFile& file);
    // The kit (a reference of its own) and its file; null: no kit and an empty kit file.
    void SetKit(ADrumkit* kit);
    void UpdateKit();
    void DeleteKit();
    // "External", or the kit file's name without its extension.
    std::string KitOrTypeName() const;

    // ---- Notes ----
    void AddNoteEvent(ANoteEvent& event, bool quantize);
    void AddNoteEvent(int note, float velocity, long tick);
    void AddNoteEvent(ANoteEvent& on, ANoteEvent& off, bool quantize);
    void DeleteNoteEvent(const ANoteEntry& entry);
    // -1: every note.
    void DeleteNoteEvents(int note);
    bool DeleteNoteEventRange(unsigned long note, long from, long to);
    void DeleteAllNoteEvents();
    void DeleteAllControlEvents();
    void Clear();
    void ReplaceNoteEventsFromPosition(long from, long to, const NoteEntries& entries);
    void QuantizeNotes();
    bool NoteHasEvents(int note) const;
    bool HasNotes() const;
    size_t NoteEventCount() const;
    // Iterators for readers on the firmware thread (the thread that edits).
    NoteIterator StartNoteEvent() const { return fNoteEntries.begin(); }
    NoteIterator EndNoteEvent() const { return fNoteEntries.end(); }
    ControlIterator StartControlEvent() const { return fControlEvents.begin(); }
    ControlIterator EndControlEvent() const { return fControlEvents.end(); }
    // The entries whose play ticks lie in the window (folded into the track), under the lock.
    void FindNotesWithinTime(long from, long to, NoteIterator& first, NoteIterator& last) const;
    template <typename OutputIterator>
    void NotesWithinTime(long from, long to, OutputIterator& out) const
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        NoteIterator first;
        NoteIterator last;
        FindNotesWithinTime(from, to, first, last);
        for (; first != last; ++first)
            *out++ = *first;
    }
    template <typename OutputIterator>
    void CopyNoteEntries(OutputIterator out) const
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        std::copy(fNoteEntries.begin(), fNoteEntries.end(), out);
    }
    template <typename OutputIterator>
    void CopyControlEvents(OutputIterator out) const
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        std::copy(fControlEvents.begin(), fControlEvents.end(), out);
    }

    // The track's lock for the length of an offline render's cycle (try only, never waits).
    bool TryHold() const { return fMutex.try_lock(); }
    void ReleaseHold() const { fMutex.unlock(); }

    // ---- Control events ----
    void AddControlEvent(AControlEvent& event, bool fold);
    void DeleteControlEvent(unsigned long controllerId, long tick);
    void DeleteControlEvents(unsigned long controllerId);
    void ReplaceControlEventsFromPosition(long from, long to, const ControlEvents& events);
    // The last pitch bend at or before the tick (one at tick 0 counts); 0 without one.
    float LastPitchBendValue(long tick) const;
    size_t ControlEventCount() const;

    // ---- Per-note mute and solo ----
    bool NoteMuted(unsigned long note) const { return fMutedNotes.count(static_cast<uint32_t>(note)) != 0; }
    bool NoteSoloed(unsigned long note) const { return fSoloedNotes.count(static_cast<uint32_t>(note)) != 0; }
    void MuteNotes(unsigned long note);
    void SoloNotes(unsigned long note);
    void UnmuteAllNotes();
    void UnsoloAllNotes();
    void ToggleNoteMutesForNotes(const NoteSet& notes);
    void UpdateNoteMutesFromSoloedNotes();
    NoteSet GetMutedNotes() const { return fMutedNotes; }
    NoteSet GetSoloedNotes() const { return fSoloedNotes; }
    void SetMutedNotes(const NoteSet& notes);
    void SetSoloedNotes(const NoteSet& notes);

    // ---- Mixx ----
    int MixxLevel() const { return fMixx.Level(); }
    int MixxPan() const { return fMixx.Pan(); }
    int MixxFreakSend() const { return fMixx.FreakSend(); }
    int MixxDelaySend() const { return fMixx.DelaySend(); }
    int MixxVerbSend() const { return fMixx.VerbSend(); }
    int MixxFilterMode() const { return fMixx.FilterMode(); }
    int MixxFilterParamOneValue() const { return fMixx.FilterParam(0).second; }
    int MixxFilterParamTwoValue() const { return fMixx.FilterParam(1).second; }
    const std::string& MixxFilterParamTwoName() const { return fMixx.FilterParam(1).first; }
    void SetMixxLevel(int level, bool broadcast);
    void SetMixxPan(int pan, bool broadcast);
    void SetMixxFilterParamOneValue(int value, bool broadcast);
    void SetMixxFilterParamTwoValue(int value, bool broadcast);
    void SetMixxFilterMode(int mode, bool broadcast);
    void SetMixxVerbSend(int send, bool broadcast);
    void SetMixxDelaySend(int send, bool broadcast);
    void SetMixxFreakSend(int send, bool broadcast);

    // ---- Playback (audio thread; never waits, allocates or throws) ----
    // The notes whose play ticks lie in the `tickCount` ticks from `fromTick` (folded into
    // the track), to the engine at `position` onwards, or to the MIDI output's queue.
    void QueueNotes(long fromTick, long tickCount, long position);
    void QueueControlEvents(long fromTick, long tickCount, long position);
    // Notes and control events dropped on the audio thread: a dry engine pool or a busy lock.
    static long DroppedEvents();

    // ---- Diagnostics ----
    void PrintNoteEvents(std::ostream& stream) const;
    void DumpNotes() const;
    void PrintAsXml(std::ostream& stream) const;

private:
    class AQuantizeNote;

    // Applies `change` to a copy of every entry under the lock; entries it changed are taken
    // out and put back, after the unchanged entries of equal play tick. Allocation-free.
    template <typename Change>
    void ProcessNotes(Change change);
    template <typename Change>
    void ProcessNotesLocked(Change change);
    // The caller holds the lock.
    void RequantizeLocked();
    // The first unbroken run of the note's entries that lie in [from, to).
    static bool InRange(const ANoteEntry& entry, int32_t from, int32_t to);
    bool DeleteNoteEventRangeUnfolded(uint32_t note, int32_t from, int32_t to);
    bool NoteSilent(uint32_t note) const;
    void BroadcastParam(int parameter, float value) const;

    AMixx fMixx;
    APattern* fPattern = nullptr;
    ADrumkit* fKit = nullptr;
    std::atomic<bool> fMuted{false};
    std::atomic<float> fSwing{0.0f};
    AHardwareFile fKitFile;
    uint32_t fId = 0;
    std::atomic<int32_t> fBarLength{4};
    std::atomic<QuantizeIndex> fQuantization{kQuantizeSixteenth};
    NoteEntries fNoteEntries;
    ControlEvents fControlEvents;
    ANoteEvent fPendingNoteOns[kNumNotes];
    std::atomic<bool> fNeedsQuantize{false};
    NoteSet fSoloedNotes;
    NoteSet fMutedNotes;
    std::atomic<bool> fExternal{false};
    mutable std::recursive_mutex fMutex;
};

std::ostream& operator<<(std::ostream& stream, const ATrack::ANoteEntry& entry);
