// Pattern mode's tracks: the track buttons (selection, the 9-16 page, mute, solo and erase),
// their LEDs, the external track type and the forwarders export mode uses.

#include "firmware/modes/pattern/APatternModeController.h"

#include "firmware/leds/UtilityLeds.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/core/events/APortTimer.h"
#include "firmware/modes/model/pattern/AMixx.h"
#include "firmware/modes/pattern/ATrackLedStateHelper.h"

#include <algorithm>

// Example: zero-based button 2 on the 9-16 page gives track 10.
int APatternModeController::TrackIndex(int button) const
{
    return button + (fNineToSixteen ? 8 : 0);
}

int APatternModeController::TrackIndex() const
{
    return TrackIndex(fTrackButton);
}

bool APatternModeController::HandleTrackButton(const AFirmwareEvent& event)
{
    // Buttons arrive numbered 1 to 10. Buttons 1-8 select tracks and 9 toggles the page; 10 and
    // anything outside the range are reported unhandled.
    const int button = static_cast<int>(event.IntValue());
    if (button == 10)
        return false;
    if (button < 1 || button > 10)
        return false;
    const int track = TrackIndex(button - 1);
    APattern* pattern = Pattern();
    bool handled = true;
    // Mute, solo and delete modifiers act only on buttons 1-8. Button 9 toggles the page even with
    // a modifier held.
    const bool modified = event.HasModifier(kMuteButtonPressed | kSoloButtonPressed | kDeleteButtonPressed);
    if (modified && button <= 8)
    {
        // Without a pattern a modified button does nothing.
        if (pattern == nullptr)
            return true;
        // Mute and solo toggle the track's state and refresh just that button's LED.
        if (event.HasModifier(kMuteButtonPressed))
        {
            pattern->MuteTrack(track, !pattern->Muted(track));
            SetTrackButtonLedState(nullptr, button);
        }
        else if (event.HasModifier(kSoloButtonPressed))
        {
            pattern->SoloTrack(track, !pattern->Soloed(track));
            SetTrackButtonLedState(nullptr, button);
        }
        else if (event.Type() == TrackPress && fTransport.Started())
        {
            // With delete held while playing, the track is muted on press and the deletion runs on
            // release over the ticks passed; the marker keeps the earlier mute state. When
            // stopped, a press deletes all of the track's events at once (note -1).
            const bool wasMuted = pattern->Muted(track);
            pattern->MuteTrack(track, true);
            long start = fTransport.SequencerTick();
            // In preroll the start lies before zero by the preroll length. For example, Ppq 96 ×
            // measure length 4 × one preroll measure gives -384.
            if (fBeatClock != nullptr && fBeatClock->InPreroll())
                start = -static_cast<long>(ABeatClock::Ppq()) * pattern->TimeSig().MeasureLength() *
                        pattern->PreRollInMeasures();
            NoteDeletionMarker marker(kAllNotes, start);
            marker.fWasMuted = wasMuted;
            fNoteDeletionMarkers.insert(marker);
        }
        else if (event.Type() == TrackPress)
            pattern->DeleteEventsOnTrackWithNote(track, -1);
        else
        {
            // On release, the range follows the same end rule as EndNoteDeletion: 0..0 in preroll,
            // and a negative start shifts the end down.
            const auto marker = fNoteDeletionMarkers.find(NoteDeletionMarker(kAllNotes, 0));
            if (marker != fNoteDeletionMarkers.end())
            {
                long start = marker->fTick;
                long end = fBeatClock != nullptr && fBeatClock->InPreroll() ? 0 : fTransport.SequencerTick();
                if (end == 0)
                    start = 0;
                else if (start < 0)
                {
                    end += start;
                    start = 0;
                }
                pattern->DeleteNoteEventRangeOnTrack(track, kAllNotes, start, end);
                // The track gets back the mute state it had before the pass.
                pattern->MuteTrack(track, marker->fWasMuted);
                fNoteDeletionMarkers.erase(marker);
            }
        }
    }
    else if (button == 9)
        handled = ToggleNineToSixteen();
    else if (button <= 8)
    {
        // Changing track while recording commits what was recorded on the old one.
        if (fTransport.Recording())
            ExecuteRecordingCaches();
        handled = SetTrack(track);
        // Caches are emptied only while editing. They were committed first only while recording.
        if (Editing())
            ClearRecordingCaches();
    }
    DisplayPatternInfo();
    return handled;
}

