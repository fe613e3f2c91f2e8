/*
 * Keeps a pattern's settings and its fixed array of tracks, checks track indexes and hands
 * per-track work to ATrack, marking the pattern dirty on most edits. Tempo, ppq and meter are
 * atomics; tempo and meter changes invalidate cached lengths, and the setters, depending on the
 * live and broadcast flags, update the beat clock, the queueing interval and listeners. A meter
 * set while the transport plays this pattern waits in fTimeSignature until ApplyPendingMeter
 * brings it into force at a bar line. Mute and solo flags live here and become each track's Mute,
 * and LoadSharedKits reads each needed kit file once for many patterns.
 */
#include "firmware/modes/model/pattern/APattern.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "base/messages/AFloatMessage.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/ATransport.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/file/APatternFile.h"
#include "firmware/modes/model/pattern/properties/APatternPropertyHandler.h"
#include "firmware/modes/model/pattern/properties/PatternPropertyHandlers.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "engine/core/facade/Core.h"

#include <tinyxml.h>

#include <algorithm>
#include <map>
#include <iostream>
#include <exception>
#include <cstring>

namespace
{
    void BroadcastInt(BroadcastMessageId id, int value)
    {
        ABroadcaster::BroadcastMessage(id, AEnvelope(new AIntMessage(value)));
    }
}

APattern::APattern()
{
    // Defaults come first, then each track gets its id, owner and external flag, then the cached
    // lengths are marked stale.
    AssignDefaults();
    InitializeTracks();
    MarkCachesStale();
}

APattern::APattern(const AHardwareFile& file) : fFile(file)
{
    AssignDefaults();
    InitializeTracks();
    MarkCachesStale();
}

APattern::APattern(const TiXmlElement& element, bool live)
{
    AssignDefaults();
    InitializeTracks();
    // The live flag is set before LoadFromXml, and fDirty is cleared after it, so edits made by
    // the load do not count as unsaved; fLoaded becomes true whatever the load returns.
    SetLive(live);
    APatternFile::LoadFromXml(this, element);
    MarkCachesStale();
    fDirty = false;
    fLoaded = true;
}

// The base part is default-constructed rather than copied from other.
APattern::APattern(const APattern& other) : ATransportMedia()
{
    AssignDefaults();
    InitializeTracks();
    CopyFrom(other);
}

