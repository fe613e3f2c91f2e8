// Pattern mode's recording: arming, the note and control caches committed on each beat, the
// undo step of a pass, pitch bend and modulation, notes entered at a tick, and erasing notes
// with DELETE while the pattern plays.

#include "firmware/modes/pattern/APatternModeController.h"

#include "engine/core/engine/AControlEvent.h"
#include "engine/core/facade/CoreNotes.h"
#include "firmware/core/framework/AUndoManager.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/commands/APreservePatternEventsCommand.h"
#include "firmware/modes/model/pattern/AControlEvent.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <boost/shared_ptr.hpp>
#include "firmware/core/events/APortTimer.h"

#include <algorithm>

namespace
{
    // Controller numbers used for engine events and recorded control data. RecordControlEvent
    // compares against kPitchBend to decide whether a value goes to one track or to all of them.
    constexpr unsigned long kPitchBend = 1;
    constexpr unsigned long kModulation = 2;

    // Builds a control event for one track and hands it to the core wrapped in a
    // boost::shared_ptr. When CreateVozozuzuControlEvent returns null, nothing is sent.
    void SendToEngine(unsigned long controller, float value, int track)
    {
        const AControlEvent event(static_cast<uint32_t>(controller), value, -1);
        if (D2Urod::AControlEvent* made = event.CreateVozozuzuControlEvent(track))
            Core::PatternModeControlEvent(boost::shared_ptr<D2Urod::AControlEvent>(made));
    }
}

// Toggling record off commits what the caches hold. In both directions the caches are then
// emptied, so the next pass starts empty and RecordControlEvent takes a fresh undo snapshot on its
// first event.
bool APatternModeController::HandleRecord()
{
    if (!Editing() || Pattern() == nullptr)
        return false;
    fTransport.ToggleRecord();
    if (!fTransport.Recording())
        ExecuteRecordingCaches();
    ClearRecordingCaches();
    DisplayCurrentTime();
    return true;
}

// RecordControlEvent uses this to spot the first control event of a pass.
bool APatternModeController::RecordCachesAreEmpty() const
{
    return fNoteRecordCache.Size() == 0 && fControlRecordCache.Size() == 0;
}

void APatternModeController::ExecuteRecordingCaches()
{
    // Runs under fPatternLock and does nothing during a pattern swap or without a pattern, so
    // cached commands are never replayed onto a pattern being exchanged.
    const juce::ScopedLock lock(fPatternLock);
    if (Pattern() == nullptr || fSwapping)
        return;
    fNoteRecordCache.Execute();
    fControlRecordCache.Execute();
}

void APatternModeController::ClearRecordingCaches()
{
    fNoteRecordCache.ClearCommands();
    fControlRecordCache.ClearCommands();
}

void APatternModeController::PrepareUndo()
{
    APattern* pattern = Pattern();
    AUndoManager* undo = AUndoManager::Installed();
    if (pattern == nullptr || undo == nullptr)
        return;
    // One preserve command per track, bundled in a single sequence, so one undo step restores
    // every track together.
    auto* snapshot = new ACommandSequence<APreservePatternEventsCommand>();
    for (int track = 0; track < APattern::kNumTracks; ++track)
    {
        APreservePatternEventsCommand command(pattern, track);
        snapshot->AddCommand(command);
    }
    undo->ExecuteAndAddCommand(snapshot);
}

bool APatternModeController::HandleUndo()
{
    // Pending recorded commands are committed and dropped first. The undo then acts on the pattern
    // as it stands, and the caches hold nothing that predates it.
    if (fTransport.Started() && fTransport.Recording())
    {
        ExecuteRecordingCaches();
        ClearRecordingCaches();
    }
    AUndoManager* undo = AUndoManager::Installed();
    if (undo == nullptr)
        return false;
    const juce::ScopedLock lock(fPatternLock);
    const bool undone = undo->UndoLastCommand();
    if (undone)
        DisplayPatternInfo();
    return undone;
}

