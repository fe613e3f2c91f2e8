#pragma once

#include "base/messages/AListener.h"
#include "firmware/core/framework/AModeController.h"
#include "firmware/core/framework/ASoftKeyLayout.h"
#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/controls/AScreenControlListener.h"
#include "firmware/modes/kit/properties/AKitPropertyHandler.h"
#include "firmware/modes/model/kit/AKitEditor.h"
#include "firmware/modes/model/kit/KitBanks.h"
#include "firmware/modes/model/notes/ANoteHolder.h"
#include "firmware/modes/model/notes/ANotePlayer.h"
#include "firmware/modes/model/notes/ARollingNoteHandler.h"
#include "firmware/modes/model/sample/AutochopData.h"
#include "firmware/storage/AFileList.h"
#include "base/files/AHardwareFile.h"

#include <boost/shared_ptr.hpp>
#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ADrumkit;
class AFilesystem;
class AKitScreen;
class AEditKitScreen;
class AAuditionKitScreen;
class AKeyspanKitScreen;
class ASampleEditor;
class TiXmlElement;
class TiXmlNode;
namespace D2Urod
{
    class Instrument;
    class InstrumentLayer;
}

// Kit mode (drum kits of the "/drumkits/" folders) and instrument mode (one-sound kits of the
// "/instruments/" folders): one controller class, its submode fixed at construction. It holds
// the current kit, its four LCD screens (edit, audition, keyspan and autochop, the last two one
// object) with their soft-key pages, the pad, bank and layer selection, the HOLD latch and ROLL,
// and turns firmware events into kit operations: playing pads through the engine facade,
// editing every pad property, loading, saving, renaming, copying and deleting kit files, giving
// pads samples, key spans and autochop, and the sample and pattern child modes.
//
// Pattern mode opens it as a child locked to the kit object a pattern plays (LockWithKit).
//
// Threads. Everything runs on the firmware thread except the realtime note path (pads, MIDI
// notes, ROLL repeats, pitch bend), which runs on the thread that delivers it, and the LCD's
// control drags, which arrive on the GUI thread and are applied on the firmware thread. The kit
// lock guards the current kit pointer and the auditioned notes still sounding; it is taken
// after the screen stack's lock and before the engine's (the sampler's voice lock), and no kit
// is read from disk or destroyed under it, so a pad never waits for a kit load.
class AKitModeController : public AModeController,
                           public AKitEditor,
                           public ARollingNoteHandler,
                           public AScreenControlListener,
                           public AListener
{
public:
    enum MajorScreenIndex : int32_t
    {
        kEditScreen = 0,
        kAuditionScreen = 1,
        kKeyspanScreen = 2,
        kAutochopScreen = 3
    };

    static constexpr unsigned long kMaxInstrumentIndex = 98;
    static constexpr int kBanksPerKit = KitBanks::kBanksPerKit;
    static constexpr const char* kPersistentSettingsNode = "KitMode";
    static constexpr int kRollPeriodMs = 125;

    // What the question before a pattern child starts carries: the child asked for and the kit
    // (one counted reference).
    struct StartChildModeCallbackData
    {
        AModeController* fChild;
        ADrumkit* fKit;
    };

    typedef ASoftKeyLayout<AKitPropertyHandler, 4> KitLayout;
    typedef void (*QuestionCallback)(bool ok, void* controller, void* data);
    typedef void (*NameCallback)(const std::string& name, const std::string& group, const AFilesystem& store,
                                 void* controller, void* kit);

    // Instrument submode when `instrument` is set; locked to the file when one is given.
    AKitModeController(bool instrument, const AHardwareFile* kitFile, AModeController* parent);
    // Releases the latched and sounding notes, the kit and the screens.
    ~AKitModeController() override;
    AKitModeController(const AKitModeController&) = delete;
    AKitModeController& operator=(const AKitModeController&) = delete;

    // ---- Mode life (the controller's unit) ----
    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool WantsChildMode(MajorMode mode) override;
    void OnDeleteChildController() override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    void WriteState(TiXmlElement& element) override;
    bool ApplyModeState(const TiXmlElement& mode) override;
    // A store came or went: the kit and sample lists are read again (on the firmware thread).
    void ListenerMessage(const AListener::MessageInfo& info) override;
    void ApplyStoreChange();
    static void DoSaveCurrentBeforeDeactivate(bool ok, void* controller, void* kit);

    bool IsInstrumentMode() const { return fInstrumentMode; }
    bool KitIsLocked() const;
    void LockWithKit(const AHardwareFile& file);
    // Takes a reference of its own on the kit and makes it current; false for null.
    bool LockWithKit(ADrumkit* kit) override;
    bool UseKit(ADrumkit* kit);
    // Makes the kit current, taking over the caller's reference; false for null.
    bool AssignCurrentKit(ADrumkit* kit);
    void CurrentKitChanged();
    // Unsaved changes (never in plug-in mode).
    bool IsDirty() const;

    // The settings document's "KitMode" element.
    bool WritePersistentSettings(TiXmlElement& element);
    bool ReadPersistentSettings(TiXmlNode& node);
    void UseDefaultSettings();

    // Which notes an edit applies to: the current note (no modifier), the pads 0 to 11 of the
    // bank (kit button) or every note (instrument button).
    void SetMultiEditMode(FirmwareEventModifiers modifiers);
    void SetMultiEditMode();
    void InstrumentIndicesForMultiEditMode(unsigned long& first, unsigned long& end) const;

    // ---- Pads, banks and audition (AKitModePads.cpp) ----
    bool HandleRealtimeEventImpl(const AFirmwareEvent& event) override;
    bool HandleRealtimePadPressEvent(const AFirmwareEvent& event);
    bool HandleRealtimePadReleaseEvent(const AFirmwareEvent& event);
    void HandleNoteOn(const AFirmwareEvent& event);
    void HandleNoteOff(const AFirmwareEvent& event);
    // Strikes (velocity 0..1) the current kit's instrument of the note, or releases (0) what
    // the note struck, on whatever kit it struck it (the note player).
    bool TriggerNote(int note, float velocity);
    bool HandlePadPress(const AFirmwareEvent& event);
    bool HandlePadRelease(const AFirmwareEvent& event);
    bool SelectPad(int pad);
    void ChangeBank(unsigned long bank);
    void UpdateBank(int screenIndex);
    void LightPadForNote(int note, int durationMs, bool on);
    void UpdateLedsForNoteOn(const AFirmwareEvent& event);
    void UpdateLedsForNoteOff(const AFirmwareEvent& event);
    void FlushHeldNotes();
    bool HandleStop(const AFirmwareEvent& event);
    bool HandlePlay(const AFirmwareEvent& event);
    bool HandleTrackButton(const AFirmwareEvent& event);
    int ToggleNineToSixteen();
    // The current pad's note name and octave ("C#0" for pad 1 of bank 0).
    std::string CurrentPadName() const;

    // ---- Soft-key pages and screens (AKitModePages.cpp) ----
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool absolute) override;
    using AModeController::ScaleDataStepEventInfo;
    void ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative) override;
    void ScreenControlChanged(float value, float change, std::string identifier) override;
    void LayoutPages();
    void SetScreenByIndex(MajorScreenIndex index);
    void ShowPage(int page);
    void RefreshPage();
    void NextPage();
    void PreviousPage();
    bool SelectGlobalPropertyWidget(int index);
    const AKitPropertyHandler* SelectedPropertyHandler() const;
    void HandleFunctionButtonPress(int key);
    bool HandleDataEvents(const AFirmwareEvent& event);
    void UpdateScreenGauges(const AKitPropertyHandler* handler);
    void UpdateFunctionButtonDial(const AKitPropertyHandler* handler, int key);
    void DisplayCurrentPadInformation();
    void UpdatePadIcons();
    void UpdateVelocityGaugePanel();
    std::string FormattedKitPropertyValue(const AKitPropertyHandler* handler) const;
    int LayerButtonId() const;
    bool CurrentLayer(boost::shared_ptr<D2Urod::InstrumentLayer>& layer) const;
    // The drags the LCD reported since the last call, applied on the firmware thread.
    void ApplyControlChanges();

    // ---- Kit files (AKitModeFiles.cpp) ----
    void RefreshKitPathsList();
    void RefreshSamplePathsList();
    void FileAdded(const AHardwareFile& file);
    void FileRemoved(const AHardwareFile& file);
    bool SelectKitPath(const AHardwareFile& file);
    bool SelectKitPathIndex(int index);
    bool HandleLoadKit(const AHardwareFile& file);
    bool LoadKitAndUpdatePage(const AHardwareFile& file);
    static void DoSaveCurrentBeforeLoadingNew(bool ok, void* controller, void* kit);
    bool ActivateBrowseChild(AModeController* child) override;
    void LoadFileFromBrowse(const AHardwareFile& file) override;
    void EditFileFromBrowse(const AHardwareFile& file) override;
    void RenameFileFromBrowse(const AHardwareFile& file) override;
    bool HandleSave(ADrumkit* kit);
    bool SaveKitToLocation(ADrumkit* kit, const std::string& name, const std::string& group, const AFilesystem& store);
    bool HandleInsertCopyKit(ADrumkit* kit, NameCallback callback);
    ADrumkit* CopyKit(ADrumkit* kit);
    static void SaveDialogDone(const std::string& name, const std::string& group, const AFilesystem& store,
                               void* controller, void* copy);
    static void SaveAndSelect(const std::string& name, const std::string& group, const AFilesystem& store,
                              void* controller, void* copy);
    bool HandleSaveDeactivate(ADrumkit* kit);
    static void SaveDialogDoneDeactivate(const std::string& name, const std::string& group, const AFilesystem& store,
                                         void* controller, void* kit);
    bool HandleRenameKit();
    static bool DoRenameKitFile(const std::string& name, const std::string& group, const AFilesystem& store,
                                void* controller, void* kit);
    bool HandleDelete();
    static void DoDeleteKitConfirmed(bool ok, void* controller, void* kit);
    bool HandleInsertCopy();

    // ---- Pad editing, key spans, autochop and child modes (AKitModeEditing.cpp) ----
    void HandleEdit();
    void HandleExit();
    bool EditPadLayer(int layer);
    // Puts the sample file on the current layer of the pad (of the current bank); false when
    // nothing was assigned (the kit is then as it was).
    bool SetPadSample(int pad, const AHardwareFile& file);
    bool HandleInsertCopyPad();
    void PasteCopiedPad();
    static void DoPastePadConfirmed(bool ok, void* controller, void*);
    static void DoDeleteCurrentPadConfirmed(bool ok, void* controller, void*);
    void DeleteCurrentPadData();
    static void DoDeleteLayerConfirmed(bool ok, void* controller, void* instrument);
    void DeleteCurrentLayer(const boost::shared_ptr<D2Urod::Instrument>& instrument);
    bool HandleStartKeyspanOrAutochop(MajorScreenIndex screen, AutochopData* data);
    void DoKeyspanSaveCheck(QuestionCallback callback);
    static void DoKeyspanSaveCallback(bool ok, void* controller, void*);
    void DoKeyspanSaveData();
    void DoKeyspanDone();
    void HandleAutochopAnalysis();
    static void AutochopComplete(bool ok, AModeController* controller, AutochopData* data);
    int AutochopSaveEndNote(int firstNote) const;
    static void DoAutochopSaveCallback(bool ok, void* controller, void*);
    void DoAutochopSaveData();
    void DoAutochopDone();
    bool ActivateSampleChild(AModeController* child) override;
    bool ActivatePatternChild(AModeController* child) override;
    void StartChildSampleMode(AModeController* child);
    static void DoStartChildSampleMode(bool ok, void* controller, void* child);
    void QuickCreateSample(AModeController* child);
    void SaveBeforeQuickCreate(const char* what, AModeController* child, QuestionCallback callback);
    static void DoSaveCurrentBeforeQuickCreatingPattern(bool ok, void* controller, void* data);
    bool HandleSaveStartChildPatternMode(ADrumkit* kit);
    static void SaveDialogDoneStartChildPatternMode(const std::string& name, const std::string& group,
                                                    const AFilesystem& store, void* controller, void* copy);
    void StartChildPatternMode(AModeController* child);

    // ---- State, for the screens and the tests ----
    // The current kit (no reference is handed out).
    ADrumkit* Kit() const;
    AKitScreen* CurrentScreen() const;
    MajorScreenIndex CurrentScreenIndex() const { return fCurrentScreen; }
    AEditKitScreen* EditScreen() const;
    AAuditionKitScreen* AuditionScreen() const;
    AKeyspanKitScreen* KeyspanScreen() const;
    int CurrentPad() const { return fCurrentPad; }
    unsigned long CurrentNote() const { return fCurrentNote; }
    int CurrentLayerIndex() const { return fCurrentLayer; }
    int CurrentPage() const { return fCurrentPage; }
    int KitPathIndex() const { return fKitPathIndex; }
    int MultiEditMode() const { return fMultiEditMode; }
    bool PadCopied() const { return fPadCopied; }
    const ANoteHolder& NoteHolder() const { return fNoteHolder; }
    const AHardwareFile& LockedKitFile() const { return fLockedKitFile; }
    AFileList::AContext* KitPaths() const { return fKitPaths.get(); }
    AFileList::AContext* SamplePaths() const { return fSamplePaths.get(); }
    const AutochopData* CurrentAutochopData() const { return fAutochopData.get(); }
    // The auditioned notes still sounding: the pads', keys' and MIDI notes' one road to the
    // sampler.
    const ANotePlayer& NotePlayer() const { return fNotePlayer; }
    // The factory store's blank kit and blank instrument.
    static AHardwareFile DefaultKit();
    static AHardwareFile DefaultInstrument();

