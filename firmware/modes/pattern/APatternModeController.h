#pragma once

#include "base/messages/AListener.h"
#include "firmware/core/framework/AEditableObjectController.h"
#include "firmware/core/framework/ASoftKeyLayout.h"
#include "firmware/lcd/controls/AScreenPropertyInfo.h"
#include "firmware/midi/ATempoCalculator.h"
#include "firmware/midi/ATransport.h"
#include "firmware/modes/model/notes/ANoteHolder.h"
#include "firmware/modes/model/notes/ANotePlayer.h"
#include "firmware/modes/model/notes/ARollingNoteHandler.h"
#include "firmware/modes/model/pattern/commands/ACommandSequence.h"
#include "firmware/modes/model/pattern/commands/ARecordControlDataCommand.h"
#include "firmware/modes/model/pattern/commands/ARecordPatternNoteCommand.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/model/pattern/APatternEditor.h"
#include "firmware/modes/model/pattern/ATrack.h"
#include "firmware/modes/pattern/screens/APatternScreen.h"
#include "firmware/core/framework/AExportableModeController.h"
#include "firmware/storage/AFileList.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <bitset>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class ABeatClock;
class ADrumkit;
class AMixx;
class APatternPropertyHandler;
class ATrackLedStateHelper;
class TiXmlElement;
class TiXmlNode;
class ANoteMessage;

// The pattern object's hooks of the editable-object template.
template <> AHardwareFile AEditableObjectController<APattern>::ObjectName(APattern* pattern);
template <> AHardwareFile AEditableObjectController<APattern>::ObjectPath(APattern* pattern);
template <> void AEditableObjectController<APattern>::SetObjectName(APattern* pattern, const AHardwareFile& file);
template <> bool AEditableObjectController<APattern>::ObjectIsWritable(APattern* pattern);
template <> bool AEditableObjectController<APattern>::ObjectIsDirty(APattern* pattern);
template <> bool AEditableObjectController<APattern>::SaveObject(APattern* pattern);
template <> APattern* AEditableObjectController<APattern>::LoadObject(const AHardwareFile& file, APattern* previous);
template <> void AEditableObjectController<APattern>::RemoveObject(APattern* pattern);
template <> APattern* AEditableObjectController<APattern>::CopyObject(APattern* pattern);
template <> void AEditableObjectController<APattern>::CurrentObjectChanged(APattern* pattern);
template <> void AEditableObjectController<APattern>::CurrentObjectRemoved(APattern* pattern);
template <> void AEditableObjectController<APattern>::RefreshObjectPaths(APattern* pattern);
template <> std::string AEditableObjectController<APattern>::ObjectSaveScreenLabel();

