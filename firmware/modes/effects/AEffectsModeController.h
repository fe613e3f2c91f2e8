#pragma once

#include "firmware/core/framework/AEditableObjectController.h"
#include "base/messages/AListener.h"
#include "firmware/lcd/controls/AScreenControlListener.h"
#include "firmware/modes/effects/AEffectPreset.h"
#include "firmware/storage/AFileList.h"
#include "base/files/AHardwareFile.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class AEffectPresetPropertyHandler;
class AEffectPresetScreen;
class TiXmlElement;

// The effect preset hooks of the editable-object controller.
template <>
AHardwareFile AEditableObjectController<AEffectPreset>::ObjectName(AEffectPreset* preset);
template <>
AHardwareFile AEditableObjectController<AEffectPreset>::ObjectPath(AEffectPreset* preset);
template <>
void AEditableObjectController<AEffectPreset>::SetObjectName(AEffectPreset* preset, const AHardwareFile& file);
template <>
bool AEditableObjectController<AEffectPreset>::ObjectIsWritable(AEffectPreset* preset);
template <>
bool AEditableObjectController<AEffectPreset>::ObjectIsDirty(AEffectPreset* preset);
template <>
bool AEditableObjectController<AEffectPreset>::SaveObject(AEffectPreset* preset);
template <>
AEffectPreset* AEditableObjectController<AEffectPreset>::LoadObject(const AHardwareFile& file, AEffectPreset*);
template <>
void AEditableObjectController<AEffectPreset>::RemoveObject(AEffectPreset* preset);
template <>
AEffectPreset* AEditableObjectController<AEffectPreset>::CopyObject(AEffectPreset* preset);
template <>
void AEditableObjectController<AEffectPreset>::CurrentObjectChanged(AEffectPreset* preset);
template <>
void AEditableObjectController<AEffectPreset>::CurrentObjectRemoved(AEffectPreset* preset);
template <>
void AEditableObjectController<AEffectPreset>::RefreshObjectPaths(AEffectPreset* preset);
template <>
std::string AEditableObjectController<AEffectPreset>::ObjectSaveScreenLabel();

