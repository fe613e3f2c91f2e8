#pragma once

#include "firmware/core/AModeController.h"
#include "firmware/core/AModeTitleScreen.h"

// System mode, always a child. So far the mode's frame: it shows its title, lights its LED,
// refuses every child and closes on the exit key or its "Exit" soft key (F4); the settings
// rows and the about screen join this class.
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

private:
    AModeTitleScreen fScreen;
};