// Pattern mode: plays, records, edits and auditions the current pattern of sixteen tracks
// from the pads, the track buttons, the transport keys, the data wheel and the soft keys, and
// manages the pattern files. Its two screens are the audition screen (choosing and playing
// patterns) and the edit screen (pattern properties, tracks, kits, tempo).
//
// Threads. Queued events, activation and deactivation run on the firmware thread. Pads,
// computer keys and MIDI notes are played on the thread that offers them (GUI or port timer)
// through TriggerNote; broadcasts arrive on the broadcasting thread. fPatternLock guards the
// pattern and kit pointers: swaps and every note trigger take it. Files (patterns and kits)
// are only read on the firmware thread and never under the lock: a pad that finds its pattern
// not loaded posts a load and plays nothing.
class APatternModeController : public AEditableObjectController<APattern>,
                               public AListener,
                               public ARollingNoteHandler,
                               public AExportableModeController,
                               public APatternEditor
{
public:
    enum MajorScreenIndex : int32_t
    {
        kEditScreen = 0,
        kAuditionScreen = 1,
        kStepEditScreen = 2
    };

    // LCD field identifiers of the edit screen, also negative property indexes.
    enum FieldIndex : int
    {
        kPatternNameField = -5,
        kTrackField = -4,
        kTempoField = -3,
        kTrackTypeField = -2,
        kKitNameField = -1
    };

    // A note being erased while the pattern plays (DELETE held with a pad or track button):
    // ordered by note only, highest first, so the set holds one marker per note.
    struct NoteDeletionMarker
    {
        NoteDeletionMarker(unsigned long note, long tick) : fNote(note), fTick(tick) {}
        bool operator<(const NoteDeletionMarker& other) const { return other.fNote < fNote; }
        unsigned long fNote;
        long fTick;
        bool fWasMuted = false; // a whole track's mute before its erase pass
    };

    typedef ASoftKeyLayout<APatternPropertyHandler, 4> PatternLayout;

    static constexpr const char* kPersistentSettingsNode = "PatternMode";
    static constexpr unsigned long kAllNotes = ~0UL;

    // The firmware builds it with no file and no parent; kit and song mode as their child.
    APatternModeController(const AHardwareFile* file, AModeController* parent);
    ~APatternModeController() override;
    APatternModeController(const APatternModeController&) = delete;
    APatternModeController& operator=(const APatternModeController&) = delete;

    // ---- Mode life (APatternModeController.cpp) ----
    void Activate() override;
    bool HandleDeactivate(bool askToSave) override;
    void HandleExit();
    void OnDeleteChildController() override;
    void UpdateImpl(ADisplay& display) override;
    void WriteState(TiXmlElement& element) override;
    bool ApplyModeState(const TiXmlElement& mode) override;
    bool ReadPersistentSettings(TiXmlNode& node);
    bool WritePersistentSettings(TiXmlElement& node);
    void UseDefaultSettings();
    std::string GetSaveMessage() const override;
    APattern* Pattern() const { return Object(); }
    // The same, for the modes that hand pattern mode a pattern.
    APattern* CurrentPattern() const { return Object(); }

    // ---- Events (APatternModeEvents.cpp) ----
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void ListenerMessage(const AListener::MessageInfo& info) override;

    // ---- Screens and soft-key pages (APatternModePages.cpp) ----
    void SetScreenByIndex(MajorScreenIndex index);
    void HandleEdit();
    void HandleAudition();
    void LayoutPages();
    void ShowPage(int page);
    void NextPage();
    void PreviousPage();
    void UpdatePropertyInfo(const APatternPropertyHandler* handler, int key);
    void UpdateFunctionButtonDial(const APatternPropertyHandler* handler, int key);
    std::string FormattedValue(const APatternPropertyHandler* handler) const;
    // A new signature while playing comes into force at the next bar line (nothing stops); the
    // bar and beat totals show the meter in force.
    void SetPropertyValue(const APatternPropertyHandler* handler, const DataInfo* info, bool relative);
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    using AModeController::ScaleDataStepEventInfo;
    void ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative) override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool dial) override;
    bool HandleFunctionButtonPress(int key);
    bool HandleCursorButton();
    bool HandleDataButton();
    bool HandleInsertCopy();
    void DisplayPatternInfo();
    // The pattern's length in bars and the beats per bar of the meter in force.
    void DisplayBarAndBeatTotals();
    APatternScreen* CurrentScreen() const;
    MajorScreenIndex CurrentScreenIndex() const { return fCurrentScreenIndex; }
    int CurrentPage() const { return fCurrentPage; }
    const PatternLayout& CurrentLayout() const { return *fCurrentLayout; }

    // ---- Pattern files (APatternModeFiles.cpp) ----
    AHardwareFile SelectedPatternPath() const;
    bool SetPatternByIndex(int index);
    bool SelectPatternPath(const AHardwareFile& file);
    bool PrepareToChangePatterns();
    void FinishChangingPattern(bool resume);
    void CreatePattern(const AHardwareFile& file);
    void AssignPattern(APattern* pattern);
    // Loads the current pattern, its kits and the bank's samples when needed (firmware thread).
    void ForceLoad();
    // Points the pattern list (and the index) at the current pattern again.
    void SelectCurrentPattern();
    void LockPattern(const AHardwareFile* file);
    void LockPattern(APattern* pattern) override;
    void CurrentPatternChanged();
    void PatternAdded(const AHardwareFile& file);
    void PatternRemoved(const AHardwareFile& file);
    void CurrentPatternRemoved();
    void RefreshPatternPathList();
    bool HandleRename();
    bool HandleInsertCopyPattern();
    bool HandleSavePattern();
    std::string PatternName() const;
    AHardwareFile GetObjectFile() override;
    std::unique_ptr<AExportTarget> MakeExportTarget() override;
    AFileList::AContext* PatternList() const { return fPatternList.get(); }
    int PatternIndex() const { return fPatternIndex; }
    const AHardwareFile& PinnedPatternFile() const { return fPatternFile; }
    // The pattern file in use, for the settings and export.
    static const AHardwareFile& kDefaultPattern();

    // ---- Tracks, mute and solo (APatternModeTracks.cpp) ----
    int TrackIndex(int button) const;
    int TrackIndex() const;
    int CurrentTrackIndex() const { return TrackIndex(); }
    bool NineToSixteen() const { return fNineToSixteen; }
    bool HandleTrackButton(const AFirmwareEvent& event);
    bool SetTrack(int trackIndex);
    bool SetCurrentTrack(int trackIndex) { return SetTrack(trackIndex); }
    bool ToggleNineToSixteen();
    void SetTrackButtonLedState(ATrackLedStateHelper* timer, int button);
    void SetTrackButtonLedStates();
    void HandleMute();
    void HandleSolo();
    void SetExternalTrackActive(bool active);
    void ToggleExternalTrackActive() { SetExternalTrackActive(!fExternalTrackActive); }
    bool ExternalTrackActive() const { return fExternalTrackActive; }
    void SetSelectedTrackType(APatternScreen::TrackType type);
    void SoloTrack(int track, bool solo);
    void SoloNote(int track, int note, bool solo);
    void UnsoloAllNotes();
    bool TrackHasEvents(int track) override;
    void SaveSoloMuteState() override;
    void RevertSoloMuteState() override;
    bool TrackIsDrumKit(int track) override;
    bool NoteHasEvents(int track, int note) override;
    // A copy of the current track's Mixx strip (a default one without a pattern).
    AMixx CurrentTrackMixx() const;
    // LED timers not yet fired.
    size_t PendingTrackLedTimers() const;

    // ---- Track kits (APatternModeKits.cpp) ----
    void RefreshKitPathList();
    bool SetKit(int index);
    bool SetKitByFile(const AHardwareFile& file);
    bool SelectKitPath(const AHardwareFile& file);
    void LoadCurrentKit();
    // Takes over the caller's reference (null: none).
    void AssignKit(ADrumkit* kit);
    static APatternScreen::TrackType TrackTypeOfKit(ADrumkit* kit);
    std::string CurrentTrackKitName() const;
    // The current track's kit (no reference handed out).
    ADrumkit* CurrentKit() const { return fCurrentKit; }
    AFileList::AContext* KitList() const { return fKitList.get(); }

    // ---- Pads and notes (APatternModePads.cpp) ----
    bool HandleRealtimeEventImpl(const AFirmwareEvent& event) override;
    bool HandleRealtimePadPressEvent(const AFirmwareEvent& event);
    bool HandleRealtimePadReleaseEvent(const AFirmwareEvent& event);
    bool HandleNoteOn(const AFirmwareEvent& event, bool fromPad);
    void HandleNoteOff(const AFirmwareEvent& event);
    void TriggerNote(unsigned long note, float velocity, int track, unsigned long frameOffset, bool noRecord);
    void EndPlayingNotes();
    bool HandlePadPress(const AFirmwareEvent& event);
    bool HandlePadRelease(const AFirmwareEvent& event);
    void LightPadForNote(int note, int track, int duration, bool on);
    void UpdateLedsForNoteOff(const AFirmwareEvent& event);
    void UpdatePadMuteSoloState();
    void NoteStartedMessage(const ANoteMessage& message);
    void LoadSamplesForBank();
    bool HandleKeyPress(const AFirmwareEvent& event);
    void HandleBankChange(bool up);
    bool NoteIsPlaying(int note) const { return note >= 0 && note < 128 && fPlayingNotes.test(static_cast<size_t>(note)); }
    const ANoteHolder& NoteHolder() const { return fNoteHolder; }
    const ANotePlayer& NotePlayer() const { return fNotePlayer; }

    // ---- Transport and tempo (APatternModeTransport.cpp) ----
    bool HandlePlay();
    void ReadyPlayback();
    bool StartPlayback();
    void HandleStop(bool dontWait);
    void HandleSeekToBeginning() override;
    bool HandleSeekForward();
    bool HandleSeekBackward();
    void HandleSeekToTick(float tick, bool realtime);
    void HandleSeekToSample(unsigned int frame, bool realtime);
    void SetTempo(float bpm, bool external);
    void DisplayTempo(float bpm);
    void HandleTempoButton();
    void DisplayCurrentTime();
    ATransport& Transport() { return fTransport; }
    // The transport plays the pattern (null: nothing); without a beat clock there is no
    // transport to play it.
    void UseMedia(APattern* pattern);
    bool SendsMidiStart() const { return fSendMidiStart; }

    // ---- Recording (APatternModeRecording.cpp) ----
    bool HandleRecord();
    bool RecordCachesAreEmpty() const;
    void ExecuteRecordingCaches();
    void ClearRecordingCaches();
    void PrepareUndo();
    bool HandleUndo();
    void RecordControlEvent(unsigned long controller, float value, int track);
    bool HandleModulation(float value, int track);
    bool HandlePitchBend(float value, int track);
    void CreateNoteAtTick(unsigned long track, unsigned long note, unsigned long tick, float velocity,
                          unsigned long endTick, unsigned long frameOffset);
    bool DeleteNotesBetweenTicks(unsigned long track, unsigned long note, long startTick, long endTick);
    void BeginNoteDeletion(unsigned long note, int track);
    void EndNoteDeletion(unsigned long note, int track);
    size_t NoteRecordCacheSize() const { return fNoteRecordCache.Size(); }
    bool ErasingNotes() const { return fErasingNotes.load(); }

    // ---- Track data (APatternModeTrackData.cpp) ----
    bool InsertCopyTrack();
    void CopyCurrentTrack(int selection);
    void PasteCopiedTrack();
    bool HandleDelete();
    // 0 everything, 1 the control events, 2 the notes.
    void ClearCurrentTrack(int selection);
    static void DoCopyTrackChoice(int choice, void* controller, void* unused);
    static void DoClearTrackChoice(int choice, void* controller, void* unused);
    bool HasCopiedTrack() const { return fHasCopiedTrack; }

    // ---- Child modes (APatternModeChildren.cpp) ----
    bool WantsChildMode(MajorMode mode) override;
    bool ActivateMixxChild(AModeController* child) override;
    bool ActivateExportChild(AModeController* child) override;
    bool ActivateBrowseChild(AModeController* child) override;
    bool ActivateKitChild(AModeController* child) override;
    bool ActivateSongChild(AModeController* child) override;
    void LoadFileFromBrowse(const AHardwareFile& file) override;
    void EditFileFromBrowse(const AHardwareFile& file) override;
    void RenameFileFromBrowse(const AHardwareFile& file) override;
    static void DoSaveChangesStartChildSongMode(bool ok, void* controller, void* data);

    // A timed message that closes by itself after a second, without holding up the firmware.
    static void ShowStatusText(const std::string& text);
    // "The pattern <name> could not be loaded." with one "OK" key.
    static void ShowUnreadable(const AHardwareFile& file);
    // The file exists but holds no readable pattern (reports what is wrong on standard error).
    static bool IsUnreadable(const AHardwareFile& file);
    // "The kit of <name> could not be found in its store." with one "OK" key, when a track of
    // the pattern just read names a kit outside its store or one that is not there.
    static void ShowLostKits(const APattern& pattern);