APattern& APattern::operator=(const APattern& other)
{
    // Self-assignment is skipped, since CopyFrom would otherwise clear this pattern's own mute and
    // solo flags and its open recorded notes.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

APattern::~APattern() = default;

void APattern::CopyFrom(const APattern& other)
{
    fClickVolume = other.fClickVolume;
    // The copy counts as unsaved and writable whatever other's flags are; mute, solo and saved
    // solo-mute state are not taken from other.
    fDirty = true;
    fDubMode = other.fDubMode;
    fLoaded = other.fLoaded;
    fKitReferenceRefused = other.fKitReferenceRefused;
    fFile = other.fFile;
    fLive = other.fLive;
    // Each atomic is read on its own, so the values need not form one snapshot if other is
    // changing meanwhile.
    fPreRoll = other.fPreRoll.load();
    fPpq = other.fPpq.load();
    fStepDivision = other.fStepDivision;
    fSwing = other.fSwing;
    fTempo = other.fTempo.load();
    fTimeSignature = other.fTimeSignature.load();
    // The copy's meter in force is other's last set signature, so a change still waiting on other
    // is in force at once in the copy.
    fMeterInForce = other.fTimeSignature.load();
    fWritable = true;
    fTerminateExportOnLoop = other.fTerminateExportOnLoop.load();
    fHasLooped = other.fHasLooped.load();
    fCachedTicks = other.fCachedTicks.load();
    fCachedFrames = other.fCachedFrames.load();
    fCachedBars = other.fCachedBars.load();
    fQueueingInterval = other.fQueueingInterval.load();
    fPendingInterval = other.fPendingInterval.load();
    fIntervalPending = other.fIntervalPending.load();
    for (int i = 0; i < kNumTracks; ++i)
    {
        fTracks[i] = other.fTracks[i];
        // SetPattern ties the copied track to this pattern instead of other.
        fTracks[i].SetPattern(this);
        fTrackMuted[i] = false;
        fTrackSoloed[i] = false;
        // No flag is set, so every track plays.
        fTracks[i].Mute(false);
    }
    fOpenRecordedNotes.clear();
}

void APattern::AssignDefaults()
{
    fClickVolume = 60;
    fDirty = false;
    fDubMode = 1;
    fLoaded = false;
    fLive = false;
    fPpq = 96;
    fPreRoll = 1;
    fStepDivision = 1;
    fSwing = 0;
    fTempo = 120.0f;
    fTimeSignature = 3;
    fMeterInForce = 3;
    fWritable = true;
    fTerminateExportOnLoop = false;
    // A value of -1 marks a cached length as stale; SetTempo uses the same mark for frames.
    fCachedTicks = -1;
    fCachedFrames = -1.0f;
    fCachedBars = -1;
    fQueueingInterval = 96;
    fPendingInterval = 0;
    fIntervalPending = false;
}

void APattern::InitializeTracks()
{
    for (int i = 0; i < kNumTracks; ++i)
    {
        fTracks[i].SetId(static_cast<unsigned long>(i));
        fTracks[i].SetPattern(this);
        // Indexes from kNumTracks / 2 upward are external; with an odd count the middle track is
        // external too.
        fTracks[i].SetExternal(i >= kNumTracks / 2);
        fTrackMuted[i] = false;
        fTrackSoloed[i] = false;
    }
}

// ---------------------------------------------------------------------------------------
// Pattern-wide settings

bool APattern::AcceptableTempo(float bpm)
{
    // Zero and negative tempos are refused; the upper limit is applied by SetTempo.
    return !(bpm <= 0.0f);
}

void APattern::SetTempo(float bpm, bool broadcast)
{
    if (!AcceptableTempo(bpm))
        return;
    // Tempos above MaxTempo are stored as MaxTempo. Only the frame cache is cleared, since a tempo
    // change alters the length in frames but not in ticks or bars.
    fTempo = bpm < MaxTempo() ? bpm : MaxTempo();
    fDirty = true;
    fCachedFrames = -1.0f;
    if (fLive && broadcast)
        BroadcastTempo();
}

void APattern::SetTempo(float, float bpm, bool broadcast)
{
    SetTempo(bpm, broadcast);
    // The first argument is ignored; unlike the two-argument form, fDirty is set even when the
    // tempo is refused.
    fDirty = true;
}

void APattern::SetPpq(int ppq)
{
    // A ppq below 1 is stored as 1; the beat clock only hears of it for a live pattern, and the
    // queueing interval is always recomputed.
    fPpq = std::max(1, ppq);
    if (fLive)
        ABeatClock::SetPpq(fPpq.load());
    SetQueueingInterval();
}

ATimeSignature APattern::TimeSig() const
{
    // Built from the meter in force, which lags fTimeSignature while a change waits for a bar
    // line.
    return ATimeSignature(static_cast<ATimeSignature::TimeSignatureId>(fMeterInForce.load()));
}

void APattern::SetTimeSignature(int index, bool broadcast)
{
    fTimeSignature = index;
    fDirty = true;
    ATransport* transport = ATransport::Current();
    // Deferred only when this live pattern is what the running transport plays and the caller
    // asked to broadcast; fTimeSignature then holds the new meter and fMeterInForce the old one
    // until ApplyPendingMeter.
    if (fLive && broadcast && transport != nullptr && transport->Started() && transport->GetMedia() == this)
    {
        // Nothing stops: the transport brings the meter into force at the next bar line.
        const ATimeSignature meter = ATimeSignature(static_cast<ATimeSignature::TimeSignatureId>(index));
        transport->ChangeMeterAtNextBar(meter.MeasureLength(), meter.BeatNoteValue());
        return;
    }
    // Otherwise the meter is in force at once and the cached tick and frame lengths go stale.
    fMeterInForce = index;
    MarkCachesStale();
    // The grid divides the beat of the meter in force.
    SetQueueingInterval();
    if (fLive && broadcast)
        BroadcastTimeSignature();
}

void APattern::ApplyPendingMeter(int32_t beats, int32_t beatNote)
{
    // The meter the clocks take, not the signature set last: a bar line that came between a
    // new signature and its hand-over brings the one waiting before it, and the new one
    // follows at the next bar line.
    int32_t meter = fTimeSignature.load();
    // The first id whose measure length and beat note match the clocks' values wins; with no match
    // the last set signature is used.
    for (int32_t id = 0; id < ATimeSignature::kCount; ++id)
    {
        const ATimeSignature each(static_cast<ATimeSignature::TimeSignatureId>(id));
        if (each.MeasureLength() == beats && each.BeatNoteValue() == beatNote)
        {
            meter = id;
            break;
        }
    }
    // Lock-free: the bars stay, the ticks follow the meter.
    fMeterInForce = meter;
    StoreTicks(fCachedBars.load());
    // Frames follow ticks, so the frame cache is cleared as well.
    fCachedFrames = -1.0f;
    SetQueueingInterval();
}

void APattern::SetClickVolume(int volume, bool broadcast)
{
    // Stored as given, with no range check; the pattern is marked dirty with or without a
    // broadcast.
    fClickVolume = volume;
    if (broadcast)
        BroadcastInt(kMsgClickVolume, volume);
    fDirty = true;
}

void APattern::SetMetronomeMode(int, int mode, bool)
{
    ATransportMedia::SetMetronomeMode(static_cast<MetronomeModeValue>(mode));
    fDirty = true;
}

void APattern::SetDubMode(int mode, bool)
{
    fDubMode = mode;
    fDirty = true;
}

void APattern::SetPreRoll(int measures, bool)
{
    fPreRoll = measures;
    fDirty = true;
}

void APattern::SetSwing(int percent, bool broadcast)
{
    fSwing = percent;
    if (broadcast)
        BroadcastInt(kMsgPatternSwing, percent);
    fDirty = true;
    for (ATrack& track : fTracks)
        track.SetSwing(SwingPercentage());
}

void APattern::SetStepDivision(int, int division, bool broadcast)
{
    fStepDivision = division;
    if (broadcast)
        BroadcastInt(kMsgPatternStepDivision, division);
    fDirty = true;
}

void APattern::SetWritable(bool writable)
{
    fWritable = writable;
    fDirty = true;
}

bool APattern::IsDirty() const
{
    const ASystemSettings* settings = ASystemSettings::Installed();
    // In plug-in mode the pattern never reports unsaved edits; without installed settings fDirty
    // alone decides.
    if (settings != nullptr && settings->IsPlugInMode())
        return false;
    return fDirty;
}

void APattern::BroadcastTempo()
{
    // The queueing interval and the beat clock's ppq are brought up to date before listeners hear
    // the tempo.
    SetQueueingInterval();
    ABeatClock::SetPpq(Ppq());
    ABroadcaster::BroadcastMessage(kMsgTempo, AEnvelope(new AFloatMessage(Tempo())));
}

void APattern::BroadcastTimeSignature()
{
    ABeatClock::SetPpq(Ppq());
    const ATimeSignature signature = TimeSig();
    // Measure length and beat note go out as two int messages, from the meter in force rather than
    // the last set one.
    BroadcastInt(kMsgMeasureLength, signature.MeasureLength());
    BroadcastInt(kMsgBeatNote, signature.BeatNoteValue());
}

// ---------------------------------------------------------------------------------------
// Per-track settings

void APattern::ValidateTrack(int track)
{
    if (track < 0 || track >= kNumTracks)
        throw AImplementationException("APattern. Invalid track index.");
}

ATrack& APattern::Track(int track)
{
    ValidateTrack(track);
    return fTracks[track];
}

const ATrack& APattern::Track(int track) const
{
    ValidateTrack(track);
    return fTracks[track];
}

int APattern::BarLength(int track) const
{
    return Track(track).BarLength();
}

void APattern::SetBarLength(int track, int bars, bool)
{
    // Bar counts below MinBarLength are raised to it; the cached lengths go stale because the
    // pattern length can change with any track's bars.
    Track(track).SetBarLength(std::max(MinBarLength(), bars));
    fDirty = true;
    MarkCachesStale();
}

int APattern::Quantization(int track) const
{
    return Track(track).Quantization();
}

void APattern::SetQuantization(int track, int index, bool broadcast)
{
    ATrack& target = Track(track);
    // Clamped into MinQuantization … MaxQuantization before the cast to QuantizeIndex; the
    // broadcast carries the clamped index.
    index = std::min(std::max(index, MinQuantization()), MaxQuantization());
    target.SetQuantization(static_cast<QuantizeIndex>(index));
    if (broadcast)
        BroadcastInt(kMsgPatternQuantization, index);
    fDirty = true;
    // The queueing interval is recomputed after every quantization change.
    SetQueueingInterval();
}

int APattern::MixxLevel(int track) const { return Track(track).MixxLevel(); }
int APattern::MixxPan(int track) const { return Track(track).MixxPan(); }
int APattern::MixxFreakSend(int track) const { return Track(track).MixxFreakSend(); }
int APattern::MixxDelaySend(int track) const { return Track(track).MixxDelaySend(); }
int APattern::MixxVerbSend(int track) const { return Track(track).MixxVerbSend(); }
int APattern::MixxFilterMode(int track) const { return Track(track).MixxFilterMode(); }
int APattern::MixxFilterParamOneValue(int track) const { return Track(track).MixxFilterParamOneValue(); }
int APattern::MixxFilterParamTwoValue(int track) const { return Track(track).MixxFilterParamTwoValue(); }

void APattern::SetMixxLevel(int track, int value, bool broadcast)
{
    Track(track).SetMixxLevel(value, broadcast);
    fDirty = true;
}

void APattern::SetMixxPan(int track, int value, bool broadcast)
{
    Track(track).SetMixxPan(value, broadcast);
    fDirty = true;
}

void APattern::SetMixxFreakSend(int track, int value, bool broadcast)
{
    Track(track).SetMixxFreakSend(value, broadcast);
    fDirty = true;
}

void APattern::SetMixxDelaySend(int track, int value, bool broadcast)
{
    Track(track).SetMixxDelaySend(value, broadcast);
    fDirty = true;
}

void APattern::SetMixxVerbSend(int track, int value, bool broadcast)
{
    Track(track).SetMixxVerbSend(value, broadcast);
    fDirty = true;
}

void APattern::SetMixxFilterParamOneValue(int track, int value, bool broadcast)
{
    Track(track).SetMixxFilterParamOneValue(value, broadcast);
    fDirty = true;
}

void APattern::SetMixxFilterParamTwoValue(int track, int value, bool broadcast)
{
    Track(track).SetMixxFilterParamTwoValue(value, broadcast);
    fDirty = true;
}

void APattern::SetMixxFilterMode(int track, int mode, bool broadcast)
{
    ATrack& target = Track(track);
    PatternPropertyHandlers::MixxFilterModeHandler().LimitToRange(mode);
    target.SetMixxFilterMode(mode, broadcast);
    // The mode can rename the second filter parameter, as AMixx::SetFilterMode does, so the
    // handler's name is copied from the track afterwards.
    SetMixxFilterParamTwoValueHandlerName(target.MixxFilterParamTwoName().c_str());
    fDirty = true;
}

bool APattern::TrackIsExternal(int track) const
{
    return Track(track).IsExternal();
}

void APattern::SetTrackExternal(int track, bool external)
{
    Track(track).SetExternal(external);
}

const AMixx& APattern::MixxForTrack(int track) const
{
    return Track(track).Mixx();
}

const char* APattern::MixxFilterParamTwoName()
{
    // Not kept per pattern or track: the name is whatever SetMixxFilterParamTwoValueHandlerName
    // wrote last.
    return PatternPropertyHandlers::MixxFilterParamTwoHandler().fName;
}

void APattern::SetMixxFilterParamTwoValueHandlerName(const char* name)
{
    char* target = PatternPropertyHandlers::MixxFilterParamTwoHandler().fName;
    // strncpy copies at most kNameSize - 1 characters and the last byte is forced to '\0', so a
    // long name is cut but terminated; null writes an empty name.
    std::strncpy(target, name != nullptr ? name : "", AProperty::kNameSize - 1);
    target[AProperty::kNameSize - 1] = '\0';
}

// ---------------------------------------------------------------------------------------
// Tracks and contents

bool APattern::TrackHasEvents(int track) const
{
    return Track(track).HasNotes();
}

bool APattern::TrackHasControlEvents(int track) const
{
    return Track(track).ControlEventCount() != 0;
}

bool APattern::PatternHasEvents() const
{
    // Only notes count: tracks holding only control events leave this false.
    return std::any_of(fTracks.begin(), fTracks.end(), [](const ATrack& track) { return track.HasNotes(); });
}

bool APattern::NoteHasEvents(int track, int note) const
{
    return Track(track).NoteHasEvents(note);
}

int APattern::TrackLengthInTicks(int track) const
{
    return Track(track).TickLength();
}

float APattern::LastPitchBendValue(int track, long tick) const
{
    // Unlike the other track accessors, a bad index gives 0 instead of throwing.
    if (track < 0 || track >= kNumTracks)
        return 0.0f;
    return fTracks[track].LastPitchBendValue(tick);
}

void APattern::CopyEventsOnTrack(int track, std::insert_iterator<ATrack::NoteEntries> out) const
{
    Track(track).CopyNoteEntries(out);
}

void APattern::CopyEventsOnTrack(int track, std::insert_iterator<ATrack::ControlEvents> out) const
{
    Track(track).CopyControlEvents(out);
}

void APattern::NotesWithinTime(int track, long from, long to, std::insert_iterator<ATrack::NoteEntries> out) const
{
    Track(track).NotesWithinTime(from, to, out);
}

void APattern::DumpNotesOnTrack(int track) const
{
    Track(track).DumpNotes();
}

void APattern::ClearTrack(int track)
{
    Track(track).Clear();
    fDirty = true;
}

void APattern::ClearNoteDataOnTrack(int track)
{
    Track(track).DeleteAllNoteEvents();
    fDirty = true;
}

void APattern::ClearControlDataOnTrack(int track)
{
    Track(track).DeleteAllControlEvents();
    fDirty = true;
}

void APattern::PasteTrack(int track, const ATrack& source)
{
    Track(track) = source;
    fDirty = true;
}

void APattern::DeleteEventsOnTrackWithNote(int track, int note)
{
    Track(track).DeleteNoteEvents(note);
    fDirty = true;
}

void APattern::DeleteControlEventsOnTrackWithControllerID(int track, unsigned long id)
{
    Track(track).DeleteControlEvents(id);
    fDirty = true;
}

void APattern::DeleteControlEventOnTrack(int track, unsigned long id, long tick)
{
    Track(track).DeleteControlEvent(id, tick);
    fDirty = true;
}

void APattern::DeleteControlEventOnTrack(int track, const AControlEvent& event)
{
    DeleteControlEventOnTrack(track, event.fControllerId, event.fTick);
}

void APattern::DeleteNoteEventOnTrack(int track, const ANoteEvent& event)
{
    Track(track).DeleteNoteEvent(ATrack::ANoteEntry(event, -1, -1));
    fDirty = true;
}

void APattern::ReplaceNoteEventsOnTrack(int track, long from, long to, const ATrack::NoteEntries& entries)
{
    Track(track).ReplaceNoteEventsFromPosition(from, to, entries);
    fDirty = true;
}

void APattern::ReplaceControlEventsOnTrack(int track, long from, long to, const ATrack::ControlEvents& events)
{
    Track(track).ReplaceControlEventsFromPosition(from, to, events);
    fDirty = true;
}

void APattern::AddControlEventToTrack(int track, AControlEvent& event)
{
    Track(track).AddControlEvent(event, true);
    fDirty = true;
}

void APattern::AddControlEventToTrack(int track, const AControlEvent& event)
{
    AControlEvent copy(event);
    AddControlEventToTrack(track, copy);
}

bool APattern::DeleteNoteEventRangeOnTrack(int track, unsigned long note, long from, long to)
{
    const bool deleted = Track(track).DeleteNoteEventRange(note, from, to);
    if (deleted)
        fDirty = true;
    return deleted;
}

void APattern::AddNoteEventToTrack(int track, ANoteEvent& event)
{
    Track(track).AddNoteEvent(event, true);
}

void APattern::AddNoteEventToTrack(int track, const ANoteEvent& event)
{
    ANoteEvent copy(event);
    AddNoteEventToTrack(track, copy);
}

// ---------------------------------------------------------------------------------------
// Mute and solo

bool APattern::Muted(int track) const
{
    ValidateTrack(track);
    return fTrackMuted[track];
}

bool APattern::Soloed(int track) const
{
    ValidateTrack(track);
    return fTrackSoloed[track];
}

bool APattern::AnyMutedTracks() const
{
    return std::find(fTrackMuted.begin(), fTrackMuted.end(), true) != fTrackMuted.end();
}

bool APattern::AnySoloedTracks() const
{
    return std::find(fTrackSoloed.begin(), fTrackSoloed.end(), true) != fTrackSoloed.end();
}

void APattern::MuteTrack(int track, bool mute)
{
    ValidateTrack(track);
    // While any track is soloed, solo decides what plays: only the flag is recorded, and the
    // track's playback is left as solo set it.
    const bool noSolo = !AnySoloedTracks();
    if (noSolo)
        fTracks[track].Mute(mute);
    fTrackMuted[track] = mute;
    // Unmuting clears the engine's control events on the track; muting cuts its playing notes only
    // when the track actually went silent.
    if (!mute)
        Core::ClearControlEventsOnTrack(track);
    else if (noSolo)
        Core::ClearPlayingNotesOnTrack(track);
}

void APattern::SoloTrack(int track, bool solo)
{
    ValidateTrack(track);
    fTrackSoloed[track] = solo;
    const bool anySolo = AnySoloedTracks();
    for (int i = 0; i < kNumTracks; ++i)
    {
        // A track plays when soloed; otherwise it is silent when muted or when any track is
        // soloed. Example: track 2 soloed and track 3 muted: only 2 plays; removing the solo from
        // 2 leaves 3 silent and the others playing.
        const bool silent = !fTrackSoloed[i] && (fTrackMuted[i] || anySolo);
        fTracks[i].Mute(silent);
        // Playing notes are cut only while a solo is being removed; adding a solo silences tracks
        // without clearing their notes.
        if (silent && !solo)
            Core::ClearPlayingNotesOnTrack(i);
    }
    // The newly soloed track loses its engine control events; a track un-soloed while muted has
    // its notes cut.
    if (solo)
        Core::ClearControlEventsOnTrack(track);
    else if (fTrackMuted[track])
        Core::ClearPlayingNotesOnTrack(track);
}

void APattern::MuteAllTracks(bool mute)
{
    // Each call goes through MuteTrack, so while a solo is active only the flags change.
    for (int i = 0; i < kNumTracks; ++i)
        MuteTrack(i, mute);
}

void APattern::SoloAllTracks(bool solo)
{
    // With true every track ends soloed and playing; with false every solo clears and only muted
    // tracks stay silent.
    for (int i = 0; i < kNumTracks; ++i)
        SoloTrack(i, solo);
}

void APattern::SaveSoloMuteState()
{
    for (int i = 0; i < kNumTracks; ++i)
    {
        // Keeps the track flags and each track's muted and soloed note sets for
        // RevertSoloMuteState.
        fSavedMuted[i] = fTrackMuted[i];
        fSavedSoloed[i] = fTrackSoloed[i];
        fSavedMutedNotes[i] = fTracks[i].GetMutedNotes();
        fSavedSoloedNotes[i] = fTracks[i].GetSoloedNotes();
    }
}

void APattern::RevertSoloMuteState()
{
    for (int i = 0; i < kNumTracks; ++i)
    {
        // Flags are written first, then MuteTrack and SoloTrack reapply each track's playback and
        // engine clearing from them; the note sets are restored after.
        fTrackMuted[i] = fSavedMuted[i];
        MuteTrack(i, fSavedMuted[i]);
        fTrackSoloed[i] = fSavedSoloed[i];
        SoloTrack(i, fSavedSoloed[i]);
        fTracks[i].SetMutedNotes(fSavedMutedNotes[i]);
        fTracks[i].SetSoloedNotes(fSavedSoloedNotes[i]);
    }
}

void APattern::ApplyMuteSoloStateFrom(const APattern& other)
{
    for (int i = 0; i < kNumTracks; ++i)
    {
        // Only track flags are taken from other; note-level mute and solo stay as they are.
        MuteTrack(i, other.Muted(i));
        SoloTrack(i, other.Soloed(i));
    }
}

bool APattern::NoteOnTrackMuted(int track, unsigned long note) const
{
    return Track(track).NoteMuted(note);
}

bool APattern::NoteOnTrackSoloed(int track, unsigned long note) const
{
    return Track(track).NoteSoloed(note);
}

void APattern::MuteNoteEventsOnTrack(int track, unsigned long note)
{
    Track(track).MuteNotes(note);
}

void APattern::SoloNoteEventsOnTrack(int track, unsigned long note)
{
    Track(track).SoloNotes(note);
}

void APattern::SoloNoteEventsOnTrack(int track, unsigned long note, bool solo)
{
    ATrack& target = Track(track);
    // SoloNotes runs only when the note's state differs from solo, so repeating a call with the
    // same value changes nothing.
    if (target.NoteSoloed(note) != solo)
        target.SoloNotes(note);
}

void APattern::UnmuteAllNoteEventsOnTrack(int track)
{
    Track(track).UnmuteAllNotes();
}

void APattern::UnsoloAllNoteEventsOnTrack(int track)
{
    Track(track).UnsoloAllNotes();
}

void APattern::UnmuteAllNoteEvents()
{
    for (ATrack& track : fTracks)
        track.UnmuteAllNotes();
}

void APattern::UnsoloAllNoteEvents()
{
    for (ATrack& track : fTracks)
        track.UnsoloAllNotes();
}

// ---------------------------------------------------------------------------------------
// Kits

void APattern::GrowBarsCache(int track)
{
    // Only grows. Example: a cache of 2 bars and a 4-bar track give a cache of 4, ticks stored for
    // 4 bars and frames stale; a 1-bar track changes nothing.
    if (fCachedBars.load() < fTracks[track].BarLength())
    {
        fCachedBars = fTracks[track].BarLength();
        StoreTicks(fCachedBars.load());
        fCachedFrames = -1.0f;
    }
}

bool APattern::AssignKitToTrack(ADrumkit* kit, int track)
{
    ValidateTrack(track);
    GrowBarsCache(track);
    fTracks[track].SetKit(kit);
    fDirty = true;
    return true;
}

bool APattern::AssignKitToTrack(const AHardwareFile& kitFile, int track)
{
    ValidateTrack(track);
    GrowBarsCache(track);
    fTracks[track].SetKit(kitFile);
    fDirty = true;
    return true;
}

ADrumkit* APattern::KitForTrack(int track)
{
    return Track(track).Kit();
}

AHardwareFile APattern::KitPathForTrack(int track) const
{
    return Track(track).KitPath();
}

std::string APattern::KitNameForTrack(int track) const
{
    return Track(track).KitOrTypeName();
}

bool APattern::TrackIsDrumKit(int track) const
{
    // Only a kit file whose base folder is named "drumkits" counts; any other folder gives false.
    return Track(track).KitPath().GetBaseFolderName() == "drumkits";
}

void APattern::UpdateKitForTrack(int track)
{
    Track(track).UpdateKit();
}

void APattern::ForceKitsToLoad()
{
    const AEnvelope envelope;
    // Busy begin and end bracket the loop with the same empty envelope; only tracks with notes
    // have their kit fetched, and ReleaseRef follows each fetch that returned a kit.
    ABroadcaster::BroadcastMessage(kMsgBusyBegin, envelope);
    for (int i = 0; i < kNumTracks; ++i)
    {
        if (!fTracks[i].HasNotes())
            continue;
        if (ADrumkit* kit = KitForTrack(i))
            kit->ReleaseRef();
    }
    ABroadcaster::BroadcastMessage(kMsgBusyEnd, envelope);
}

namespace
{
    // A track whose kit is still to be read: it has notes and a kit file, but no kit yet.
    bool NeedsKit(const ATrack& track)
    {
        return track.HasNotes() && !track.IsKitLoaded() && track.KitPath().Exists();
    }

    // One kit file the patterns play, the notes they play on it and the kit once read.
    struct AKitUse
    {
        bool notes[ADrumkit::kSampleMaskSize] = {};
        ADrumkit* kit = nullptr;
    };
}

long APattern::LoadSharedKits(const std::vector<APattern*>& patterns)
{
    // Keyed by kit file, so tracks of different patterns naming the same file share one read; the
    // result counts these files, whether read or not.
    std::map<AHardwareFile, AKitUse> kits;
    for (const APattern* pattern : patterns)
    {
        for (const ATrack& track : pattern->fTracks)
        {
            if (!NeedsKit(track))
                continue;
            AKitUse& use = kits[track.KitPath()];
            // Flags are OR-ed over every track, so the kit is read with all notes any of them
            // plays. Example: one track plays 36 and 38, another 38 and 42: the kit is read with
            // 36, 38 and 42 marked.
            for (int note = 0; note < ADrumkit::kSampleMaskSize; ++note)
                use.notes[note] = use.notes[note] || track.NoteHasEvents(note);
        }
    }
    for (auto& named : kits)
    {
        // A kit that throws is reported on standard output and stays null, so its tracks get no
        // kit; the other files still load.
        try
        {
            named.second.kit =
                ADrumkit::load(named.first, static_cast<BroadcastMessageId>(0), nullptr, nullptr, named.second.notes);
        }
        catch (const std::exception& error)
        {
            std::cout << error.what() << "\n";
        }
    }
    for (APattern* pattern : patterns)
    {
        for (ATrack& track : pattern->fTracks)
        {
            // The same test as the first pass picks the same tracks, so each one that asked for a
            // kit gets the shared one if it was read.
            if (!NeedsKit(track))
                continue;
            const auto use = kits.find(track.KitPath());
            if (use != kits.end() && use->second.kit != nullptr)
                track.SetKit(use->second.kit);
        }
    }
    // The tracks hold their own shares now.
    for (auto& named : kits)
    {
        if (named.second.kit != nullptr)
            named.second.kit->ReleaseRef();
    }
    return static_cast<long>(kits.size());
}

// ---------------------------------------------------------------------------------------
// Property handlers

APattern::PropertyIterator APattern::PropertiesBegin()
{
    return PatternPropertyHandlers::PatternTable();
}

APattern::PropertyIterator APattern::PropertiesEnd()
{
    return PropertiesBegin() + PatternPropertyHandlers::kNumHandlers;
}

int APattern::PropertiesSize()
{
    return PatternPropertyHandlers::kNumHandlers;
}

APattern::PropertyIterator APattern::MixxPropertiesBegin()
{
    return PatternPropertyHandlers::MixxTable();
}

APattern::PropertyIterator APattern::MixxPropertiesEnd()
{
    return MixxPropertiesBegin() + PatternPropertyHandlers::kNumMixxHandlers;
}

int APattern::MixxPropertiesSize()
{
    return PatternPropertyHandlers::kNumMixxHandlers;
}

namespace
{
    class APropNameFinder
    {
    public:
        explicit APropNameFinder(const std::string& name) : fName(name) {}
        bool operator()(const APatternPropertyHandler* handler) const { return fName == handler->fName; }

    private:
        const std::string& fName;
    };
}

APattern::PropertyIterator APattern::PropertyNamed(const std::string& name)
{
    // The first handler with that name wins; with none, PropertiesEnd is returned.
    return std::find_if(PropertiesBegin(), PropertiesEnd(), APropNameFinder(name));
}

APattern::PropertyIterator APattern::MixxPropertyNamed(const std::string& name)
{
    return std::find_if(MixxPropertiesBegin(), MixxPropertiesEnd(), APropNameFinder(name));
}

// ---------------------------------------------------------------------------------------
// Files

void APattern::SetName(const AHardwareFile& file, bool markDirty)
{
    fFile = file;
    if (fFile.GetFileExtension() != FileExtension())
        fFile.SetFileExtension(FileExtension());
    if (markDirty)
        fDirty = true;
}

bool APattern::Load(const AHardwareFile& file)
{
    // On a failed read fFile, fDirty and fLoaded stay as they were; success makes the pattern
    // clean, loaded and named after the file.
    if (!APatternFile::LoadFromFile(this, file))
        return false;
    MarkCachesStale();
    fFile = file;
    fDirty = false;
    fLoaded = true;
    return true;
}

bool APattern::Load(const TiXmlElement& element)
{
    // Tracks are cleared first so no note of the old contents survives; fLoaded follows the
    // result, and a failed load leaves fDirty as it was.
    for (ATrack& track : fTracks)
        track.Clear();
    const bool loaded = APatternFile::LoadFromXml(this, element);
    MarkCachesStale();
    if (loaded)
        fDirty = false;
    fLoaded = loaded;
    return loaded;
}

bool APattern::Load()
{
    // Reads at most once: a loaded pattern returns true without rereading its file.
    if (fLoaded)
        return true;
    return Load(AHardwareFile(fFile));
}

bool APattern::Save(bool writable)
{
    // A read-only pattern is never saved. Otherwise SetWritable marks it dirty, so a failed save
    // leaves it dirty and only a successful one clears that.
    if (!fWritable)
        return false;
    SetWritable(writable);
    const bool saved = APatternFile::SaveToFile(this, fFile);
    if (saved)
        fDirty = false;
    return saved;
}

void APattern::WriteState(TiXmlElement& element)
{
    APatternFile::WriteState(this, element);
}
