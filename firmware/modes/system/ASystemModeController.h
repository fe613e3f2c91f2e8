#pragma once

#include "firmware/core/AModeController.h"
#include "firmware/core/AModeTitleScreen.h"

// System mode, always a child. So far the mode's frame: it shows its title, lights its LED,
// refuses every child, opens the about screen on its "About" soft key (F1), and leaves on the
// exit key or its "Exit" soft key (F4), writing the system settings into the settings
// document. While it is on top it takes every queued event except the notices that others wait
// on (ModeDeactivate, the load completions, RestoreState), which pass it as they pass a dialog,
// and the bus keys and master volume, which the firmware applies to the whole device. The
// settings rows join this class.
class ASystemModeController : public AModeController
{
public:
    // Built with System and no parent.
    ASystemModeController(MajorMode mode, AModeController* parent);
    ~ASystemModeController() override;

    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    bool WantsChildMode(MajorMode mode) override;

    // F1: the about screen above the system screen.
    bool HandleAbout();
    // The exit key and F4: the mode leaves.
    void HandleExit();

private:
    AModeTitleScreen fScreen;
};