private:
    friend class ATrackLedStateHelper;
    // While the template swaps the object outside fPatternLock, live notes play nothing.
    class SwapGuard
    {
    public:
        explicit SwapGuard(APatternModeController& controller);
        ~SwapGuard();
        SwapGuard(const SwapGuard&) = delete;
        SwapGuard& operator=(const SwapGuard&) = delete;

    private:
        APatternModeController& fController;
    };
    // Unlinks and deletes a child that was linked but never started.
    void DropUnstartedChild(AModeController* child);
    static APatternModeController* LiveController(void* controller);
    // The pattern and kit of a note, with references, under the lock.
    void DeleteSpentLedTimers();
    // What the quick song's question carries: the child waiting to start and its pattern.
    struct StartChildModeCallbackData
    {
        AModeController* fChild;
        APattern* fPattern;
    };
    // Starts the song child with the pattern in its current entry; false (with a notice)
    // while playing.
    bool StartChildSongMode(AModeController* child, APattern* pattern);

    PatternLayout fAuditionLayout;
    PatternLayout fEditLayout;
    PatternLayout fStepEditLayout;
    const PatternLayout* fCurrentLayout;
    const AScreenPropertyInfo<APatternScreen>* fScreenPropertyInfo = nullptr;
    int fScreenPropertyInfoCount = 0;
    std::unique_ptr<AFileList::AContext> fPatternList;
    int fPatternIndex = 0;
    std::atomic<bool> fExternalTrackActive{false};
    bool fNineToSixteen = false;
    int fTrackButton = 0;
    ATrack fCopiedTrack;
    int fCopyTrackSelection = 0;
    bool fHasCopiedTrack = false;
    std::set<NoteDeletionMarker> fNoteDeletionMarkers;
    int fTrackLedBlinkInterval = 1000;
    ANoteHolder fNoteHolder;
    // The pads', keys' and MIDI notes' one road to the sampler.
    ANotePlayer fNotePlayer;
    std::bitset<128> fPlayingNotes;
    ATransport fTransport;
    // LED timers waiting to fire, and fired ones waiting to be deleted on the firmware thread.
    mutable std::mutex fTrackLedLock;
    std::vector<ATrackLedStateHelper*> fTrackLedHelpers; // guarded by fTrackLedLock
    std::vector<ATrackLedStateHelper*> fSpentLedHelpers; // guarded by fTrackLedLock
    ABeatClock* fBeatClock;
    ATempoCalculator fTempoCalculator;
    std::atomic<bool> fSendMidiStart{true};
    std::unique_ptr<AFileList::AContext> fKitList;
    ADrumkit* fCurrentKit = nullptr; // guarded by fPatternLock
    ACommandSequence<ARecordPatternNoteCommand> fNoteRecordCache;
    ACommandSequence<ARecordControlDataCommand> fControlRecordCache;
    APatternScreen* fScreens[3] = {nullptr, nullptr, nullptr};
    MajorScreenIndex fCurrentScreenIndex = kAuditionScreen;
    int fCurrentPage = 0;
    int fSelectedPropertyIndex = kPatternNameField;
    bool fStepTableSelected = false;
    AHardwareFile fPatternFile;
    // The listed file that could not be loaded and that the template stands in for: the
    // settings keep naming it until another pattern is loaded or saved.
    AHardwareFile fUnreadablePatternFile;
    std::atomic<bool> fErasingNotes{false};
    std::atomic<bool> fLoadPosted{false};
    std::atomic<bool> fSwapping{false}; // changed under fPatternLock
    mutable juce::CriticalSection fPatternLock;
};