// The effects mode of one effect bus (delay, reverb, freak or compEq), opened as a child of the
// mode on top: the bus's current preset on an audition screen and, two parameters a page, on an
// edit screen, where soft keys, the data controls and the LCD gauges change the running effect
// at once; the bus's on/off key; the freak bus's choice of effect; and the bus's presets as
// files (load by stepping the name, "New", save, copy, rename, delete) through the
// editable-object machinery.
//
// The bus switches (ToggleEffectBus, IsBusEnabled) need no controller: the firmware's fallback
// for a bus key pressed alone, its settings and the panel use them too.
//
// Threads: the firmware event thread. Store changes and LCD gauge drags, which arrive on other
// threads, are handed to the firmware thread.
class AEffectsModeController : public AEditableObjectController<AEffectPreset>,
                               public AListener,
                               public AScreenControlListener
{
public:
    enum MajorScreenIndex
    {
        kAuditionScreen = 0,
        kEditScreen = 1
    };

    // The widget identifiers the edit screen's fields report.
    static constexpr int kEffectPresetNameIdentifier = -2;
    static constexpr int kEffectNameIdentifier = -1;
    static constexpr int kFilterParamOneGaugeIdentifier = -1024;
    static constexpr int kFilterParamTwoGaugeIdentifier = -1025;

    AEffectsModeController(MajorMode busMode, AModeController* parent);
    ~AEffectsModeController() override;

    // ---- The buses, without a controller ----
    // The effect names of the bus, joined by ",": "compEq" the compressor's, then the EQ's;
    // empty for any other name.
    static std::string EffectBusToEffectNames(const std::string& busName);
    // Flips each effect of the bus, lights the bus LED as the last one now is and broadcasts
    // kMsgEffectBusToggled.
    static void ToggleEffectBus(const std::string& busName);
    // Whether the bus's first effect is on (compEq: the compressor).
    static bool IsBusEnabled(const std::string& busName);

    // ---- Mode ----
    void Activate() override;
    void FinishDeactivate() override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    // Another bus's mode takes this one's place above the same parent.
    bool ActivateEffectChild(AModeController* child) override;
    // "Mode" with "name" "Effects", "bus", and the current preset as "EffectPreset".
    void WriteState(TiXmlElement& element) override;
    bool ApplyModeState(const TiXmlElement& mode) override;
    std::string GetSaveMessage() const override;
    void ListenerMessage(const MessageInfo& info) override;

    void AllocateScreens();
    void SetScreenByIndex(MajorScreenIndex index);
    void StartAudition();
    void HandleEdit();
    void HandleExit();

    void SetEffectBusName(const std::string& busName);
    const std::string& BusName() const { return fBusName; }
    AEffectPreset* EffectPreset() const { return Object(); }

    // ---- Pages, selection, values ----
    void UpdatePropertyPageCount();
    void ShowPage(int page);
    void NextPage();
    void PreviousPage();
    void UpdatePropertyInfo(const AEffectPresetPropertyHandler* handler, int index);
    void UpdateFunctionButtonDialAndGauges(const AEffectPresetPropertyHandler* handler, int index);
    void DisplayEffectPresetInfo();
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool stepEvent, bool rotation) override;
    // A gauge drag (possibly on the GUI thread): applied on the firmware thread.
    void ScreenControlChanged(float newValue, float delta, std::string identifier) override;
    // The drag itself: the handler named by the gauge moves by `delta` of its range.
    void ApplyControlChange(float delta, const std::string& identifier);
    bool HandleFunctionButtonPress(int key);

    // ---- Presets ----
    void SetEffectPreset(const std::string& busName, const AHardwareFile& presetFile);
    bool SetEffectPresetByIndex(int position);
    bool SelectEffectPresetPath(const AHardwareFile& file);
    void RefreshEffectPresetPathList();
    void AssignEffectPreset(AEffectPreset* preset);
    void CurrentEffectPresetChanged();
    void CurrentEffectPresetRemoved(const AEffectPreset* preset);
    void FileAdded(const AHardwareFile& file);
    void FileRemoved(const AHardwareFile& file);
    void AddMissingEffects();
    bool HandleSave();
    bool HandleDelete();
    bool HandleRename();
    bool HandleInsertCopy();
    // The store list changed: the preset list is read again on the firmware thread.
    void ApplyStoreChange();

    // ---- Bus and effect choice ----
    void DisplayBusState();
    void RefreshEffectNameList();
    void RefreshEffectNameListForFreakBus();
    bool SelectFreakEffectName(const std::string& name);
    bool SelectEffectNameAtIndex(int index);
    void AddEffectToPreset(const std::string& name);
    void RemoveEffectFromPreset(const std::string& name);

    // ---- For the screens' users ----
    AEffectPresetScreen* CurrentScreen() const { return fScreens[fCurrentScreen]; }
    AEffectPresetScreen* Screen(MajorScreenIndex index) const { return fScreens[index]; }
    MajorScreenIndex CurrentScreenIndex() const { return fCurrentScreen; }
    int CurrentPage() const { return fCurrentPage; }
    int PropertyPageCount() const { return fPropertyPageCount; }
    const AEffectPresetPropertyHandler* PageProperty(int slot) const;
    const std::vector<std::string>& EffectNameList() const { return fEffectNameList; }
    int EffectNameIndex() const { return fEffectNameIndex; }
    AFileList::AContext* EffectPresetPathList() const { return fEffectPresetPathList.get(); }

private:
    // The shown effect name; empty when the list is empty.
    std::string ShownEffectName() const;
    bool IsFreakBus() const;

    std::unique_ptr<AFileList::AContext> fEffectPresetPathList;
    std::vector<std::string> fEffectNameList;
    int fEffectNameIndex = 0;
    std::string fBusName;
    AEffectPresetScreen* fScreens[2] = {nullptr, nullptr};
    MajorScreenIndex fCurrentScreen = kAuditionScreen;
    int fCurrentPage = 0;
    const AEffectPresetPropertyHandler* fPageProperties[4] = {nullptr, nullptr, nullptr, nullptr};
    int fSelectedPropertyIndex = 0;
    int fPropertyPageCount = 0;
    std::atomic<bool> fStoreChangePosted{false};
    // The preset the screens were last filled from.
    const AEffectPreset* fShownPreset = nullptr;
};
