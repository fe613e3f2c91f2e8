#pragma once

#include "firmware/midi/ATimeSignature.h"
#include "firmware/midi/ATransportMedia.h"
#include "firmware/modes/model/pattern/ATrack.h"
#include "base/files/AHardwareFile.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <vector>
#include <atomic>
#include <iterator>
#include <map>
#include <set>
#include <string>

class ADrumkit;
class AMixx;
class APatternPropertyHandler;
class ARecordPatternNoteCommand;
class TiXmlElement;

// The sequencer's unit of music: sixteen tracks under one set of pattern-wide settings
// (tempo, resolution, signature, click, record mode, pre-roll, swing, step division), with
// per-track mute and solo, a kit per track, the pattern's file and flags for unsaved
// changes, writability, loaded contents and live use. The transport plays it.
//
// Threads: settings and contents change on the firmware thread; the transport queues from
// the audio thread (QueueEvents and the length and loop calls it makes there), which reads
// only atomic words and tracks that guard themselves. Track operations taking an index throw
// AImplementationException ("APattern. Invalid track index.") for one outside 0 to 15 before
// changing anything.
class APattern : public ATransportMedia
{
public:
    typedef ATrack* TrackIterator;
    typedef const APatternPropertyHandler* const* PropertyIterator;

    static constexpr int kNumTracks = 16;

    static int NumTracks() { return kNumTracks; }
    static float MinTempo() { return 1.0f; }
    static float MaxTempo() { return 240.0f; }
    static int MinBarLength() { return 1; }
    static int MaxBarLength() { return 200; }
    static int MinQuantization() { return 0; }
    static int MaxQuantization() { return 8; }
    static float MaxDubMode() { return 1.0f; }
    static int MaxSwing() { return 100; }
    static int MaxTimeSignature() { return 9; }
    static int MaxPreRoll() { return 2; }
    static int MaxClickVolume() { return 127; }
    static int MinMetronomeMode() { return 0; }
    static int MaxMetronomeMode() { return 2; }
    static int MinStepDivision() { return 0; }
    static int MaxStepDivision() { return 8; }
    static std::string FileExtension() { return "tnpt"; }

    APattern();
    // Bound to the file, not read yet (Load reads it).
    explicit APattern(const AHardwareFile& file);
    // Read from a "Pattern" element; clean and loaded.
    APattern(const TiXmlElement& element, bool live);
    APattern(const APattern& other);
    // A copy is dirty and writable; no track is muted or soloed at the pattern level and each
    // track plays by the pattern's flags; open recorded notes are dropped.
    APattern& operator=(const APattern& other);
    ~APattern() override;

    void AssignDefaults();
    void InitializeTracks();

    // ---- Pattern-wide settings (handler forms take a track index and ignore it) ----
    float Tempo() const { return fTempo.load(); }
    float Tempo(float) const { return Tempo(); }
    // Capped at 240; a value that is not above 0 (or not a number) is refused.
    void SetTempo(float bpm, bool broadcast);
    void SetTempo(float, float bpm, bool broadcast);
    int Ppq() const { return fPpq.load(); }
    // At least 1.
    void SetPpq(int ppq);
    // The signature set (what the pattern shows and saves).
    int TimeSignature() const { return fTimeSignature.load(); }
    int TimeSignature(int) const { return TimeSignature(); }
    // The meter the pattern counts in: the one set, except between a change made while its
    // transport plays it and the next bar line, where the change comes into force.
    ATimeSignature TimeSig() const;
    // While the current transport plays this live pattern a broadcast change waits for the
    // next bar line (both clocks and the pattern take it there); otherwise it is in force at
    // once.
    void SetTimeSignature(int index, bool broadcast);
    void SetTimeSignature(int, int index, bool broadcast) { SetTimeSignature(index, broadcast); }
    int ClickVolume() const { return fClickVolume; }
    int ClickVolume(int) const { return fClickVolume; }
    void SetClickVolume(int volume, bool broadcast);
    void SetClickVolume(int, int volume, bool broadcast) { SetClickVolume(volume, broadcast); }
    int MetronomeMode(int) const { return static_cast<int>(ATransportMedia::MetronomeMode()); }
    void SetMetronomeMode(int, int mode, bool broadcast);
    int DubMode() const { return fDubMode; }
    int DubMode(int) const { return fDubMode; }
    void SetDubMode(int mode, bool broadcast);
    void SetDubMode(int, int mode, bool broadcast) { SetDubMode(mode, broadcast); }
    int PreRoll() const { return fPreRoll.load(); }
    int PreRoll(int) const { return PreRoll(); }
    void SetPreRoll(int measures, bool broadcast);
    void SetPreRoll(int, int measures, bool broadcast) { SetPreRoll(measures, broadcast); }
    int Swing() const { return fSwing; }
    int Swing(int) const { return fSwing; }
    float SwingPercentage() const { return static_cast<float>(fSwing) / 100.0f; }
    void SetSwing(int percent, bool broadcast);
    void SetSwing(int, int percent, bool broadcast) { SetSwing(percent, broadcast); }
    int StepDivision(int) const { return fStepDivision; }
    void SetStepDivision(int, int division, bool broadcast);
    bool Writable() const { return fWritable; }
    void SetWritable(bool writable);
    // Always false in plug-in mode.
    bool IsDirty() const;
    void Dirty(bool dirty) { fDirty = dirty; }
    void SetLive(bool live) { fLive = live; }
    bool Live() const { return fLive; }
    bool Loaded() const { return fLoaded; }
    void SetTerminateExportOnLoop(bool terminate) { fTerminateExportOnLoop = terminate; }

