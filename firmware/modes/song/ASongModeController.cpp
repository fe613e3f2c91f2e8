// Song mode: construction, activation and leaving, events, playback and seeking, the beat
// listener, the child modes it takes, and its side of export.

#include "firmware/modes/song/ASongModeController.h"

#include "base/errors/AAllocationException.h"
#include "base/errors/AImplementationException.h"
#include "base/files/AFileMessage.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AFloatMessage.h"
#include "base/messages/AIntMessage.h"
#include "engine/core/facade/Core.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/widgets/AScreenHeader.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/Midi.h"
#include "firmware/modes/model/pattern/APatternEditor.h"
#include "firmware/modes/song/ASongModeExportTarget.h"
#include "firmware/modes/song/screens/AAuditionSongScreen.h"
#include "firmware/modes/song/screens/AEditSongScreen.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/core/framework/ABrowseModeController.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "firmware/midi/ATransport.h"

#include <new>

namespace
{
    // Shown by WantsChildMode when pattern mode is asked for and the song has no valid current
    // pattern.
    const char* const kNoPatternMessage =
        "The selected entry does not have a pattern.\n\nSeek to another pattern or set the pattern for this entry, "
        "then try again.\n";
    // Shown by WantsChildMode, which then refuses, when export is asked for in plug-in mode.
    const char* const kNoExportMessage =
        "Export is not available in Tandor Virazov plug-ins.\n\nUse the standalone Tandor Virazov application, or "
        "record the plug-in output in the plug-in host.";

    // False when no system settings are installed, so export is then allowed.
    bool PlugInMode()
    {
        const ASystemSettings* settings = ASystemSettings::Installed();
        return settings != nullptr && settings->IsPlugInMode();
    }
}

// The beat clock is fetched once here and may be null; every use below checks it. Starts on the
// audition screen and listens for beats and file-list changes until the destructor removes it.
ASongModeController::ASongModeController(AModeController* parent)
    : AEditableObjectController<ASong>(AModeController::Song, nullptr, parent), fBeatClock(ABeatClock::Installed())
{
    fCurrentScreen = kAuditionScreen;
    ABroadcaster::AddListenerForMessage(kMsgBeat, this);
    ABroadcaster::AddListenerForMessage(kMsgFilesystemListChanged, this);
}

// Stops listening first, so no broadcast reaches a half-destroyed controller, and detaches the
// transport's media before the screens go; each screen still created is popped from the screen
// manager before it is deleted.
ASongModeController::~ASongModeController()
{
    ABroadcaster::RemoveListener(this);
    fTransport.SetMedia(nullptr);
    AScreenManager* screens = AScreenManager::Installed();
    for (ASongScreen*& screen : fScreens)
    {
        if (screen != nullptr)
            screens->PopScreen(screen);
        delete screen;
        screen = nullptr;
    }
}

