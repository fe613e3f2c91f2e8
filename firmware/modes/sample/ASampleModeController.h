#pragma once

#include "firmware/core/AModeController.h"
#include "firmware/core/AModeTitleScreen.h"

class AHardwareFile;

// Sample mode. So far the mode's frame: it shows its title, lights its LED and leaves cleanly;
// the sample, recording and editing join this class.
class ASampleModeController : public AModeController
{
public:
    // The firmware builds it with no file and no parent.
    ASampleModeController(const AHardwareFile* file, AModeController* parent);
    ~ASampleModeController() override;

    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;

private:
    AModeTitleScreen fScreen;
};