    void BroadcastTempo();
    void BroadcastTimeSignature();

    // ---- Per-track settings ----
    int BarLength(int track) const;
    // At least 1.
    void SetBarLength(int track, int bars, bool broadcast);
    int Quantization(int track) const;
    // Kept within 0 to 8.
    void SetQuantization(int track, int index, bool broadcast);
    int MixxLevel(int track) const;
    int MixxPan(int track) const;
    int MixxFreakSend(int track) const;
    int MixxDelaySend(int track) const;
    int MixxVerbSend(int track) const;
    int MixxFilterMode(int track) const;
    int MixxFilterParamOneValue(int track) const;
    int MixxFilterParamTwoValue(int track) const;
    void SetMixxLevel(int track, int value, bool broadcast);
    void SetMixxPan(int track, int value, bool broadcast);
    void SetMixxFreakSend(int track, int value, bool broadcast);
    void SetMixxDelaySend(int track, int value, bool broadcast);
    void SetMixxVerbSend(int track, int value, bool broadcast);
    void SetMixxFilterParamOneValue(int track, int value, bool broadcast);
    void SetMixxFilterParamTwoValue(int track, int value, bool broadcast);
    // Limited to 0 to 7; renames the Mixx table's second filter handler after the track's.
    void SetMixxFilterMode(int track, int mode, bool broadcast);
    bool TrackIsExternal(int track) const;
    void SetTrackExternal(int track, bool external);
    const AMixx& MixxForTrack(int track) const;
    static const char* MixxFilterParamTwoName();
    static void SetMixxFilterParamTwoValueHandlerName(const char* name);