// Fresh song and pattern lists are taken from the file manager on every activation, each reset
// releasing the previous one. The screens are made only once; nothrow new plus an explicit throw
// turns a failed allocation into AAllocationException. The transport becomes current and the mode
// LED lights only at the end.
void ASongModeController::Activate()
{
    AModeController::Activate();
    if (AHardwareFileManager* manager = AHardwareFileManager::Installed())
    {
        fSongList.reset(manager->GetSongList());
        fPatternList.reset(manager->GetPatternList());
        manager->ReadPersistentSettings(this);
    }
    if (fScreens[kEditScreen] == nullptr)
    {
        auto* edit = new (std::nothrow) AEditSongScreen();
        if (edit == nullptr)
            throw AAllocationException("ASongModeController::Activate() - Failed to allocate AEditSongScreen.");
        edit->SetSongNameIdentifier(kSongNameIndex);
        for (int row = 0; row < edit->NumberOfDisplayedPatterns(); ++row)
        {
            // Each row gets three consecutive identifiers, stepping by 3 per row: row 0 takes -18,
            // -17, -16 and row 1 takes -15, -14, -13, so no two rows share one.
            edit->SetPatternIndexIdentifier(row, 3 * row - 18);
            edit->SetPatternNameIdentifier(row, 3 * row - 17);
            edit->SetPatternRepeatIdentifier(row, 3 * row - 16);
        }
        fScreens[kEditScreen] = edit;
    }
    if (fScreens[kAuditionScreen] == nullptr)
    {
        auto* audition = new (std::nothrow) AAuditionSongScreen();
        if (audition == nullptr)
            throw AAllocationException("ASongModeController::Activate() - Failed to allocate AAuditionSongScreen.");
        fScreens[kAuditionScreen] = audition;
    }
    if (fPatternList != nullptr)
        fPatternList->Refresh();
    // A child controller goes straight to editing; a top-level one restores the remembered song
    // and ends in HandleExit.
    if (IsChildController())
    {
        // A stay after a cancelled leave keeps the song it had.
        if (Song() == nullptr)
            SetSongByIndex(-1);
        HandleEdit();
    }
    else
    {
        // A remembered song that cannot be read leaves the new song in its place, and stays
        // the one the settings name.
        if (Song() == nullptr && !SetSongByIndex(fSongIndex) && fSongIndex != -1)
        {
            const AHardwareFile unreadable = fSongList != nullptr ? fSongList->CurrentFile() : AHardwareFile();
            SetSongByIndex(-1);
            if (unreadable.IsThere())
                fUnreadableSongFile = unreadable;
        }
        HandleExit();
        if (Song() != nullptr)
        {
            Song()->LoadData();
            // The entries whose files gave no pattern show as missing now.
            UpdatePatternInfo();
        }
    }
    ATransport::SetCurrent(&fTransport);
    LightModeLed(GetModeType(), true);
}

// Stops playback, writes the settings and pops the current screen before handing the decision to
// the base class; these steps run whatever the base returns.
bool ASongModeController::HandleDeactivate(bool force)
{
    fTransport.Stop(true);
    LightModeLed(GetModeType(), false);
    if (AHardwareFileManager* manager = AHardwareFileManager::Installed())
        manager->WritePersistentSettings(this);
    if (fScreens[fCurrentScreen] != nullptr)
        AScreenManager::Installed()->PopScreen(fScreens[fCurrentScreen]);
    // Cleared here; Activate and OnDeleteChildController make this transport current again.
    ATransport::SetCurrent(nullptr);
    return AEditableObjectController<ASong>::HandleDeactivate(force);
}

void ASongModeController::OnDeleteChildController()
{
    AModeController::OnDeleteChildController();
    ATransport::SetCurrent(&fTransport);
}

// Draws only while active, and only a screen that has been created.
void ASongModeController::UpdateImpl(ADisplay& display)
{
    if (Active() && fScreens[fCurrentScreen] != nullptr)
        fScreens[fCurrentScreen]->Display(display);
}

void ASongModeController::SetScreenByIndex(MajorScreenIndex index)
{
    // Indexes outside kEditScreen to kAuditionScreen, or screens not created yet, are ignored and
    // leave the current screen shown.
    if (index < kEditScreen || index > kAuditionScreen || fScreens[index] == nullptr)
        return;
    AScreenManager* screens = AScreenManager::Installed();
    if (fScreens[fCurrentScreen] != nullptr)
        screens->PopScreen(fScreens[fCurrentScreen]);
    fCurrentScreen = index;
    fScreens[index]->SetDirty();
    screens->PushScreen(fScreens[index], this);
}

std::string ASongModeController::GetSaveMessage() const
{
    return "Do you want to save your song?";
}

// ---- Events ----