void APatternModeController::RecordControlEvent(unsigned long controller, float value, int track)
{
    const juce::ScopedLock lock(fPatternLock);
    APattern* pattern = Pattern();
    if (pattern == nullptr || fSwapping)
        return;
    // A position of -1 is recorded at tick 0.
    long tick = fTransport.Position();
    if (tick == -1)
        tick = 0;
    const ASystemSettings* settings = ASystemSettings::Installed();
    // Pitch bend with PitchBendMode() 1 is written to every track. Any other controller, or any
    // other mode, goes only to the given track.
    const bool global = controller == kPitchBend && settings != nullptr && settings->PitchBendMode() == 1;
    // Only the first event of a pass, when both caches are empty, takes the undo snapshot, so one
    // undo removes the whole pass.
    if (RecordCachesAreEmpty())
        PrepareUndo();
    const int first = global ? 0 : track;
    const int last = global ? APattern::kNumTracks - 1 : track;
    for (int target = first; target <= last; ++target)
    {
        // Each command is applied at once, so the value is in the pattern during this pass. It is
        // also kept in the cache that ExecuteRecordingCaches runs later.
        ARecordControlDataCommand command(pattern, target, static_cast<int>(controller), value, tick);
        command.Execute();
        fControlRecordCache.AddCommand(command);
    }
}

bool APatternModeController::HandleModulation(float value, int track)
{
    // The kit of the track the value names decides between the engine and MIDI output.
    bool hasKit = false;
    {
        const juce::ScopedLock lock(fPatternLock);
        APattern* pattern = Pattern();
        if (track == TrackIndex())
            hasKit = fCurrentKit != nullptr;
        else if (pattern != nullptr && track >= 0 && track < APattern::kNumTracks)
            hasKit = !pattern->TrackIsExternal(track) && pattern->Track(track).IsKitLoaded();
    }
    // The MIDI fallback sends a control change on the channel given by the track's low four bits,
    // controller 1. The value is scaled from 0..1 to 0..127, so 0.5 gives 63 after truncation.
    if (hasKit)
        SendToEngine(kModulation, value, track);
    else if (AMidiOutput* output = AMidiOutput::Installed())
        output->SendSimpleEvent(0xB0 | (static_cast<uint32_t>(track) & 0x0F), 1,
                                static_cast<uint32_t>(value * 127.0f), Pt_Time());
    if (Pattern() != nullptr && fTransport.Started() && fTransport.Recording())
        RecordControlEvent(kModulation, value, track);
    return true;
}

bool APatternModeController::HandlePitchBend(float value, int track)
{
    const ASystemSettings* settings = ASystemSettings::Installed();
    const float range = settings != nullptr ? static_cast<float>(settings->PitchBendRange()) : 12.0f;
    // Maps 0..1 onto -range..+range. With the default range 12: 0 gives -12, 0.5 gives 0 and 1
    // gives 12.
    const float bend = range * value * 2.0f - range;
    bool hasKit = false;
    {
        const juce::ScopedLock lock(fPatternLock);
        APattern* pattern = Pattern();
        if (track == TrackIndex())
            hasKit = fCurrentKit != nullptr;
        else if (pattern != nullptr && track >= 0 && track < APattern::kNumTracks)
            hasKit = !pattern->TrackIsExternal(track) && pattern->Track(track).IsKitLoaded();
    }
    if (hasKit)
    {
        // With PitchBendMode() 1, the bend reaches every track's engine, matching what
        // RecordControlEvent writes.
        if (settings != nullptr && settings->PitchBendMode() == 1)
        {
            for (int target = 0; target < APattern::kNumTracks; ++target)
                SendToEngine(kPitchBend, bend, target);
        }
        else
            SendToEngine(kPitchBend, bend, track);
    }
    else if (AMidiOutput* output = AMidiOutput::Installed())
    {
        // Builds the 14-bit bend. 0.5 gives 8192, sent as low byte 0 and high byte 64. 1.0 gives
        // 16384, clamped to 16383 (both bytes 127). Negative input becomes 0.
        const uint32_t v = std::min<uint32_t>(0x3FFF, static_cast<uint32_t>(std::max(0.0f, value) * 16384.0f));
        output->SendSimpleEvent(0xE0 | (static_cast<uint32_t>(track) & 0x0F), v & 0x7F, (v >> 7) & 0x7F, Pt_Time());
    }
    // Unlike modulation, the recorded value is the scaled bend, not the raw 0..1 input.
    if (Pattern() != nullptr && fTransport.Started() && fTransport.Recording())
        RecordControlEvent(kPitchBend, bend, track);
    return true;
}