    // ---- Tracks and contents ----
    TrackIterator TracksBegin() { return fTracks.data(); }
    TrackIterator TracksEnd() { return fTracks.data() + kNumTracks; }
    const ATrack* TracksBegin() const { return fTracks.data(); }
    const ATrack* TracksEnd() const { return fTracks.data() + kNumTracks; }
    ATrack& Track(int track);
    const ATrack& Track(int track) const;
    static void ValidateTrack(int track);
    bool TrackHasEvents(int track) const;
    bool TrackHasControlEvents(int track) const;
    bool PatternHasEvents() const;
    bool NoteHasEvents(int track, int note) const;
    int TrackLengthInTicks(int track) const;
    // The index is not checked beyond 0 to 15: any other gives 0.
    float LastPitchBendValue(int track, long tick) const;
    void CopyEventsOnTrack(int track, std::insert_iterator<ATrack::NoteEntries> out) const;
    void CopyEventsOnTrack(int track, std::insert_iterator<ATrack::ControlEvents> out) const;
    void NotesWithinTime(int track, long from, long to, std::insert_iterator<ATrack::NoteEntries> out) const;
    void DumpNotesOnTrack(int track) const;
    void ClearTrack(int track);
    void ClearNoteDataOnTrack(int track);
    void ClearControlDataOnTrack(int track);
    void PasteTrack(int track, const ATrack& source);
    void DeleteEventsOnTrackWithNote(int track, int note);
    void DeleteControlEventsOnTrackWithControllerID(int track, unsigned long id);
    void DeleteControlEventOnTrack(int track, unsigned long id, long tick);
    void DeleteControlEventOnTrack(int track, const AControlEvent& event);
    void DeleteNoteEventOnTrack(int track, const ANoteEvent& event);
    void ReplaceNoteEventsOnTrack(int track, long from, long to, const ATrack::NoteEntries& entries);
    void ReplaceControlEventsOnTrack(int track, long from, long to, const ATrack::ControlEvents& events);
    void AddControlEventToTrack(int track, AControlEvent& event);
    void AddControlEventToTrack(int track, const AControlEvent& event);
    bool DeleteNoteEventRangeOnTrack(int track, unsigned long note, long from, long to);
    void AddNoteEventToTrack(int track, ANoteEvent& event);
    void AddNoteEventToTrack(int track, const ANoteEvent& event);
    // Recording: pairs a recorded note-off with its note-on and stores the note.
    void AddNoteEventToTrack(ARecordPatternNoteCommand& command);

    // ---- Mute and solo ----
    bool Muted(int track) const;
    bool Soloed(int track) const;
    bool AnyMutedTracks() const;
    bool AnySoloedTracks() const;
    void MuteTrack(int track, bool mute);
    void SoloTrack(int track, bool solo);
    void MuteAllTracks(bool mute);
    void SoloAllTracks(bool solo);
    void SaveSoloMuteState();
    void RevertSoloMuteState();
    void ApplyMuteSoloStateFrom(const APattern& other);
    bool NoteOnTrackMuted(int track, unsigned long note) const;
    bool NoteOnTrackSoloed(int track, unsigned long note) const;
    void MuteNoteEventsOnTrack(int track, unsigned long note);
    void SoloNoteEventsOnTrack(int track, unsigned long note);
    void SoloNoteEventsOnTrack(int track, unsigned long note, bool solo);
    void UnmuteAllNoteEventsOnTrack(int track);
    void UnsoloAllNoteEventsOnTrack(int track);
    void UnmuteAllNoteEvents();
    void UnsoloAllNoteEvents();

    // ---- Kits ----
    bool AssignKitToTrack(ADrumkit* kit, int track);
    bool AssignKitToTrack(const AHardwareFile& kitFile, int track);
    // The track's kit with a reference for the caller (loading it first), or null.
    ADrumkit* KitForTrack(int track);
    AHardwareFile KitPathForTrack(int track) const;
    std::string KitNameForTrack(int track) const;
    bool TrackIsDrumKit(int track) const;
    void UpdateKitForTrack(int track);
    // Loads the kits of the tracks that have notes (firmware thread).
    void ForceKitsToLoad();
    // The same for many patterns at once, quietly (no wait screen): each kit file is read once,
    // with the samples of every note the patterns play on it, and the patterns share it.
    // Tracks whose kit is loaded already keep it. Returns the number of kit files read.
    static long LoadSharedKits(const std::vector<APattern*>& patterns);

    // ---- Property handlers ----
    static PropertyIterator PropertiesBegin();
    static PropertyIterator PropertiesEnd();
    static int PropertiesSize();
    static PropertyIterator MixxPropertiesBegin();
    static PropertyIterator MixxPropertiesEnd();
    static int MixxPropertiesSize();
    static PropertyIterator PropertyNamed(const std::string& name);
    static PropertyIterator MixxPropertyNamed(const std::string& name);

