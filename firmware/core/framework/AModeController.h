#pragma once

#include "firmware/core/events/AEventActionList.h"
#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/core/events/AFirmwareEventHandler.h"
#include "firmware/core/framework/AProperty.h"

#include <atomic>
#include <bitset>
#include <cstdint>
#include <string>

class ADisplay;
class AEventAction;
class AHardwareFile;
class AHostKeyboard;
class TiXmlElement;

// Base of every mode of the device: pattern, song, kit and instrument, sample, the four
// effect-bus modes, Mixx, export, system, volume and browse. A mode sits on the screen stack
// with the screens it pushes and receives the events of the stack's walk.
//
// Modes chain: a mode may open another as its child, whose screens lie above its own; the
// eldest ancestor of the topmost mode is the main mode. A controller deletes itself when it
// finishes leaving (FinishDeactivate); a parent closes its child with DeleteChildController
// and never deletes it directly.
//
// Threads. Queued events, activation, the child protocol and leaving run on the firmware
// thread. HandleRealtimeEvent and Update follow the child links on other threads with the
// screen stack's lock held, so every change of a link is made under that lock, and a
// controller going away clears every link that still points at it.
class AModeController : public AFirmwareEventHandler
{
public:
    enum MajorMode : int32_t
    {
        Song = 0,
        Pattern = 1,
        Mixx = 2,
        Kit = 3,
        Instrument = 4,
        Sample = 5,
        Export = 6,
        System = 7,
        Browser = 8,
        Volume = 9,
        SampleBrowser = 10,
        DelayBus = 11,
        ReverbBus = 12,
        FreakBus = 13,
        CompEqBus = 14,
        NoMode = 16
    };

    // Opens a child of the row's kind: called on the parent with both links already set.
    typedef bool (AModeController::*ActivateChildMember)(AModeController* child);

    // One row of the mode table.
    struct ModeEntry
    {
        const char* name;
        MajorMode mode;
        FirmwareEventType event;
        ActivateChildMember activateChild;

        bool operator==(MajorMode other) const { return mode == other; }
        bool operator==(FirmwareEventType other) const { return event == other; }
        // Case-sensitive; a null name matches no row.
        bool operator==(const char* other) const;
    };

    // Bits of the computer keys held at the last look: pads 0 to 12, then hold and roll.
    static constexpr int kHoldKeyBit = 13;
    static constexpr int kRollKeyBit = 14;
    // The computer key of pad i is kChromaticKeyMap[i]; kEndMap is one past the last.
    static const char kChromaticKeyMap[];
    static const char* const kEndMap;

    AModeController(MajorMode mode, AModeController* parent);
    // Destroys the waiting actions and clears the links other controllers still hold to this
    // one; touches no screen.
    ~AModeController() override;

    // ---- The mode table (fifteen rows; the first match in table order wins) ----
    static const ModeEntry* ModeEntriesBegin();
    static const ModeEntry* ModeEntriesEnd();
    static const ModeEntry* ModeEntryFor(MajorMode mode);
    static const ModeEntry* ModeEntryFor(FirmwareEventType event);
    static const ModeEntry* ModeEntryFor(const char* name);
    // The table name of this controller's mode, or "Unknown".
    const char* ModeName() const;
    // The mode of the row with that name, or NoMode.
    MajorMode ModeWithName(const std::string& name) const;
    // The mode whose key sends the event's type, or NoMode.
    static MajorMode ConvertEventToMajorMode(const AFirmwareEvent& event);

    // The mode's LED, named after its row; a mode without a row has none.
    static void LightModeLed(MajorMode mode, bool on);
    static void BlinkModeLed(MajorMode mode, bool on);
    static bool ModeLedIsLit(MajorMode mode);

