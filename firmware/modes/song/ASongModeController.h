#pragma once

#include "base/files/AHardwareFile.h"
#include "base/messages/AListener.h"
#include "firmware/core/framework/AEditableObjectController.h"
#include "firmware/midi/ATransport.h"
#include "firmware/modes/model/song/ASong.h"
#include "firmware/modes/model/song/ASongSlotEditor.h"
#include "firmware/core/framework/AExportableModeController.h"
#include "firmware/storage/AFileList.h"

#include <memory>
#include <mutex>
#include <string>

class ABeatClock;
class APattern;
class ASongPropertyHandler;
class ASongScreen;
class TiXmlElement;
class TiXmlNode;

// The song hooks of the editable-object controller.
template <>
AHardwareFile AEditableObjectController<ASong>::ObjectName(ASong* song);
template <>
AHardwareFile AEditableObjectController<ASong>::ObjectPath(ASong* song);
template <>
void AEditableObjectController<ASong>::SetObjectName(ASong* song, const AHardwareFile& file);
template <>
bool AEditableObjectController<ASong>::ObjectIsWritable(ASong* song);
template <>
bool AEditableObjectController<ASong>::ObjectIsDirty(ASong* song);
template <>
bool AEditableObjectController<ASong>::SaveObject(ASong* song);
template <>
ASong* AEditableObjectController<ASong>::LoadObject(const AHardwareFile& file, ASong*);
template <>
void AEditableObjectController<ASong>::RemoveObject(ASong* song);
template <>
ASong* AEditableObjectController<ASong>::CopyObject(ASong* song);
template <>
void AEditableObjectController<ASong>::CurrentObjectChanged(ASong* song);
template <>
void AEditableObjectController<ASong>::CurrentObjectRemoved(ASong* song);
template <>
void AEditableObjectController<ASong>::RefreshObjectPaths(ASong* song);
template <>
std::string AEditableObjectController<ASong>::ObjectSaveScreenLabel();