bool APatternModeController::SetTrack(int trackIndex)
{
    // Helpers retired by earlier blinks are freed here, on the caller's thread.
    DeleteSpentLedTimers();
    bool result = false;
    if (trackIndex >= 0 && trackIndex < APattern::NumTracks())
    {
        // Example: index 11 selects the upper page, sets fTrackButton to 3 and lights button 4.
        fNineToSixteen = trackIndex >= 8;
        fTrackButton = trackIndex % 8;
        Utility::LightTrackButton(9, fNineToSixteen, -1);
        SetTrackButtonLedStates();
        const int button = TrackIndex() % 8 + 1;
        Utility::LightTrackButton(button, true, -1);
        if (APortTimer* timer = APortTimer::FirmwareTimer())
        {
            // The helper is listed under fTrackLedLock before it joins the timer.
            // SetTrackButtonLedState, when handed this helper, can then find it and retire it.
            auto* helper = new ATrackLedStateHelper(this, button);
            {
                const std::lock_guard<std::mutex> lock(fTrackLedLock);
                fTrackLedHelpers.push_back(helper);
            }
            try
            {
                timer->AddTimerClient(helper, static_cast<unsigned long>(fTrackLedBlinkInterval));
            }
            catch (const std::exception&)
            {
                // No timer: the LED keeps the selection light until the next change.
            }
        }
        // The kit is dropped first. SetExternalTrackActive then reloads the current kit for
        // internal tracks. The result is true only when a pattern exists.
        AssignKit(nullptr);
        UpdatePadMuteSoloState();
        if (APattern* pattern = Pattern())
        {
            result = true;
            SetExternalTrackActive(pattern->TrackIsExternal(TrackIndex()));
        }
    }
    DisplayPatternInfo();
    return result;
}

bool APatternModeController::ToggleNineToSixteen()
{
    fNineToSixteen = !fNineToSixteen;
    Utility::LightTrackButton(9, fNineToSixteen, -1);
    SetTrackButtonLedStates();
    // SetTrack derives the page from the index, so flipping first keeps both consistent. Button
    // index 2 moves from track 2 to track 10.
    return SetTrack(TrackIndex());
}

void APatternModeController::SetTrackButtonLedState(ATrackLedStateHelper* timer, int button)
{
    // A helper passed in is moved from the active list to the spent list. One not listed is
    // neither removed from the timer nor queued, so each helper is retired once.
    if (timer != nullptr)
    {
        bool listed = false;
        {
            const std::lock_guard<std::mutex> lock(fTrackLedLock);
            const auto found = std::find(fTrackLedHelpers.begin(), fTrackLedHelpers.end(), timer);
            if (found != fTrackLedHelpers.end())
            {
                fTrackLedHelpers.erase(found);
                fSpentLedHelpers.push_back(timer);
                listed = true;
            }
        }
        // Off the timer, outside the lock; deleted later on the firmware thread.
        if (listed)
        {
            if (APortTimer* portTimer = APortTimer::FirmwareTimer())
                portTimer->RemoveTimerClient(timer);
        }
    }
    APattern* pattern = Pattern();
    if (pattern == nullptr)
    {
        Utility::LightTrackButton(button, false, -1);
        return;
    }
    const int track = TrackIndex(button - 1);
    const bool muted = pattern->Muted(track);
    const bool soloed = pattern->Soloed(track);
    // A muted track lights steadily and a soloed one blinks. If both apply, it is lit and then set
    // blinking; if neither, it is turned off.
    if (muted)
        Utility::LightTrackButton(button, true, -1);
    if (soloed)
        Utility::BlinkTrackButton(button, true);
    if (!muted && !soloed)
        Utility::LightTrackButton(button, false, -1);
}