bool ASongModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    // Returns true when the event is consumed. Events carrying a message own it: each case reads
    // the value, deletes the message, and falls back to 0 or an invalid file when there is none.
    switch (event.Type())
    {
        case Play:
            return HandlePlay();
        case Stop:
            HandleStop();
            return true;
        case SeekToBeginning:
            HandleSeekToBeginning();
            return true;
        case SeekBackward:
            HandleSeekBackward();
            return true;
        case SeekForward:
            HandleSeekForward();
            return true;
        case SeekToTick:
        {
            const auto* message = static_cast<const AFloatMessage*>(event.Data());
            const float ticks = message != nullptr ? message->FloatValue() : 0.0f;
            delete message;
            HandleSeekToTick(ticks, false);
            return true;
        }
        case SeekToSample:
        {
            const auto* message = static_cast<const AIntMessage*>(event.Data());
            const int32_t frames = message != nullptr ? message->IntValue() : 0;
            delete message;
            // Negative frame counts clamp to 0 before the unsigned cast, so -5 seeks to frame 0
            // instead of wrapping.
            HandleSeekToSample(static_cast<unsigned>(frames > 0 ? frames : 0), false);
            return true;
        }
        case FunctionButton:
            return HandleFunctionButtonPress(event.IntValue());
        case KitMode:
        case InstrumentMode:
            // Taken only by a child controller with the edit button held; otherwise left
            // unhandled.
            return IsChildController() && event.HasModifier(kEditButtonPressed);
        case ChangeFile:
        {
            const auto* message = static_cast<const AFileMessage*>(event.Data());
            const AHardwareFile file = message != nullptr ? message->File() : AHardwareFile::kInvalidFile;
            delete message;
            // In edit mode a chosen file becomes the pattern of the selected slot; otherwise it
            // selects the song.
            if (Editing())
                SetPatternFileForSelectedSlot(file);
            else
                SelectSongPath(file);
            return true;
        }
        case Cursor:
        case CursorStep:
            return HandleCursorEvents(event);
        case Data:
        case DataStep:
        {
            // Data on the song name, or Data on a column-1 property while editing, frees the
            // payload and opens the browser; DataStep there, and every other property, goes to
            // HandleDataEvents.
            const bool patternName = Editing() && PropertyIndexColumn(fSelectedPropertyIndex) == 1;
            if (fSelectedPropertyIndex == kSongNameIndex || (patternName && event.Type() == Data))
            {
                delete static_cast<DataInfo*>(event.Data());
                Browse();
                return true;
            }
            return HandleDataEvents(event);
        }
        case DataButton:
            // A negative index means nothing is selected; the press is still consumed.
            if (fSelectedPropertyIndex >= 0)
                HandleFunctionButtonPress(fSelectedPropertyIndex);
            return true;
        case Delete:
            HandleDelete();
            return true;
        case Edit:
            HandleEdit();
            return true;
        case Exit:
            HandleExit();
            return true;
        case InsertCopy:
            return HandleInsertCopy();
        case Save:
            return HandleSave(Song(), DeleteOnCancelSaveOnConfirm, "Enter a name for the new song.", nullptr);
        // Undo is swallowed here with no change to the song.
        case Undo:
            return true;
        case Rename:
            HandleRename();
            return true;
        // New replaces the song with a fresh one (index -1) and opens it for editing.
        case New:
            SetSongByIndex(-1);
            HandleEdit();
            return true;
        case UserDataPathChange:
            RefreshSongPathList();
            return true;
        case LoadMedia:
            if (Song() != nullptr)
                Song()->LoadData();
            return true;
        case ExternalTempo:
        {
            const auto* message = static_cast<const AFloatMessage*>(event.Data());
            const float bpm = message != nullptr ? message->FloatValue() : 0.0f;
            delete message;
            const ASystemSettings* settings = ASystemSettings::Installed();
            // An external tempo is applied only when the settings ask to follow it; a missing
            // message would pass 0 bpm.
            if (settings != nullptr && settings->ShouldSlaveToExternalTempo())
                SetTempo(bpm);
            return true;
        }
        default:
            return false;
    }
}

// The same playback and seek actions, run under fSongLock. Messages are read and freed before the
// lock is taken. The seek handlers lock fSongLock again inside, which the recursive mutex allows
// on the same thread.
bool ASongModeController::HandleRealtimeEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case Play:
        {
            const std::lock_guard<std::recursive_mutex> lock(fSongLock);
            HandlePlay();
            return true;
        }
        case Stop:
        {
            const std::lock_guard<std::recursive_mutex> lock(fSongLock);
            HandleStop();
            return true;
        }
        case SeekToTick:
        {
            const auto* message = static_cast<const AFloatMessage*>(event.Data());
            const float ticks = message != nullptr ? message->FloatValue() : 0.0f;
            delete message;
            const std::lock_guard<std::recursive_mutex> lock(fSongLock);
            HandleSeekToTick(ticks, true);
            return true;
        }
        case SeekToSample:
        {
            const auto* message = static_cast<const AIntMessage*>(event.Data());
            const int32_t frames = message != nullptr ? message->IntValue() : 0;
            delete message;
            const std::lock_guard<std::recursive_mutex> lock(fSongLock);
            HandleSeekToSample(static_cast<unsigned>(frames > 0 ? frames : 0), true);
            return true;
        }
        default:
            return false;
    }
}