// Song mode: strings stored patterns together into a song, edits its entries, plays it through
// a transport of its own and manages song files. It runs as the main mode (audition screen
// first, on the song the settings remember) or as a child of pattern mode (edit screen, on a
// new song whose current entry pattern mode fills).
//
// Selection: property indices 0 to 3 are the soft keys; -19 is the song name; -18 to -1 are
// the cells of the edit screen's six rows (row r, column c at 3r + c − 18: part, pattern,
// repeat), each row showing the entry r places after the song's current entry.
//
// Threads: the firmware event thread, except the realtime Play, Stop and seeks of an external
// MIDI clock (on the thread that delivers them) and the beat listener (on the port-timer
// thread). fSongLock serialises seeks, entry edits and the row refresh among them.
class ASongModeController : public AEditableObjectController<ASong>,
                            public AListener,
                            public AExportableModeController,
                            public ASongSlotEditor
{
public:
    enum MajorScreenIndex
    {
        kEditScreen = 0,
        kAuditionScreen = 1
    };

    static constexpr const char* kPersistentSettingsNode = "SongModeController";
    static constexpr int kPropsPerPage = 4;
    static constexpr int kSongNameIndex = -19;

    // The row and column of a property index: |(−18 − i) ÷ 3| and |−18 − i| mod 3.
    static int PropertyIndexRow(int index);
    static int PropertyIndexColumn(int index);

    explicit ASongModeController(AModeController* parent);
    ~ASongModeController() override;

    ASong* Song() const { return Object(); }

    // ---- Mode ----
    void Activate() override;
    bool HandleDeactivate(bool force) override;
    void LoadFileFromBrowse(const AHardwareFile& file) override;
    void EditFileFromBrowse(const AHardwareFile& file) override;
    void RenameFileFromBrowse(const AHardwareFile& file) override;
    void WriteState(TiXmlElement& element) override;
    bool WantsChildMode(MajorMode mode) override;
    bool ActivateBrowseChild(AModeController* child) override;
    bool ActivateExportChild(AModeController* child) override;
    bool ActivatePatternChild(AModeController* child) override;
    bool ApplyModeState(const TiXmlElement& mode) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    bool HandleRealtimeEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    void OnDeleteChildController() override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override { return kSongNameIndex; }
    int SelectedPropertyIndex() const override { return fSelectedPropertyIndex; }
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    void ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative) override;
    using AModeController::ScaleDataStepEventInfo;
    std::string GetSaveMessage() const override;
    void ListenerMessage(const MessageInfo& info) override;

    // ---- Export ----
    AHardwareFile GetObjectFile() override;
    std::unique_ptr<AExportTarget> MakeExportTarget() override;
    bool TrackHasEvents(int track) override;
    void SaveSoloMuteState() override;
    void RevertSoloMuteState() override;
    bool NoteHasEvents(int track, int note) override;
    bool TrackIsDrumKit(int track) override;
    void HandleSeekToBeginning() override;
    void SoloTrack(int track, bool solo);
    void SoloNote(int track, int note, bool solo);
    void UnsoloAllNotes();

    // ---- Playback ----
    bool HandlePlay();
    void HandleStop();
    void HandleSeekToEnd();
    bool HandleSeekForward();
    bool HandleSeekBackward();
    void HandleSeekToTick(float ticks, bool realtime);
    void HandleSeekToSample(unsigned frames, bool realtime);
    void HandleSeek(float ticks, unsigned frames, bool realtime);
    void SetTempo(float bpm);
    ATransport& Transport() { return fTransport; }

    // ---- Screens and pages ----
    void SetScreenByIndex(MajorScreenIndex index);
    MajorScreenIndex CurrentScreenIndex() const { return fCurrentScreen; }
    ASongScreen* CurrentScreen() const { return fScreens[fCurrentScreen]; }
    ASongScreen* Screen(MajorScreenIndex index) const { return fScreens[index]; }
    int SelectedPatternOffsetFromCurrent() const;
    ASong::APatternEntry* SelectedEntry();
    void ShowPage(int page);
    void PreviousPage();
    void NextPage();
    void DisplaySongInfo();
    void UpdatePropertyInfo(const ASongPropertyHandler* handler, int index);
    void UpdateFunctionButtonDial(const ASongPropertyHandler* handler, int index);
    bool HandleFunctionButtonPress(int key);
    void UpdatePatternInfo();
    void UpdateBeatClock();
    const ASongPropertyHandler* PageHandler(int key) const { return fFunctionKeyHandlers[key]; }

    // ---- Editing ----
    void InsertPattern();
    bool HandleInsertCopy();
    bool HandleInsertCopyPattern();
    bool HandleDelete();
    void DeleteSelectedPattern();
    bool SetPatternFileForSelectedSlot(const AHardwareFile& file);
    // Pattern mode's quick song: the file (or a copy of the pattern) goes into the current entry.
    void SetPatternFileForCurrentSlot(const AHardwareFile& file);
    void SetPatternForCurrentSlot(APattern* pattern) override;
    bool HasCopiedEntry() const { return fHasCopiedEntry; }

    // ---- Songs as files ----
    bool SetSongByIndex(int index);
    bool SelectSongPath(const AHardwareFile& file);
    void RefreshSongPathList();
    void SongAdded(const AHardwareFile& file);
    void SongRemoved(const AHardwareFile& file);
    void CurrentSongChanged();
    void CurrentSongRemoved();
    void AssignSong(ASong* song);
    bool HandleEdit();
    void HandleExit();
    bool HandleRename();
    using AEditableObjectController<ASong>::HandleRename;
    bool HandleInsertCopySong();
    int SongIndex() const { return fSongIndex; }
    AFileList::AContext* SongList() const { return fSongList.get(); }
    AFileList::AContext* PatternList() const { return fPatternList.get(); }

    // ---- Settings ----
    bool ReadPersistentSettings(TiXmlNode& node);
    void UseDefaultSettings();
    bool WritePersistentSettings(TiXmlElement& node);

private:
    // Reports a song the mode could not use.
    static void Refuse(const std::string& message);
    void RestartIfStarted(bool started);

    ATransport fTransport;
    std::recursive_mutex fSongLock;
    ABeatClock* fBeatClock;
    ASongScreen* fScreens[2] = {nullptr, nullptr};
    MajorScreenIndex fCurrentScreen = kAuditionScreen;
    int fSelectedPropertyIndex = kSongNameIndex;
    const ASongPropertyHandler* fFunctionKeyHandlers[kPropsPerPage] = {nullptr, nullptr, nullptr, nullptr};
    bool fHasCopiedEntry = false;
    ASong::APatternEntry fCopiedEntry;
    std::unique_ptr<AFileList::AContext> fSongList;
    std::unique_ptr<AFileList::AContext> fPatternList;
    int fSongIndex = 0;
    // The remembered song that could not be loaded and that the new song stands in for: the
    // settings keep naming it until another song is loaded or saved.
    AHardwareFile fUnreadableSongFile;
};
