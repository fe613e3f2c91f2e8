#pragma once

#include "firmware/core/framework/AEditableObjectController.h"
#include "base/messages/AListener.h"
#include "firmware/core/framework/ASoftKeyLayout.h"
#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/controls/AScreenControlListener.h"
#include "firmware/core/events/APortTimeClient.h"
#include "firmware/modes/model/sample/ASampleEditor.h"
#include "firmware/modes/sample/ASample.h"
#include "firmware/storage/AAuditionSource.h"
#include "firmware/storage/AFileList.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class AHardwareFile;
class ASamplePropertyHandler;
class ASampleScreen;
struct AutochopData;
namespace D2Urod
{
    class Instrument;
}
class ASampleModeController;

// The hooks of the editable sample.
template <>
AHardwareFile AEditableObjectController<ASample>::ObjectName(ASample*);
template <>
AHardwareFile AEditableObjectController<ASample>::ObjectPath(ASample*);
template <>
void AEditableObjectController<ASample>::SetObjectName(ASample*, const AHardwareFile&);
template <>
bool AEditableObjectController<ASample>::ObjectIsWritable(ASample*);
template <>
bool AEditableObjectController<ASample>::ObjectIsDirty(ASample*);
template <>
bool AEditableObjectController<ASample>::SaveObject(ASample*);
template <>
ASample* AEditableObjectController<ASample>::LoadObject(const AHardwareFile&, ASample*);
template <>
void AEditableObjectController<ASample>::RemoveObject(ASample*);
template <>
ASample* AEditableObjectController<ASample>::CopyObject(ASample*);
template <>
void AEditableObjectController<ASample>::CurrentObjectChanged(ASample*);
template <>
void AEditableObjectController<ASample>::CurrentObjectRemoved(ASample*);
template <>
void AEditableObjectController<ASample>::RefreshObjectPaths(ASample*);
template <>
std::string AEditableObjectController<ASample>::ObjectSaveScreenLabel();

// Sample mode: auditions samples, records new ones from the audio input, trims and edits them
// destructively with one-step undo, files them into categories and chops them into kits. It
// runs on its own or as a child of kit or export mode locked to one file (the record screen).
//
// Four screens (audition, edit, record, trim) each with a soft-key layout; the sample name and
// the category are screen-level items (-8, -7; -1 is the name reached from soft key 0).
//
// Threads: the firmware event thread. LCD drags, the volume broadcast, file-list notices and
// the 33 ms meter tick arrive on other threads: they only store what they saw and post a
// Redraw; the firmware thread applies it (HandleEventImpl), so the sample and the screens are
// touched by that thread alone.
class ASampleModeController : public AEditableObjectController<ASample>,
                              public AListener,
                              public APortTimeClient,
                              public AScreenControlListener,
                              public ASampleEditor,
                              public AAuditionSource
{
public:
    enum MajorScreenIndex
    {
        kEditScreen = 0,
        kAuditionScreen = 1,
        kRecordScreen = 2,
        kTrimScreen = 3
    };
    static constexpr int kSampleNameIndex = -8;
    static constexpr int kCategoryIndex = -7;

    typedef ASoftKeyLayout<ASamplePropertyHandler, 4> Layout;

    // The firmware builds it with no file and no parent; kit and export mode lock it to a file.
    ASampleModeController(const AHardwareFile* file, AModeController* parent);
    ~ASampleModeController() override;
    ASampleModeController(const ASampleModeController&) = delete;
    ASampleModeController& operator=(const ASampleModeController&) = delete;

    // ---- The mode ----
    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    bool HandleRealtimeEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool WantsChildMode(MajorMode mode) override;
    bool ActivateBrowseChild(AModeController* child) override;
    void LoadFileFromBrowse(const AHardwareFile& file) override;
    void EditFileFromBrowse(const AHardwareFile& file) override;
    void RenameFileFromBrowse(const AHardwareFile& file) override;
    std::string GetSaveMessage() const override;
    void ListenerMessage(const AListener::MessageInfo& info) override;
    void PortTimerFired(int time) override;
    void ScreenControlChanged(float value, float delta, std::string identifier) override;

    // ---- Selection and display ----
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override { return kSampleNameIndex; }
    int SelectedPropertyIndex() const override { return fSelectedPropertyIndex; }
    bool SetSelectedProperty(const DataInfo* info, bool absolute, bool rotation) override;
    void ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative) override;
    using AModeController::ScaleDataStepEventInfo;
    const ASamplePropertyHandler* SelectedPropertyHandler() const;
    bool ShowPage(int page);
    void NextPage();
    void PreviousPage();
    void SetPropertyValue(const ASamplePropertyHandler* handler, const DataInfo* info, bool absolute) const;
    void DisplaySampleInfo();
    void UpdateScreenGauges(const ASamplePropertyHandler* handler);
    void DisplayPropertyValue(const ASamplePropertyHandler* handler, int slot);
    void UpdateFunctionButtonDial(const ASamplePropertyHandler* handler, int slot);
    void UpdatePropertyInfo(const ASamplePropertyHandler* handler, int slot);
    std::string FormattedValue(const ASamplePropertyHandler* handler) const;
    void UpdateScreenSample();

    // ---- Screens ----
    void SetScreenByIndex(MajorScreenIndex index);
    MajorScreenIndex ScreenIndex() const { return fScreenIndex; }
    ASampleScreen* Screen(MajorScreenIndex index) const { return fScreens[index]; }
    ASampleScreen* ShownScreen() const { return fScreens[fScreenIndex]; }
    const Layout& LayoutOf(MajorScreenIndex index) const { return *fLayouts[index]; }
    int PageIndex() const { return fPageIndex; }
    void HandleExit();
    bool HandleFunctionButtonPress(int index);

    // ---- Recording ----
    void HandleEnterRecord();
    bool HandleRecord();
    bool HandlePlay();
    bool HandleStop();
    bool HandleTrackButton(int track);
    void AutoenableThru(bool toggle);
    void StartUpdatingLength(bool on);
    bool RecordArmed() const { return fRecordArmed; }
    bool Recording() const { return fRecording; }
    bool ThruAutoenabled() const { return fThruAutoenabled; }

    // ---- Edits ----
    void HandleReverse();
    void HandleNormalize();
    void HandleAmplify();
    void HandleTimeStretch();
    void HandlePitchShift();
    void HandleEnterTrim();
    void CompleteTrim() { FinishTrim(true); }
    void CancelTrim() { FinishTrim(false); }
    void FinishTrim(bool apply);
    bool HandleUndo();
    static void AmplifyCallback(int result, float value, void* controller, void* sample);
    static void TimeStretchCallback(int result, float value, void* controller, void* sample);
    static void PitchShiftCallback(int result, float value, void* controller, void* sample);
    void RefreshCurrentSample(bool reload);
    // The sample may be edited: writable, or the new sample holding a take.
    bool SampleMayBeEdited() const;

    // ---- Files ----
    bool HandleNew();
    void NewSample() { HandleNew(); }
    void HandleEdit();
    void HandleBrowse();
    void HandleRename();
    bool HandleInsertCopy();
    bool HandleDelete();
    bool HandleSave();
    bool SelectSamplePath(const AHardwareFile& file);
    bool LockSample(const AHardwareFile& file) override;
    AHardwareFile EditedSampleFile() const override;
    bool SetSampleByIndex(int index);
    void SampleChanged();
    void RefreshSamplePathList();
    void FileAdded(const AHardwareFile& file);
    void CurrentSampleChanged();
    void CurrentSampleRemoved();
    bool FinishLoad();
    bool HandleSampleLoad(const AHardwareFile& file);
    static int GetNewSampleIndex() { return -1; }
    static ASampleFile DefaultSample();
    AFileList::AContext* SampleList() const { return fSampleList.get(); }
    const AHardwareFile& LockedSampleFile() const { return fLockedSampleFile; }
    const AHardwareFile& PendingSampleFile() const { return fPendingSampleFile; }

    // ---- Autochop ----
    void HandleAutochop();
    static void DoSaveBeforeAutochop(bool yes, void* controller, void* data);
    static void DoFinishSaveThenAutochop(const std::string& name, const std::string& category,
                                         const AFilesystem& store, void* controller, void* data);
    bool FinishAutochop(AutochopData* data);
    static void AutochopComplete(bool ok, AModeController* controller, AutochopData* data);
    static void AutochopSaveComplete(const std::string& name, const std::string& category,
                                     const AFilesystem& store, void* controller, void* data);

    // ---- Reading ----
    ASample* Sample() const { return Object(); }
    boost::shared_ptr<D2Urod::Instrument> Instrument() const { return fInstrument; }
    // Browsing from sample mode auditions through a copy of its instrument.
    boost::shared_ptr<D2Urod::Instrument> AuditionInstrument() const override { return fInstrument; }