// ---- Playback ----

bool ASongModeController::HandlePlay()
{
    // Returns true when already playing or with no song, and a song of one entry or none does not
    // start. An entry that is missing, unloaded or the end entry is reset to the first, except in
    // plug-in mode, where play is refused. A nonzero beat-clock position sends MIDI Continue,
    // otherwise Start. The result is whether the transport actually started.
    ASong* song = Song();
    if (fTransport.Started() || song == nullptr)
        return true;
    song->LoadData();
    if (song->GetPatternCount() <= 1)
        return true;
    ASong::APatternEntry* current = song->GetCurrentPattern();
    if (current == nullptr || !current->IsLoaded() || current->IsEndEntry())
    {
        if (Core::IsPluginMode())
            return true;
        song->ResetCurrentPattern();
    }
    // Media is set only when it differs, so an already attached song is not set again.
    if (fTransport.GetMedia() != song)
        fTransport.SetMedia(song);
    fTransport.SetPlayRate(1.0f);
    fTransport.Mute(false);
    const long ticks = fBeatClock != nullptr ? fBeatClock->CurrentTimeAsTicks() : 0;
    if (ticks != 0)
        Midi::Realtime::SendContinue(ticks);
    else
        Midi::Realtime::SendStart();
    fTransport.Start(true);
    return fTransport.Started();
}

void ASongModeController::HandleStop()
{
    // MIDI Stop goes out before the transport stops, and the pattern info is refreshed after.
    Midi::Realtime::SendStop();
    fTransport.Stop(true);
    UpdatePatternInfo();
}

// Seeks stop the transport, move, then call this with whether it was running, so a stopped song
// stays stopped.
void ASongModeController::RestartIfStarted(bool started)
{
    if (started)
        fTransport.Start(true);
}

void ASongModeController::HandleSeekToBeginning()
{
    ASong* song = Song();
    if (song == nullptr)
        return;
    {
        const std::lock_guard<std::recursive_mutex> lock(fSongLock);
        const bool started = fTransport.Started();
        fTransport.Stop(true);
        song->ResetCurrentPattern();
        RestartIfStarted(started);
    }
    // The screen info and beat clock are updated only after fSongLock is released.
    UpdatePatternInfo();
    UpdateBeatClock();
}

// Unlike the other seeks it leaves the transport stopped and does not update the beat clock.
void ASongModeController::HandleSeekToEnd()
{
    ASong* song = Song();
    if (song == nullptr)
        return;
    {
        const std::lock_guard<std::recursive_mutex> lock(fSongLock);
        fTransport.Stop(true);
        song->GoToEndPattern();
    }
    UpdatePatternInfo();
}

bool ASongModeController::HandleSeekForward()
{
    ASong* song = Song();
    if (song == nullptr)
        return true;
    {
        const std::lock_guard<std::recursive_mutex> lock(fSongLock);
        const bool started = fTransport.Started();
        fTransport.Stop(true);
        song->StepCurrentPattern(1);
        const ASong::APatternEntry* current = song->GetCurrentPattern();
        // Playback resumes only when the new entry is loaded and not the end entry, so stepping
        // onto the end leaves the song stopped.
        RestartIfStarted(started && current != nullptr && current->IsLoaded() && !current->IsEndEntry());
    }
    UpdatePatternInfo();
    UpdateBeatClock();
    return true;
}

bool ASongModeController::HandleSeekBackward()
{
    ASong* song = Song();
    if (song == nullptr)
        return true;
    {
        const std::lock_guard<std::recursive_mutex> lock(fSongLock);
        // Without a beat clock the position counts as bar 1, beat 1.
        ABeatClock::Time time{1, 1, 0};
        if (fBeatClock != nullptr)
            time = fBeatClock->CurrentTime();
        const bool started = fTransport.Started();
        fTransport.Stop(true);
        ASong::APatternEntry* current = song->GetCurrentPattern();
        // While playing, the entry restarts from its first repeat unless it is in repeat 1 with
        // the clock at bar 1, beat 1. In that case, or when stopped, the song steps to the
        // previous entry. For example, playing in repeat 2 restarts the entry.
        if (started && current != nullptr && !(current->GetCurrentRepeat() == 1 && time.bar == 1 && time.beat == 1))
        {
            current->ResetRepeat();
            song->BroadcastCurrentBeatData(false);
        }
        else
        {
            song->StepCurrentPattern(-1);
        }
        RestartIfStarted(started);
    }
    UpdatePatternInfo();
    UpdateBeatClock();
    return true;
}