void APatternModeController::CreateNoteAtTick(unsigned long track, unsigned long note, unsigned long tick, float velocity,
                                              unsigned long endTick, unsigned long frameOffset)
{
    const juce::ScopedLock lock(fPatternLock);
    APattern* pattern = Pattern();
    if (pattern == nullptr || track >= static_cast<unsigned long>(APattern::kNumTracks))
        return;
    // The frame offset, converted to ticks, moves the note later. Tick 90 plus an offset worth 3
    // ticks gives 93, which is kept on a 96-tick track; reaching 96 drops the note.
    tick += static_cast<unsigned long>(pattern->FramesToTicks(frameOffset));
    if (tick >= static_cast<unsigned long>(pattern->TrackLengthInTicks(static_cast<int>(track))))
        return;
    // Every entered note takes its own undo snapshot, whether or not the caches are empty.
    PrepareUndo();
    ARecordPatternNoteCommand on(pattern, static_cast<int>(track), static_cast<int>(note), velocity,
                                 static_cast<long>(tick), -1, ANoteEvent::kNoDuration);
    on.Execute();
    // The note's end is a second entry at endTick with velocity 0.
    ARecordPatternNoteCommand off(pattern, static_cast<int>(track), static_cast<int>(note), 0.0f,
                                  static_cast<long>(endTick), -1, ANoteEvent::kNoDuration);
    off.Execute();
    // Both entries are applied already and also kept in the note cache for the commit at the end
    // of the pass.
    fNoteRecordCache.AddCommand(on);
    fNoteRecordCache.AddCommand(off);
}

bool APatternModeController::DeleteNotesBetweenTicks(unsigned long track, unsigned long note, long startTick,
                                                     long endTick)
{
    APattern* pattern = Pattern();
    return pattern != nullptr && pattern->DeleteNoteEventRangeOnTrack(static_cast<int>(track), note, startTick, endTick);
}

void APatternModeController::BeginNoteDeletion(unsigned long note, int track)
{
    APattern* pattern = Pattern();
    if (pattern == nullptr)
        return;
    // While playing, the note is muted at once and its start tick is kept in a marker until
    // EndNoteDeletion. A note already muted is left alone, so its first marker stays. When
    // stopped, every event of the note is deleted immediately.
    if (fTransport.Started())
    {
        if (!pattern->NoteOnTrackMuted(track, note))
        {
            pattern->MuteNoteEventsOnTrack(track, note);
            fNoteDeletionMarkers.insert(NoteDeletionMarker(note, fTransport.SequencerTick()));
        }
    }
    else
        pattern->DeleteEventsOnTrackWithNote(track, static_cast<int>(note));
}

void APatternModeController::EndNoteDeletion(unsigned long note, int track)
{
    APattern* pattern = Pattern();
    // The probe marker carries tick 0, and only the note is meant to pick the entry.
    const auto marker = fNoteDeletionMarkers.find(NoteDeletionMarker(note, 0));
    if (pattern == nullptr || marker == fNoteDeletionMarkers.end())
        return;
    long start = marker->fTick;
    // In preroll the end is 0, which makes the range 0..0. A start before zero shifts the end down
    // by the same amount: start -96 and end 200 give range 0..104.
    long end = fBeatClock != nullptr && fBeatClock->InPreroll() ? 0 : fTransport.SequencerTick();
    if (end == 0)
        start = 0;
    else if (start < 0)
    {
        end += start;
        start = 0;
    }
    pattern->DeleteNoteEventRangeOnTrack(track, note, start, end);
    fNoteDeletionMarkers.erase(marker);
    pattern->MuteNoteEventsOnTrack(track, note);
}