private:
    struct ControlChange
    {
        float fValue;
        float fDelta;
    };

    void CreateScreens();
    void LayoutPages();
    void HandleNoteOn(const AFirmwareEvent& event);
    void HandleNoteOff(const AFirmwareEvent& event);
    void TriggerSample(unsigned long note, float velocity);
    void HandlePadPress(const AFirmwareEvent& event);
    void HandlePadRelease(const AFirmwareEvent& event);
    // What other threads left for the firmware thread.
    void ApplyPending();
    void ApplyControlChange(const std::string& identifier, const ControlChange& change);
    void ShowMessage(const std::string& message);
    // Runs an edit, showing "<failure>\n\n<reason>" when the file could not be written.
    template <class Edit>
    void RunEdit(Edit edit, const char* failure);
    void SelectNeighbourSample(float direction);
    // The shown screen's selector for a screen-level item.
    bool CallSelector(int index, bool on);

    boost::shared_ptr<D2Urod::Instrument> fInstrument;
    std::unique_ptr<AFileList::AContext> fSampleList;
    int fPageIndex = 0;
    int fSelectedPropertyIndex = kSampleNameIndex;
    ASampleScreen* fScreens[4] = {nullptr, nullptr, nullptr, nullptr};
    MajorScreenIndex fScreenIndex = kAuditionScreen;
    Layout fAuditionLayout;
    Layout fEditLayout;
    Layout fRecordLayout;
    Layout fTrimLayout;
    Layout* fLayouts[4];
    std::mutex fLengthLock;
    bool fUpdatingLength = false;
    bool fRecordArmed = false;
    std::atomic<bool> fRecording{false};
    std::atomic<bool> fTimeRanOut{false};
    bool fThruAutoenabled = false;
    AHardwareFile fRecordingFile;
    AHardwareFile fLockedSampleFile;
    AHardwareFile fPendingSampleFile;

    // Left by other threads for the firmware thread, under fPendingLock.
    std::mutex fPendingLock;
    std::map<std::string, ControlChange> fControlChanges;
    bool fMeterPending = false;
    float fMeter[4] = {0, 0, 0, 0};
    std::string fPendingLength;
    bool fVolumeChanged = false;
    bool fFileListChanged = false;
    std::atomic<bool> fRedrawPosted{false};
    // The screen the tick may feed (set on the firmware thread).
    std::atomic<bool> fRecordScreenShown{false};
    std::atomic<int> fSampleRate{44100};
};
