#pragma once

#include "firmware/core/framework/AModeController.h"
#include "firmware/modes/system/ASystemScreen.h"
#include "firmware/modes/system/ASystemSettings.h"

class ASystemPropertyHandler;

// System mode, always a child of the mode that was on top: the ten system rows on a six-row
// table. The cursor moves the selection and, at either edge, scrolls the list under it; the
// data controls change the selected setting at once through its setter; F1 shows the about
// screen, F4 and the exit key leave, writing the settings into the settings document. It edits
// the firmware's settings object in place: no copy, no undo, no save prompt.
//
// While it is on top it takes every queued event except the notices that others wait on
// (ModeDeactivate, the load completions, RestoreState), which pass it as they pass a dialog,
// and the bus keys and master volume, which the firmware applies to the whole device. LCD
// clicks select rows and press soft keys; computer keys step the cursor and the data.
class ASystemModeController : public AModeController
{
public:
    // Built with System and the mode it opens over.
    ASystemModeController(MajorMode mode, AModeController* parent);
    ~ASystemModeController() override;

    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    // -6: the top row.
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    void ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative) override;
    using AModeController::ScaleDataStepEventInfo;
    bool WantsChildMode(MajorMode mode) override;

    // F1: the about screen above the system screen.
    bool HandleAbout();
    // The exit key and F4: the mode leaves.
    void HandleExit();
    // Scrolls so that row n of the table is the top screen row (n limited to the list).
    void ScrollTableTo(int n);

    const ASystemScreen& Screen() const { return fScreen; }
    int ScrollOffset() const { return fScrollOffset; }
    // The handler of the selected row, or null.
    const ASystemPropertyHandler* SelectedPropertyHandler() const;

private:
    static ASystemSettings* SystemSettings();
    void HandleFunctionButtonPress(int key);
    void DisplaySystemSettingsInfo();
    void UpdatePropertyInfo(const ASystemPropertyHandler* handler, int key);
    void UpdateFunctionButtonDial(const ASystemPropertyHandler* handler, int key);

    ASystemScreen fScreen;
    int fScrollOffset = 0;
    int fMaxScrollOffset = 0;
    ASystemSettings::PropertyIterator fTableTop = nullptr;
    int fSelectedPropertyIndex = 0;
};