    // ---- Virtual operations ----
    // Marks the controller active; concrete modes also push their screen and light their LED.
    void Activate() override;
    using AFirmwareEventHandler::Deactivate;
    // Actions first, then HandleEventImpl, then LCD clicks and computer keys.
    bool HandleEvent(const AFirmwareEvent& event) override;
    // The child first, then HandleRealtimeEventImpl.
    bool HandleRealtimeEvent(const AFirmwareEvent& event) override;
    // Leaves the mode: the child first (its answer is not used), then this mode's own leaving.
    // True when it has finished, false while it is pending behind a prompt.
    virtual bool Deactivate(bool force);
    // The browser's answers (browse mode calls them on its parent); nothing here.
    virtual void LoadFileFromBrowse(const AHardwareFile& file);
    virtual void EditFileFromBrowse(const AHardwareFile& file);
    virtual void RenameFileFromBrowse(const AHardwareFile& file);
    // Nests the child's state in the first "Mode" element of `element`.
    virtual void WriteState(TiXmlElement& element);
    // System, Browse, Volume and the four effect buses.
    virtual bool WantsChildMode(MajorMode mode);
    // Activate the child and answer true.
    virtual bool ActivateEffectChild(AModeController* child);
    virtual bool ActivateSystemChild(AModeController* child);
    virtual bool ActivateVolumeChild(AModeController* child);
    // Answer false.
    virtual bool ActivateBrowseChild(AModeController* child);
    virtual bool ActivateExportChild(AModeController* child);
    virtual bool ActivateKitChild(AModeController* child);
    virtual bool ActivateMixxChild(AModeController* child);
    virtual bool ActivatePatternChild(AModeController* child);
    virtual bool ActivateSampleChild(AModeController* child);
    virtual bool ActivateSongChild(AModeController* child);
    // The end of leaving: posts ModeDeactivate, cuts the links and deletes the controller.
    // Nothing of the controller may be touched afterwards.
    virtual void FinishDeactivate();
    // The mode's own leaving: true once it has called FinishDeactivate, false while a prompt
    // is up (its answer calls FinishDeactivate later).
    virtual bool HandleDeactivate(bool force) = 0;
    virtual bool ApplyModeState(const TiXmlElement& mode);
    virtual bool HandleEventImpl(const AFirmwareEvent& event) = 0;
    virtual bool HandleRealtimeEventImpl(const AFirmwareEvent& event);
    // Draws the mode's screen into the LCD image.
    virtual void UpdateImpl(ADisplay& display) = 0;
    // Clears the child link.
    virtual void OnDeleteChildController();
    virtual bool SelectPagePropertyAtIndex(int index) = 0;
    virtual int MinPropertyIndex() const = 0;
    // 3: four soft keys.
    virtual int MaxPropertyIndex() const;
    virtual int SelectedPropertyIndex() const = 0;
    // Applies a data event to the selected property: `relative` means delta is a step to add,
    // otherwise position is an absolute place.
    virtual bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) = 0;
    // Does nothing; modes call the scaler below with their selected property's units.
    virtual void ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative);
    // The unit-based data-step scaler.
    virtual void ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative,
                                        AProperty::PropertyUnits units, float value, bool relativeAfter);

    // ---- Links ----
    MajorMode GetModeType() const { return fModeType; }
    AModeController* GetParentController() const { return fParentController; }
    AModeController* GetChildController() const { return fChildController; }
    bool IsChildController() const { return fParentController != nullptr; }
    bool IsParentController() const { return fChildController != nullptr; }
    // Follows the parent links up to a controller without a parent (possibly this one).
    AModeController* GetEldestParentController();
    bool Editing() const { return fEditing; }

    // The pad bank, 0 to 7; other values are ignored and there is no wrap-around.
    uint32_t BankIndex() const { return fBank; }
    void SetBank(uint32_t bank);
    void BankUp();
    void BankDown();

    // The controller's own list takes the action.
    void AddAction(AEventAction* action);
    // The deepest descendant draws.
    void Update(ADisplay& display);
    // Links the child both ways and calls this mode's member for the child's kind; a refusal
    // cuts the links again (the caller still owns the refused child). True when taken.
    bool ActivateChildController(AModeController* child);
    // Closes the child (not forced, so it may prompt), then OnDeleteChildController, then
    // clears the child link. Without a child, nothing.
    void DeleteChildController();
    // Cuts the link to the child both ways.
    void RemoveFromAncestry();
    // Ask the firmware for the browser as a child of the topmost mode.
    void Browse();
    void BrowseSamples();
    // Applies a saved chain of modes: this mode's state, then reopens and applies its child.
    bool ApplyState(const TiXmlElement& element);

    // ---- Input handling the modes call ----
    // Cursor (heap float position, freed here) and CursorStep: select a soft-key slot.
    bool HandleCursorEvents(const AFirmwareEvent& event);
    // Data and DataStep: scale the step, then SetSelectedProperty.
    bool HandleDataEvents(const AFirmwareEvent& event);
    // The place in a list of `count` entries after a data event; -1 for an empty list.
    int CalculateNewIndex(int current, int count, const DataInfo* info, bool relative, bool wrap);
    // A click on an LCD control: property rows (negative) are selected, soft keys pressed.
    bool HandleMouseDownEvent(const AFirmwareEvent& event);
    // Computer keys: the firmware's own, then the transport keys.
    bool HandleKeyPress(const AFirmwareEvent& event);
    // Held computer keys: hold, roll and the chromatic pad keys. True when anything was sent.
    bool HandleKeyStateChanged();
    // A pad event as the panel sends it: realtime first, then queued.
    void SendPadEvent(uint16_t pad, uint16_t velocity, FirmwareEventType type, FirmwareEventModifiers modifiers);
    // The panel bits of the modifier keys held right now.
    FirmwareEventModifiers GetCurrentKeyModifiers() const;
    int MidiNoteToPadIndex(int note) const;
    int PadIndexToMidiNote(uint32_t pad) const;

    // Where the held computer keys are asked; without one, the GUI toolkit and the program's
    // modifier mapping. Not owned.
    static void SetHostKeyboard(AHostKeyboard* keyboard);
    static AHostKeyboard& HostKeyboard();

    // True when a mode controller of that kind exists and is active.
    static bool ActiveControllerWithMode(MajorMode mode);

protected:
    void SetChildController(AModeController* child);
    void SetParentController(AModeController* parent);
    AEventActionList& Actions() { return fActions; }

    // Atomic: the modes' port-timer work reads it while the firmware thread changes it.
    std::atomic<bool> fEditing;

private:
    AEventActionList fActions;
    uint32_t fBank;
    AModeController* fChildController;
    AModeController* fParentController;
    MajorMode fModeType;
    std::bitset<15> fKeyState;
};