    // ---- Files ----
    AHardwareFile& Name() { return fFile; }
    const AHardwareFile& Name() const { return fFile; }
    const AHardwareFile& Path() const { return fFile; }
    // Forces the extension "tnpt".
    void SetName(const AHardwareFile& file, bool markDirty);
    // A file that cannot be read, is not XML or holds no "Pattern" leaves the pattern as it
    // was (false); otherwise the tracks are emptied and read, and the pattern is clean.
    bool Load(const AHardwareFile& file);
    bool Load(const TiXmlElement& element);
    bool Load();
    // A track's kit reference in the tree last read lay outside its store: that track plays
    // no kit.
    bool KitReferenceRefused() const { return fKitReferenceRefused; }
    void SetKitReferenceRefused(bool refused) { fKitReferenceRefused = refused; }
    // False for a pattern that may not be saved and when writing failed (it stays dirty).
    bool Save(bool writable);
    void WriteState(TiXmlElement& element);

    // ---- Playback (ATransportMedia) ----
    void QueueEvents(long tick, long* count, long position, bool offGrid) override;
    void DequeueEvents() override;
    long LengthInBars(bool useCache) override;
    long LengthInTicks(bool useCache) override;
    long CurrentPatternLengthInTicks(bool useCache) override;
    long TicksPerBeat(long) override;
    long CurrentTimeAsTicks() override;
    void OnSeekToBeginning() override {}
    long PreRollInMeasures() override { return PreRoll(); }
    bool GetTerminateExportOnLoop() override { return fTerminateExportOnLoop.load(); }
    void SetPatternHasLooped(bool looped) override { fHasLooped = looped; }
    long GetQueueingInterval() override { return fQueueingInterval.load(); }
    // An offline render's cycle holds every track's lock (try only), so that no stretch of
    // the cycle is skipped for a lock another thread has; false, holding nothing, when one
    // is busy.
    bool TryHold() override;
    void ReleaseHold() override;
    void ApplyPendingMeter(int32_t beats, int32_t beatNote) override;
    float MetronomeVolume() override { return static_cast<float>(fClickVolume) / 127.0f; }
    void SetQueueingInterval();
    float LengthInFrames(bool useCache);
    // Frames a tick lasts at the pattern's tempo and resolution and the engine's rate.
    double FramesPerTick() const;
    unsigned long TicksToFrames(float ticks);
    float FramesToTicks(unsigned long frames);
    bool IntervalPending() const { return fIntervalPending.load(); }

private:
    // Recomputes the cached lengths in bars and ticks at once, on the thread that edits: the
    // audio thread only reads them. The length in frames is computed again when next asked.
    void MarkCachesStale();
    void GrowBarsCache(int track);
    // The longest bar length among track 0 and the tracks that have notes or name a kit.
    long BarsOfTracks() const;
    void StoreTicks(long bars);
    // Tempo a setter or file may give: above 0, at most 240.
    static bool AcceptableTempo(float bpm);
    void CopyFrom(const APattern& other);

    bool fDirty = false;
    bool fWritable = true;
    bool fLoaded = false;
    bool fKitReferenceRefused = false;
    AHardwareFile fFile;
    std::atomic<float> fTempo{120.0f};
    std::atomic<int32_t> fCachedTicks{-1};
    std::atomic<float> fCachedFrames{-1.0f};
    std::atomic<int32_t> fCachedBars{-1};
    bool fLive = false;
    int fClickVolume = 60;
    std::atomic<int32_t> fPreRoll{1};
    int fSwing = 0;
    std::atomic<int32_t> fTimeSignature{3};
    std::atomic<int32_t> fMeterInForce{3};
    std::atomic<int32_t> fPpq{96};
    int fDubMode = 1;
    int fStepDivision = 1;
    std::array<ATrack, kNumTracks> fTracks;
    std::array<bool, kNumTracks> fTrackMuted{};
    std::array<bool, kNumTracks> fTrackSoloed{};
    std::array<bool, kNumTracks> fSavedMuted{};
    std::array<bool, kNumTracks> fSavedSoloed{};
    std::array<ATrack::NoteSet, kNumTracks> fSavedMutedNotes;
    std::array<ATrack::NoteSet, kNumTracks> fSavedSoloedNotes;
    std::atomic<int32_t> fQueueingInterval{96};
    std::atomic<int32_t> fPendingInterval{0};
    std::atomic<bool> fIntervalPending{false};
    std::map<int, boost::shared_ptr<ANoteEvent>> fOpenRecordedNotes;
    std::atomic<bool> fTerminateExportOnLoop{false};
};