void ASongModeController::HandleSeekToTick(float ticks, bool realtime)
{
    HandleSeek(ticks, 0, realtime);
}

void ASongModeController::HandleSeekToSample(unsigned frames, bool realtime)
{
    HandleSeek(0.0f, frames, realtime);
}

// Walks the song entry by entry and repeat by repeat, summing lengths, until the target lies
// inside one span. It then places the transport at the offset within that span and passes the part
// below a tick to the engine as a sample offset. A target at or past the song's end goes to
// HandleSeekToEnd and stays stopped. A target never reached leaves the transport stopped where the
// walk ended.
void ASongModeController::HandleSeek(float ticks, unsigned frames, bool realtime)
{
    ASong* song = Song();
    if (song == nullptr)
        return;
    const bool started = fTransport.Started();
    if (started)
        fTransport.Stop(!realtime);
    if ((ticks != 0.0f && ticks >= static_cast<float>(song->LengthInTicks(realtime))) ||
        (frames != 0 && static_cast<float>(frames) >= song->LengthInFrames(realtime)))
    {
        HandleSeekToEnd();
        return;
    }
    // For 100.25 ticks the whole part is 100 and 0.25 is kept as the fraction.
    const unsigned wholeTicks = ticks > 0.0f ? static_cast<unsigned>(ticks) : 0u;
    const float fraction = ticks - static_cast<float>(wholeTicks);
    unsigned startTick = 0;
    float startFrame = 0.0f;
    // The transport is already stopped here, so HandleSeekToBeginning rewinds without restarting
    // it.
    HandleSeekToBeginning();
    APattern found;
    // A target of 0 ticks and 0 frames counts as found and skips the walk.
    bool positioned = ticks == 0.0f && frames == 0;
    while (!positioned)
    {
        ASong::APatternEntry* entry = song->GetCurrentPattern();
        if (entry == nullptr || !entry->IsLoaded() || entry->IsEndEntry())
            break;
        int repeatsLeft = entry->GetRepeatCount();
        found = entry->GetPattern();
        const long lengthTicks = found.LengthInTicks(realtime);
        const float lengthFrames = found.LengthInFrames(realtime);
        for (;;)
        {
            // Take an entry of 384 ticks repeated twice and a seek to 500. Repeat 1 covers 0 to
            // 383 and fails, so startTick becomes 384 and the repeat is incremented. The span 384
            // to 767 holds 500, so the seek lands 116 ticks into repeat 2. Frame ends round by
            // adding 0.5.
            if (frames != 0)
                positioned = static_cast<float>(frames) >= startFrame &&
                             static_cast<unsigned>(startFrame + lengthFrames + 0.5f) > frames;
            else
                positioned = startTick <= wholeTicks && wholeTicks < startTick + static_cast<unsigned>(lengthTicks);
            if (positioned)
                break;
            startTick += static_cast<unsigned>(lengthTicks);
            startFrame += lengthFrames;
            if (--repeatsLeft > 0)
            {
                entry->IncrementRepeat();
                continue;
            }
            break;
        }
        if (positioned)
            break;
        // If HandleSeekForward cannot move past the current entry, the walk stops unpositioned.
        const ASong::APatternEntry* before = song->GetCurrentPattern();
        HandleSeekForward();
        if (song->GetCurrentPattern() == before)
            break;
    }
    if (!positioned && !(ticks == 0.0f && frames == 0))
        return;
    if (ticks != 0.0f)
    {
        fTransport.SeekToTickPosition(static_cast<long>(wholeTicks - startTick));
        Core::SetSeekSampleOffset(static_cast<unsigned>(found.TicksToFrames(fraction)));
    }
    else
    {
        // The frame offset into the span becomes ticks. Say it is 10.4: the transport seeks to
        // tick 10, and 0.4 ticks, turned back into frames, goes to the engine.
        const float t = found.FramesToTicks(frames - static_cast<unsigned>(startFrame + 0.5f));
        const long whole = static_cast<long>(t);
        fTransport.SeekToTickPosition(whole);
        Core::SetSeekSampleOffset(static_cast<unsigned>(found.TicksToFrames(t - static_cast<float>(whole))));
    }
    // As play does: the engine's clock takes each entry's meter as the song reaches it.
    if (started && positioned)
        fTransport.Start(true);
}