void APatternModeController::SetTrackButtonLedStates()
{
    for (int button = 1; button <= 8; ++button)
        SetTrackButtonLedState(nullptr, button);
}

void APatternModeController::DeleteSpentLedTimers()
{
    std::vector<ATrackLedStateHelper*> spent;
    {
        const std::lock_guard<std::mutex> lock(fTrackLedLock);
        // Swapped out under the lock and deleted outside it, so destructors never run while
        // fTrackLedLock is held.
        spent.swap(fSpentLedHelpers);
    }
    for (ATrackLedStateHelper* helper : spent)
        delete helper;
}

size_t APatternModeController::PendingTrackLedTimers() const
{
    const std::lock_guard<std::mutex> lock(fTrackLedLock);
    return fTrackLedHelpers.size();
}

void APatternModeController::HandleMute()
{
    APattern* pattern = Pattern();
    if (pattern == nullptr)
        return;
    // Clears note-level and track-level mutes together, then refreshes all eight LEDs and the
    // pads.
    pattern->UnmuteAllNoteEvents();
    pattern->MuteAllTracks(false);
    SetTrackButtonLedStates();
    UpdatePadMuteSoloState();
}

void APatternModeController::HandleSolo()
{
    APattern* pattern = Pattern();
    if (pattern == nullptr)
        return;
    pattern->UnsoloAllNoteEvents();
    pattern->SoloAllTracks(false);
    SetTrackButtonLedStates();
    UpdatePadMuteSoloState();
}

void APatternModeController::SetExternalTrackActive(bool active)
{
    fExternalTrackActive = active;
    // External tracks hold no kit. Turning a track internal reloads the current kit.
    if (active)
        AssignKit(nullptr);
    else
        LoadCurrentKit();
}

void APatternModeController::SetSelectedTrackType(APatternScreen::TrackType type)
{
    // Without a pattern, only the active flag and kit loading change.
    const bool external = type == APatternScreen::kExternalTrack;
    if (APattern* pattern = Pattern())
    {
        // The kit goes under the lock before the track turns external.
        if (external)
            AssignKit(nullptr);
        pattern->SetTrackExternal(TrackIndex(), external);
    }
    SetExternalTrackActive(external);
    DisplayPatternInfo();
}

void APatternModeController::SoloTrack(int track, bool solo)
{
    if (APattern* pattern = Pattern())
        pattern->SoloTrack(track, solo);
}

void APatternModeController::SoloNote(int track, int note, bool solo)
{
    if (APattern* pattern = Pattern())
        pattern->SoloNoteEventsOnTrack(track, static_cast<unsigned long>(note), solo);
}

void APatternModeController::UnsoloAllNotes()
{
    if (APattern* pattern = Pattern())
        pattern->UnsoloAllNoteEvents();
}

bool APatternModeController::TrackHasEvents(int track)
{
    APattern* pattern = Pattern();
    return pattern != nullptr && pattern->TrackHasEvents(track);
}

void APatternModeController::SaveSoloMuteState()
{
    if (APattern* pattern = Pattern())
        pattern->SaveSoloMuteState();
}

void APatternModeController::RevertSoloMuteState()
{
    if (APattern* pattern = Pattern())
        pattern->RevertSoloMuteState();
}

bool APatternModeController::TrackIsDrumKit(int track)
{
    APattern* pattern = Pattern();
    return pattern != nullptr && pattern->TrackIsDrumKit(track);
}

bool APatternModeController::NoteHasEvents(int track, int note)
{
    APattern* pattern = Pattern();
    return pattern != nullptr && pattern->NoteHasEvents(track, note);
}

AMixx APatternModeController::CurrentTrackMixx() const
{
    // Read under fPatternLock. Returns a default AMixx when there is no pattern.
    const juce::ScopedLock lock(fPatternLock);
    APattern* pattern = Pattern();
    return pattern != nullptr ? pattern->MixxForTrack(TrackIndex()) : AMixx();
}