private:
    // The controller a dialog callback names, when it still exists.
    static AKitModeController* LiveController(void* controller);
    const KitLayout& CurrentLayout() const { return *fLayouts[fCurrentScreen]; }
    AHardwareFile BlankFile() const { return fInstrumentMode ? DefaultInstrument() : DefaultKit(); }
    const char* KitFolder() const;
    // The new file of a kit named in the save-name dialog, or kInvalidFile for a name or group
    // that cannot be a file name.
    AHardwareFile NamedKitFile(const std::string& name, const std::string& group, const AFilesystem& store) const;
    // Writes the kit under the name typed for it (the kit takes the file); false, with a notice
    // for a name that cannot be a file name, when nothing was written.
    bool WriteKitAs(ADrumkit* kit, const std::string& name, const std::string& group, const AFilesystem& store);
    // Writes the kit to its own file; a failure's reason is kept for ShowSaveResult.
    bool SaveKitFile(ADrumkit* kit);
    // When the typed name belongs to another existing kit: nothing is written, the user is
    // asked for another name ("Choose another name. An item with this name already exists."),
    // and the kit's reference goes with the question: OK opens the name dialog again with
    // `again`; the exit key cancels (`again` with no store). False when the name is free.
    bool AskIfNameTaken(ADrumkit* kit, const std::string& name, const std::string& group, const AFilesystem& store,
                        NameCallback again);
    static void DoChooseAnotherName(bool ok, void* controller, void* kit);
    // Opens the save-name dialog on the file.
    static void AskForName(const AHardwareFile& file, NameCallback callback, void* controller, void* kit,
                           const std::string& title);
    // A short message that closes by itself after a second, without holding up the firmware.
    static void ShowStatus(const std::string& text);
    // "Kit saved successfully." / "Kit could not be saved." (or "Instrument ..."), with the
    // reason of the last failed write ("No space left on the device") after a failure.
    void ShowSaveResult(bool saved) const;
    static void ShowNotice(const std::string& text);
    // The notice after a kit load naming the samples that are there but could not be read:
    // "2 samples of <kit> could not be read: <first file>"; empty when every one was read.
    static std::string UnreadableSamplesText(const ADrumkit* kit);
    // Unlinks and deletes a child that was linked but never started.
    void DropUnstartedChild(AModeController* child);
    // Whether the handler keeps its value itself (keyspan notes, chop indices).
    static bool IsFlowHandler(const AKitPropertyHandler* handler);
    // The current note's instrument; with `create` one is made there (under the kit lock).
    boost::shared_ptr<D2Urod::Instrument> InstrumentForCurrentNote(bool create);
    // Starts the pattern child that waited behind the save question, when it is still linked.
    void StartPendingPatternChild();
    // Releases a kit's reference (null: nothing).
    static void Release(ADrumkit* kit);

    // One LCD drag waiting for the firmware thread.
    struct ControlChange
    {
        float fValue;
        float fChange;
        FirmwareEventModifiers fModifiers;
    };

    AKitScreen* fScreens[4];
    MajorScreenIndex fCurrentScreen;
    std::unique_ptr<AutochopData> fAutochopData;
    bool fDirty;
    bool fPadCopied;
    std::string fSaveError;            // why the last kit write failed
    NameCallback fNameClashCallback;   // the name dialog to reopen after a name clash
    ANoteHolder fNoteHolder;
    ANotePlayer fNotePlayer;
    ADrumkit* fKit;                   // guarded by fKitLock
    juce::CriticalSection fKitLock;
    std::unique_ptr<AFileList::AContext> fKitPaths;
    int fKitPathIndex;
    bool fInstrumentMode;
    AHardwareFile fOtherLastFile;
    // The listed file that could not be loaded and that the blank kit stands in for: the
    // settings keep naming it until another kit is loaded.
    AHardwareFile fUnreadableKitFile;
    int fCurrentPad;
    unsigned long fCurrentNote;
    bool fUpperLayers;
    int fCurrentLayer;
    float fLayerEndVelocity;
    std::unique_ptr<AFileList::AContext> fSamplePaths;
    AHardwareFile fLastSampleFile;
    int fCurrentPage;
    int fSelectedProperty;
    KitLayout fKitFileLayout;
    KitLayout fEditLayout;
    KitLayout fKeyspanLayout;
    KitLayout fAutochopLayout;
    const KitLayout* fLayouts[4];
    int fMultiEditMode;
    boost::shared_ptr<D2Urod::Instrument> fCopiedInstrument;
    AHardwareFile fLockedKitFile;
    // The sample child started for the current pad, and its editing side.
    AModeController* fSampleChild;
    ASampleEditor* fSampleEditor = nullptr;

    // The pattern child waiting behind the save question or the copy's name dialog.
    AModeController* fPendingPatternChild = nullptr;
    // LCD drags by control identifier, newest only, waiting for the firmware thread.
    std::mutex fControlChangesLock;
    std::map<std::string, ControlChange> fControlChanges; // guarded by fControlChangesLock
    std::atomic<bool> fControlChangesPosted{false};
    // A store came or went: the lists are read again on the firmware thread.
    std::atomic<bool> fRefreshPosted{false};
};