// Does nothing without a song or a loaded current entry.
void ASongModeController::SetTempo(float bpm)
{
    ASong* song = Song();
    if (song == nullptr)
        return;
    ASong::APatternEntry* current = song->GetCurrentPattern();
    if (current == nullptr || !current->IsLoaded())
        return;
    // The current entry alone takes the tempo: a pattern it shares is copied first, outside
    // the entry lock, which holds only the swap (the audio thread only tries it). The pattern
    // replaced stays with the entries that share it.
    if (std::shared_ptr<APattern> own = current->OwnCopy())
    {
        const std::lock_guard<std::recursive_mutex> lock(song->EntryLock());
        current->SetLoadedPattern(std::move(own));
    }
    // Set after the swap, so it reaches the entry's own copy when one was made; when no copy is
    // returned, the entry's pattern is changed as it stands.
    current->GetPattern().SetTempo(bpm, true);
}

// ---- Broadcasts ----

void ASongModeController::ListenerMessage(const MessageInfo& info)
{
    // A beat message must carry an AIntMessage or this throws; its value is not used. Beats
    // refresh the pattern info, the beat clock and the display only while a song is playing.
    switch (info.fId)
    {
        case kMsgBeat:
        {
            AIntMessage message;
            if (!info.fEnvelope.GetMessage(message))
                throw AImplementationException("Envelope did not contain requested type.");
            if (Song() != nullptr && fTransport.Started())
            {
                UpdatePatternInfo();
                UpdateBeatClock();
                AFirmwareServices::Redraw(false);
            }
            break;
        }
        case kMsgFilesystemListChanged:
            RefreshSongPathList();
            break;
        default:
            break;
    }
}

// ---- Children ----

bool ASongModeController::WantsChildMode(MajorMode mode)
{
    // The no-pattern notice is shown before any other check, so it appears even when the answer is
    // no. A parent controller takes no child. Export is refused, with a notice, in plug-in mode;
    // otherwise export, or any mode the base accepts, is taken. Pattern mode needs a valid current
    // pattern and a controller that is not itself a child.
    const bool base = AModeController::WantsChildMode(mode);
    ASong* song = Song();
    const bool valid = song != nullptr && song->CurrentPatternIsValid();
    if (mode == Pattern && !valid)
        AConfirmationScreen::Confirm(kNoPatternMessage, "", "OK", nullptr, nullptr, nullptr);
    if (IsParentController())
        return false;
    if (mode == Export || base)
    {
        if (mode == Export && PlugInMode())
        {
            AConfirmationScreen::Confirm(kNoExportMessage, "", "OK", nullptr, nullptr, nullptr);
            return false;
        }
        return true;
    }
    return mode == Pattern && !IsChildController() && valid;
}

// Playback stops and the transport's media is detached before the child activates. When the
// selected entry exists and the child is a pattern editor, a fresh pattern loaded from the entry's
// file is handed to LockPattern. If loading fails it is deleted and the child starts without one.
// Always returns true.
bool ASongModeController::ActivatePatternChild(AModeController* child)
{
    if (fTransport.Started())
        fTransport.Stop(true);
    ASong* song = Song();
    ASong::APatternEntry* entry = song != nullptr ? song->GetPatternByOffset(SelectedPatternOffsetFromCurrent()) : nullptr;
    auto* pattern = dynamic_cast<APatternEditor*>(child);
    if (entry != nullptr && pattern != nullptr)
    {
        // Pattern mode edits a copy of the entry's pattern, loaded from its file.
        auto* copy = new APattern(entry->GetPatternFile());
        if (copy->Load(entry->GetPatternFile()))
            pattern->LockPattern(copy);
        else
            delete copy;
    }
    fTransport.SetMedia(nullptr);
    child->Activate();
    return true;
}

// Fails without activating when there is no child, no song, or the child is not a browse
// controller. The child is activated before it is configured. The song name browses songs; any
// other selection browses patterns with the selected entry's file preselected, or a default file
// when no entry is selected.
bool ASongModeController::ActivateBrowseChild(AModeController* child)
{
    ASong* song = Song();
    auto* browse = dynamic_cast<ABrowseModeController*>(child);
    if (child == nullptr || song == nullptr || browse == nullptr)
        return false;
    child->Activate();
    if (fSelectedPropertyIndex == kSongNameIndex)
    {
        browse->Configure("BROWSE SONGS", song->File().GetFilesystem(), AScreenHeader::kSongModeIconId, true);
        browse->BrowseObjects(fSongList.get());
    }
    else
    {
        ASong::APatternEntry* entry = SelectedEntry();
        const AHardwareFile file = entry != nullptr ? entry->GetPatternFile() : AHardwareFile();
        browse->Configure("BROWSE PATTERNS", file.GetFilesystem(), AScreenHeader::kPatternModeIconId, false);
        if (fPatternList != nullptr)
            fPatternList->Select(file);
        browse->BrowseObjects(fPatternList.get());
    }
    return true;
}

bool ASongModeController::ActivateExportChild(AModeController* child)
{
    // Export needs a song; without one the child is not activated.
    if (Song() == nullptr || child == nullptr)
        return false;
    child->Activate();
    return true;
}

// ---- Export ----

std::unique_ptr<AExportTarget> ASongModeController::MakeExportTarget()
{
    return std::make_unique<ASongModeExportTarget>(this);
}

AHardwareFile ASongModeController::GetObjectFile()
{
    // With no song this gives a default AHardwareFile.
    return Song() != nullptr ? Song()->File() : AHardwareFile();
}

namespace
{
    // Calls f on the pattern of each entry, index 0 to count minus 1; with no song nothing is
    // called.
    template <class F>
    void ForEachPattern(ASong* song, F&& f)
    {
        if (song == nullptr)
            return;
        for (int i = 0; i < song->GetPatternCount(); ++i)
            f(song->GetPatternByIndex(i)->GetPattern());
    }

    // Stops at the first pattern for which f is true; false for no song or a song of no entries.
    template <class F>
    bool AnyPattern(ASong* song, F&& f)
    {
        if (song == nullptr)
            return false;
        for (int i = 0; i < song->GetPatternCount(); ++i)
            if (f(song->GetPatternByIndex(i)->GetPattern()))
                return true;
        return false;
    }
}

// True when any entry's pattern has events on the track, checked in entry order until one does.
bool ASongModeController::TrackHasEvents(int track)
{
    return AnyPattern(Song(), [track](APattern& p) { return p.TrackHasEvents(track); });
}

bool ASongModeController::NoteHasEvents(int track, int note)
{
    return AnyPattern(Song(), [track, note](APattern& p) { return p.NoteHasEvents(track, note); });
}

bool ASongModeController::TrackIsDrumKit(int track)
{
    return AnyPattern(Song(), [track](APattern& p) { return p.TrackIsDrumKit(track); });
}

// Each pattern saves its own solo and mute state, and RevertSoloMuteState restores each from its
// own save.
void ASongModeController::SaveSoloMuteState()
{
    ForEachPattern(Song(), [](APattern& p) { p.SaveSoloMuteState(); });
}

void ASongModeController::RevertSoloMuteState()
{
    ForEachPattern(Song(), [](APattern& p) { p.RevertSoloMuteState(); });
}

// Solo changes go to every pattern in the song, not only the current entry's.
void ASongModeController::SoloTrack(int track, bool solo)
{
    ForEachPattern(Song(), [track, solo](APattern& p) { p.SoloTrack(track, solo); });
}

void ASongModeController::SoloNote(int track, int note, bool solo)
{
    ForEachPattern(Song(), [track, note, solo](APattern& p) {
        // The note index is passed to the pattern as unsigned long.
        p.SoloNoteEventsOnTrack(track, static_cast<unsigned long>(note), solo);
    });
}

void ASongModeController::UnsoloAllNotes()
{
    ForEachPattern(Song(), [](APattern& p) { p.UnsoloAllNoteEvents(); });
}
